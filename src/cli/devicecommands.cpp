#include "cli/devicecommands.h"

#include <fnmatch.h>

#include <algorithm>

#include "base/boxnames.h"
#include "cli/run.h"
#include "cli/exitstatus.h"
#include "cli/inputs.h"
#include "cli/format.h"
#include "profile/accounts.h"
#include "protocol/constants.h"

namespace cid::cli {

int Run::info()
{
    if (auto failed = start())
        return *failed;
    // With --json the report says it all.
    if (!m_options.json) {
        const std::string text = "model: " + m_report.model + "\nversion: " + m_report.version +
                                 "\nimei: " + m_report.imei + '\n';
        m_host.out << (m_host.outIsTerminal ? terminalSafe(text) : text);
        m_host.out.flush();
    }
    return kExitDone;
}

int Run::read()
{
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    const Limits &limits = m_limits;
    if (m_options.parts != Parts::SmsOnly) {
        if (auto failed =
                perform([&] { s.actions().readSettings(); }, "settings read", limits.commandMs))
            return *failed;
    }
    if (m_options.parts != Parts::SettingsOnly) {
        if (auto failed =
                perform([&] { s.actions().readSmsTable(); }, "SMS table read", limits.transferMs))
            return *failed;
    }
    s.close();

    return output(profile::saveProfile(s.forms(), s.forms()));
}

int Run::write()
{
    Bytes content;
    std::optional<std::string> account;
    if (auto refused = checkWrite(content, account))
        return *refused;
    return writeChecked(content, [&](const std::string &) {
        return Expected<std::optional<std::string>>(account);
    });
}

std::optional<int> Run::checkWrite(Bytes &content, std::optional<std::string> &account)
{
    const std::string file = inputName(m_options.profileFile);
    if (auto failed = readInputFile(content))
        return failed;
    // Refuse a bad profile before the device is touched at all.
    {
        HeadlessForms scratch;
        const CompareScope scope{m_options.parts != Parts::SmsOnly,
                                 m_options.parts != Parts::SettingsOnly};
        const auto loaded = profile::loadProfile(content, scratch, scratch, scope.sms);
        if (!loaded) {
            say(file + " refused: " + loaded.error().message);
            return kExitRefused;
        }
        if (refusedBeforeOpen(scratch, *loaded, scope))
            return kExitRefused;
    }
    if (m_options.account) {
        account = profile::accountText(*m_options.account);
        if (!account) {
            say("--account '" + *m_options.account +
                "' refused: an account number is 1 to 4 of 0-9 and B-F");
            return kExitRefused;
        }
    }
    return std::nullopt;
}

int Run::writeChecked(
    BytesView content,
    const std::function<Expected<std::optional<std::string>>(const std::string &imei)> &accountFor)
{
    const std::string file = inputName(m_options.profileFile);
    journalFile(file, content);
    if (m_options.parts != Parts::SmsOnly) {
        HeadlessForms ahead;
        if (profile::loadProfile(content, ahead, ahead, false)) {
            for (int b = 0; b < kSettingsBoxCount; ++b) {
                if (isSecretBox(static_cast<SettingsBox>(b)))
                    m_secretsAhead.push_back(ahead.text(static_cast<SettingsBox>(b)));
            }
        }
    }
    phase("reading version");
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    // A unit of another model or firmware than the bench expects is not touched.
    if (m_options.expectModel && m_report.model != *m_options.expectModel) {
        say("the unit is a \"" + m_report.model + "\", not the expected \"" +
            *m_options.expectModel + "\"; nothing was written");
        return kExitRefused;
    }
    if (m_options.expectVersion &&
        ::fnmatch(m_options.expectVersion->c_str(), m_report.version.c_str(), 0) != 0) {
        say("the unit's firmware \"" + m_report.version + "\" does not match the expected \"" +
            *m_options.expectVersion + "\"; nothing was written");
        return kExitRefused;
    }
    const Expected<std::optional<std::string>> chosen = accountFor(m_report.imei);
    if (!chosen) {
        say(chosen.error().message + "; nothing was written");
        return kExitRefused;
    }
    const std::optional<std::string> &account = *chosen;
    HeadlessForms &forms = s.forms();
    const Limits &limits = m_limits;
    const bool settings = m_options.parts != Parts::SmsOnly;
    const bool sms = m_options.parts != Parts::SettingsOnly;

    // A profile holds neither the account number nor the new SIM PIN: read the device's first,
    // so the write sends back what the device has.
    if (settings) {
        phase("reading settings");
        if (auto failed =
                perform([&] { s.actions().readSettings(); }, "settings read", limits.commandMs))
            return *failed;
    }
    // Loading only ever adds ticks; the profile's ticks are all the ticks there should be.
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            forms.setTick(n, k, false);
    }
    if (const auto loaded = profile::loadProfile(content, forms, forms, sms); !loaded) {
        say(file + " refused: " + loaded.error().message);
        return kExitRefused;
    }
    if (account)
        forms.setText(box::AccountNumber, *account);
    // What breaks only its box's kind may be the unit's own, which goes back as it is.
    if (settings && refusedBoxes(forms))
        return kExitRefused;

