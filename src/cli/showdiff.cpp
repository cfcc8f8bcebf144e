#include "cli/run.h"
#include "base/boxnames.h"
#include "base/unitlimits.h"
#include "cli/exitstatus.h"
#include "cli/format.h"
#include "profile/accounts.h"

namespace cid::cli {

std::string differenceLine(const Difference &d)
{
    return d.field + ": unit " + jsonQuoted(d.unit) + " profile " + jsonQuoted(d.profile);
}

// One line per field: its caption, then the two values quoted as JSON strings, so that a blank,
// a quote or a control character in a text shows.
int Run::reportDifferences(const HeadlessForms &profile, CompareScope scope)
{
    const HeadlessForms &unit = m_session->forms();
    m_differences = compareConfigurations(unit, unit, profile, profile, m_codec, scope);
    m_compared = true;
    // With --json the report lists them.
    if (!m_options.json) {
        for (const Difference &d : m_differences)
            m_host.out << differenceLine(d) << '\n';
        m_host.out.flush();
    }
    if (m_differences.empty()) {
        if (!m_options.quiet)
            say("the device holds what the profile holds");
        return kExitDone;
    }
    if (!m_options.quiet)
        say(std::to_string(m_differences.size()) +
            (m_differences.size() == 1 ? " field differs" : " fields differ"));
    return kExitDifferent;
}

// The profile is refused, as by write, before the port is opened.
int Run::diff()
{
    HeadlessForms profile;
    const CompareScope scope{m_options.parts != Parts::SmsOnly,
                             m_options.parts != Parts::SettingsOnly};
    if (auto failed = loadProfileFile(profile, scope))
        return *failed;
    if (auto failed = start())
        return *failed;
    if (auto failed = readUnit(scope))
        return *failed;
    // The profile's account number and new PIN are the unit's, as a write would send them.
    if (scope.settings) {
        for (SettingsBox box : {box::AccountNumber, box::NewSimPin})
            profile.setText(box, m_session->forms().text(box));
        if (refusedBoxes(profile)) {
            m_session->close();
            return kExitRefused;
        }
    }
    m_session->close();
    return reportDifferences(profile, scope);
}

// What a write would change, as diff says it, with nothing sent: done whether or not anything
// would change.
int Run::dryRun()
{
    if (m_options.account && !cid::profile::accountText(*m_options.account)) {
        say("--account '" + *m_options.account +
            "' refused: an account number is 1 to 4 of 0-9 and B-F");
        return kExitRefused;
    }
    const int status = diff();
    return status == kExitDifferent ? kExitDone : status;
}

// A line per box in the page's order, the account number after the device password, the ticks
// that are on after their telephone number.
int Run::show()
{
    if (auto failed = start())
        return *failed;
    if (auto failed = readUnit({true, false}))
        return *failed;
    m_session->close();
    const HeadlessForms &f = m_session->forms();
    const auto box = [&](SettingsBox b) {
        const std::string value =
            isSecretBox(b) && !m_options.showSecrets ? std::string(kSecretMask) : utf8(f.text(b));
        m_host.out << boxCaption(b) << ": " << jsonQuoted(value) << '\n';
    };
    box(box::Apn);
    box(box::GprsUser);
    box(box::GprsPassword);
    for (int n = 1; n <= 5; ++n) {
        box(static_cast<SettingsBox>(static_cast<int>(box::TelNo1) + n - 1));
        for (int k = 1; k <= 8; ++k) {
            if (f.tick(n, k))
                m_host.out << "Tel No." << n << " / " << tickColumnCaption(k) << ": on\n";
        }
    }
    box(box::DevicePassword);
    box(box::AccountNumber);
    box(box::SimPin);
    box(box::OutputName1);
    box(box::OutputName2);
    const int protocol = f.protocolIndex();
    m_host.out << "Protocol Type: "
               << jsonQuoted(protocolCaption(protocol == 0 || protocol == 1 ? protocol : -1))
               << '\n';
    box(box::Server1Address);
    box(box::Server1Port);
    box(box::Server2Address);
    box(box::Server2Port);
    m_host.out.flush();
    return m_host.out ? kExitDone : kExitFailed;
}

}  // namespace cid::cli