    // An SMS table that would fail its check must not leave the settings half written.
    if (sms && !s.engine().areacheck()) {
        const Outcome &refused = s.outcomes().back();
        say(file + " refused: " + refused.message + "; nothing was written");
        return kExitRefused;
    }
    if (settings) {
        m_accountWritten = utf8(trimTrailingBlanks(forms.text(box::AccountNumber)));
        phase("writing settings");
        if (auto failed =
                perform([&] { s.actions().writeSettings(); }, "settings write", limits.commandMs)) {
            const Words english = Words::english();
            const bool notStored =
                !s.outcomes().empty() && s.outcomes().back().result == Result::NotStored;
            if (notStored && m_options.verify) {
                // Read back and found different: the write goes on, and the read-back at its end
                // lists every field the unit holds otherwise.
                m_report.result.clear();
            } else if (notStored) {
                if (sms)
                    say(unitNowHolds({smsTableLeft(std::nullopt, TableWork::Written, english)},
                                     english));
                return *failed;
            } else {
                // Refused input sends nothing, and the refusal says so.
                if (s.lastStep()) {
                    std::vector<std::string> parts{settingsUnconfirmed(english)};
                    if (sms)
                        parts.push_back(smsTableLeft(std::nullopt, TableWork::Written, english));
                    say(unitNowHolds(parts, english));
                }
                return *failed;
            }
        }
    }
    if (sms) {
        phase("sms write 0/" + std::to_string(proto::kAreaEntries));
        if (auto failed = perform([&] { s.actions().writeSmsTable(); }, "SMS table write",
                                  limits.transferMs)) {
            sayWhatTheTableHolds(settings, TableWork::Written);
            return *failed;
        }
    }
    phase("confirming");
    const int status = confirmed(sms ? "SMS table write" : "settings write");
    if (status != kExitDone || !m_options.verify)
        return status;
    phase("verifying");

    // What was sent, account number and new PIN included, against what the device now holds.
    const HeadlessForms written = forms;
    const CompareScope scope{settings, sms};
    if (auto failed = readUnit(scope))
        return *failed;
    s.close();
    return reportDifferences(written, scope);
}

int Run::factoryReset()
{
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    const WaitResult r = s.run([&] { s.actions().factoryReset(); }, m_limits.commandMs);
    return failure(r, "factory reset", m_limits.commandMs);
}

std::optional<int> checkWriteInputs(Host &host, const Options &options, Bytes &content,
                                    std::optional<std::string> &account)
{
    const Codec codec(options.codepage);
    Run run(host, options, codec);
    return run.checkWrite(content, account);
}

std::string traceSuffix(const std::string &port)
{
    constexpr std::string_view kById = "/dev/serial/by-id/";
    if (port.starts_with(kById) && port.size() > kById.size() &&
        port.find('/', kById.size()) == std::string::npos)
        return port.substr(kById.size());
    std::string name = port.starts_with('/') ? port.substr(1) : port;
    std::replace(name.begin(), name.end(), '/', '_');
    return name.empty() ? "port" : name;
}

UnitWrite runUnit(Host &host, const Options &options, const std::string &port, BytesView content,
                  const AccountFor &accountFor)
{
    // Each unit's traffic goes to a trace of its own, FILE.<port>: units written at once would
    // otherwise run into each other's lines. A by-id name stands for itself; any other path is
    // named whole, with '_' for '/', so that /dev/pts/2 and lk/2 keep apart.
    Options unitOptions = options;
    if (options.trace)
        unitOptions.trace = *options.trace + "." + traceSuffix(port);
    // -o names the folder of a read's profiles, which the run names itself.
    if (options.command == Command::Read)
        unitOptions.output.reset();
    const Codec codec(options.codepage);
    Run run(host, unitOptions, codec);
    run.setPort(port);
    UnitWrite done;
    std::string_view command;
    switch (options.command) {
        case Command::Info:
            command = "info";
            run.setCommandLine({"info", "(one of several units)"});
            done.status = run.finish(run.info());
            break;
        case Command::Read:
            command = "read";
            run.setCommandLine({"read", "(one of several units)"});
            run.setOutputFolder(options.output.value_or("."));
            done.status = run.finish(run.read());
            break;
        case Command::Diff:
            command = "diff";
            run.setCommandLine({"diff", options.profileFile, "(one of several units)"});
            done.status = run.finish(run.diff());
            break;
        case Command::SmsImport:
            command = "sms import";
            run.setCommandLine({"sms", "import", options.profileFile, "(one of several units)"});
            done.status = run.finish(run.smsImport());
            break;
        default:
            command = "write";
            run.setCommandLine({"write", options.profileFile, "(one of several units)"});
            done.status = run.finish(run.writeChecked(
                content, [&](const std::string &unitImei) { return accountFor(unitImei, port); }));
            break;
    }
    done.report = run.report(command, done.status);
    done.reason = run.reason();
    return done;
}

}  // namespace cid::cli
