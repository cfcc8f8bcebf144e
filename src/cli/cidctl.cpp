#include "cli/cidctl.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "base/codec.h"
#include "base/unitlimits.h"
#include "base/logfile.h"
#include "cli/format.h"
#include "cli/parallel.h"
#include "cli/report.h"
#include "link/openfailure.h"
#include "link/portlist.h"
#include "profile/profile.h"
#include "profile/smscsv.h"
#include "protocol/compare.h"
#include "protocol/constants.h"
#include "protocol/describe.h"
#include "protocol/grid.h"
#include "protocol/traffictrace.h"
#include "protocol/unitholds.h"

#ifndef CIDCONF_VERSION
#define CIDCONF_VERSION "unknown"
#endif

namespace cid::cli {

namespace {

// The safety limits are sized for the window's rule, three sends for a whole command; with
// --retries every request may go out more often than that.
Limits scaledLimits(Limits limits, const std::optional<int> &retries)
{
    const int factor = retries ? std::max(1, (*retries + 1 + 2) / 3) : 1;
    limits.commandMs *= factor;
    limits.transferMs *= factor;
    return limits;
}

// One command line's run: the options, the host and, once the port is open, the engine.
class Run {
public:
    Run(Host &host, const Options &options, const Codec &codec)
        : m_host(host),
          m_options(options),
          m_codec(codec),
          m_limits(scaledLimits(host.limits, options.retries)),
          m_startedMs(MonotonicClock::steady().nowMs())
    {
    }

    int info();
    int read();
    int write();
    int smsClear();
    int smsExport();
    int smsImport();
    int factoryReset();
    int monitor();
    int diff();
    int show();

    // The fields a diff or a verified write found different, in the page's order.
    const std::vector<Difference> &differences() const { return m_differences; }

    void setPort(std::string port) { m_port = std::move(port); }
    void say(std::string_view text)
    {
        // Texts said here may quote the device or a file.
        m_host.err << "cidctl: " << (m_host.errIsTerminal ? terminalSafe(text) : std::string(text))
                   << '\n' << std::flush;
        m_report.message += (m_report.message.empty() ? "" : "; ") + std::string(text);
    }
    // What --json prints once the command has ended with `status`.
    RunReport report(std::string_view command, int status);
    void setCommandLine(const std::vector<std::string> &args)
    {
        for (const std::string &arg : args)
            m_commandLine += (m_commandLine.empty() ? "" : " ") + arg;
    }
    // After the command: the port closed, the trace written to its end. A trace that could not
    // be written fails a run that would have succeeded.
    int finish(int status);

    // The halves of write: the profile and --account read and checked (the exit status when
    // refused), and the checked profile written to the device. `accountFor` gets the unit's
    // IMEI once its version is read and gives the account number to set, or nothing to keep
    // the unit's own.
    std::optional<int> checkWrite(Bytes &content, std::optional<std::string> &account);
    int writeChecked(
        BytesView content,
        const std::function<std::optional<std::string>(const std::string &imei)> &accountFor);

private:
    // Opens the chosen port (with the window's version read, unless bare) and waits for the
    // version. Returns the exit status when that failed.
    std::optional<int> start(bool bare = false);
    // The exit status of a wait; says why when it did not complete.
    int failure(const WaitResult &result, std::string_view step, int timeoutMs);
    // The content to stdout, or atomically to -o FILE; the exit status.
    int output(BytesView content);
    // After an SMS table write or clear that did not complete: which entries the unit now holds
    // as sent, as far as its acknowledgements tell.
    void sayWhatTheTableHolds(bool settingsDone, TableWork work);
    // After a write: the exit status once the line went quiet.
    int confirmed(std::string_view step);
    // Clicks and waits for the command to end; the exit status when it did not complete.
    std::optional<int> perform(const std::function<void()> &click, std::string_view step,
                               int timeoutMs);
    std::string utf8(BytesView bytes) const { return Codec::toUtf8(m_codec.decode(bytes)); }
    // Reads the command's FILE (a profile or a CSV file) into `content`; the exit status when it
    // cannot be read. A pipe, a device or a huge file is refused before anything is read from it.
    std::optional<int> readInputFile(Bytes &content);
    // Reads and checks the profile FILE into the forms, before any port is opened; the exit
    // status when it cannot be read or is refused.
    std::optional<int> loadProfileFile(HeadlessForms &forms, CompareScope scope);
    // Says each value of a profile, in the parts `scope` names, that cannot go to the unit as it
    // stands: a settings element the file lacks or holds out of range, a box or an SMS cell
    // beyond what the unit can hold. Before the port opens: a box that breaks only its kind may
    // hold the unit's own value (written back unchanged), so that is left to refusedBoxes() once
    // the unit's settings are read. True when anything was refused.
    bool refusedBeforeOpen(const HeadlessForms &forms, const profile::LoadResult &loaded,
                           CompareScope scope);
    // Once the unit's own values are known: every settings box that breaks its rule and is not
    // the unit's own. True when anything was refused.
    bool refusedBoxes(const SettingsForm &forms);
    // A line per reason, "FILE refused: reason", the last with the consequence after it.
    void sayRefused(const std::string &file, const std::vector<std::string> &reasons,
                    std::string_view consequence);
    // Reads the parts of the device's configuration that `scope` names into the session's
    // forms, from nothing: no tick or SMS cell left from before.
    std::optional<int> readUnit(CompareScope scope);
    // Compares the session's forms with `profile`, keeps and prints the differences; done or
    // different.
    int reportDifferences(const HeadlessForms &profile, CompareScope scope);
    // A reply as the watch window shows it: 0x00 and 0xFF as blanks.
    static Bytes blankedReply(BytesView reply)
    {
        Bytes shown(reply);
        for (char &c : shown) {
            if (c == '\0' || c == '\xFF')
                c = ' ';
        }
        return shown;
    }

    // --trace: opened before the port, so a file that cannot be written stops the run before
    // anything is sent. Empty when it worked.
    std::optional<int> openTrace();

    Host &m_host;
    const Options &m_options;
    const Codec &m_codec;
    const Limits m_limits;
    // Tells the host what the run is doing now, when it asks.
    void phase(const std::string &text)
    {
        if (m_host.onPhase)
            m_host.onPhase(text);
    }

    std::string m_port;
    std::string m_commandLine;
    // Declared before the session, which is closed (and its tap let go of) first.
    AppendFile m_traceFile;
    std::unique_ptr<TrafficTrace> m_trace;
    AppendFile m_logFile;
    std::optional<Session> m_session;
    const std::int64_t m_startedMs;
    RunReport m_report;
    std::vector<Difference> m_differences;
    bool m_compared = false;  // m_differences holds a comparison's result
};

RunReport Run::report(std::string_view command, int status)
{
    RunReport r = m_report;
    r.command = command;
    r.port = m_port;
    r.exitCode = status;
    r.durationMs = MonotonicClock::steady().nowMs() - m_startedMs;
    if (m_compared) {
        r.differences.emplace();
        for (const Difference &d : m_differences)
            r.differences->push_back({d.field, d.unit, d.profile});
    }
    if (r.result.empty()) {
        r.result = status == kExitDone        ? "completed"
                   : status == kExitRefused   ? "refused"
                   : status == kExitDifferent ? "different"
                                              : "failed";
    }
    return r;
}

std::optional<int> Run::openTrace()
{
    if (!m_options.trace || m_trace)
        return std::nullopt;
    std::string error;
    if (!m_traceFile.open(*m_options.trace, error)) {
        say(error);
        return kExitFailed;
    }
    m_trace = std::make_unique<TrafficTrace>(
        [this](const std::string &line) { m_traceFile.writeLine(line); });
    m_trace->note("cidctl " CIDCONF_VERSION ": " + m_commandLine + "; port " + m_port);
    return std::nullopt;
}

int Run::finish(int status)
{
    if (m_session) {
        m_session->close();
        m_session->link().setTap(nullptr);
    }
    if (!m_trace)
        return status;
    m_trace->flush();
    m_trace->note("end, exit status " + std::to_string(status));
    if (m_traceFile.error().empty())
        return status;
    say(m_traceFile.error());
    return status == kExitDone ? kExitFailed : status;
}

std::optional<int> Run::start(bool bare)
{
    if (auto failed = openTrace())
        return failed;
    m_session.emplace(m_host, m_codec, m_options.quiet);
    Session &s = *m_session;
    if (m_options.retries)
        s.engine().setResendsPerRequest(static_cast<std::uint8_t>(*m_options.retries));
    if (m_trace)
        s.link().setTap(m_trace.get());
    std::string why;
    bool opened = false;
    const auto open = [&] { opened = s.open(m_port, !bare, why); };
    if (bare) {
        open();
    } else {
        const WaitResult version = s.run(open, m_limits.commandMs);
        if (opened && !version.completed())
            return failure(version, "version read", m_limits.commandMs);
    }
    if (opened) {
        const HeadlessForms &f = s.forms();
        m_report.model = utf8(trimTrailingBlanks(f.model));
        m_report.version = utf8(trimTrailingBlanks(f.version));
        m_report.imei = utf8(trimTrailingBlanks(f.imei));
        return std::nullopt;
    }
    m_report.result = "port not opened";

    say("cannot open " + m_port + ": " + why);
    // What the window's status bar says in the same case: who holds the port, which group to
    // join, and so on.
    if (const std::optional<OpenFailure> &failure = s.link().comtest().lastOpenFailure())
        say(describeOpenFailure(*failure));
    return kExitPortNotOpened;
}

int Run::failure(const WaitResult &result, std::string_view step, int timeoutMs)
{
    const std::string what(step);
    if (result.outcome)
        m_report.result = resultName(result.outcome->result);
    else
        m_report.result = result.interrupted ? "interrupted" : "timed out";
    if (!result.outcome) {
        if (result.interrupted) {
            say("interrupted");
        } else {
            say("gave up waiting for the device (" + what + "): no progress for " +
                std::to_string((timeoutMs + 999) / 1000) + " s");
        }
        return kExitFailed;
    }
    const Outcome &outcome = *result.outcome;
    switch (outcome.result) {
        case Result::Completed:
            return kExitDone;
        case Result::NoResponse: {
            // Something came but none of it could be taken as the answer: say what it was.
            const std::string why = describe(outcome, Words::english()).diagnosis;
            std::string hint;
            if (outcome.unanswered == Unanswered::Late) {
                hint = m_options.retries ? "; more --retries may help"
                                         : "; --retries N gives every request N resends of its own";
            }
            say("no response from the device on " + m_port + " (" + what + ")" +
                (why.empty() ? std::string() : ": " + why) + hint);
            return unitWasHeard(outcome.unanswered) ? kExitFailed : kExitNoResponse;
        }
        case Result::InputRefused:
            say(what + " refused: " + outcome.message + "; nothing was sent");
            return kExitRefused;
        case Result::DeviceRefused:
            say("the device answered the " + what + " with " +
                jsonQuoted(utf8(blankedReply(outcome.reply))) + " instead of \"setok\": the " +
                (outcome.operation == Operation::FactoryReset ? "reset" : "command") +
                " is not confirmed");
            return kExitFailed;
        case Result::NotOpen:
        case Result::Replaced:
        case Result::Stopped:
            say("unexpected message during " + what + ": " +
                (outcome.message.empty() ? std::string(operationName(outcome.operation)) + " ended"
                                         : outcome.message));
            return kExitFailed;
    }
    return kExitFailed;
}

std::optional<int> Run::perform(const std::function<void()> &click, std::string_view step,
                                int timeoutMs)
{
    const WaitResult r = m_session->run(click, timeoutMs);
    if (r.completed())
        return std::nullopt;
    return failure(r, step, timeoutMs);
}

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

int Run::output(BytesView content)
{
    if (m_options.output) {
        std::string error;
        if (!profile::writeFileAtomically(*m_options.output, content, error)) {
            say("cannot write " + *m_options.output + ": " + error);
            return kExitFailed;
        }
        return kExitDone;
    }
    // A person reads it: an SMS text may hold a control character.
    if (m_host.outIsTerminal)
        m_host.out << terminalSafe(content);
    else
        m_host.out.write(content.data(), static_cast<std::streamsize>(content.size()));
    m_host.out.flush();
    return m_host.out ? kExitDone : kExitFailed;
}

int Run::write()
{
    Bytes content;
    std::optional<std::string> account;
    if (auto refused = checkWrite(content, account))
        return *refused;
    return writeChecked(content, [&](const std::string &) { return account; });
}

std::optional<int> Run::readInputFile(Bytes &content)
{
    const std::string &file = m_options.profileFile;
    std::string error;
    bool notAFile = false;
    if (profile::readProfileFile(file, content, error, &notAFile))
        return std::nullopt;
    if (notAFile) {
        say(error);
        return kExitRefused;
    }
    say("cannot read " + file + ": " + error);
    return kExitFailed;
}

namespace {

std::string elementRule(std::string_view element)
{
    return element == "ptltype" ? "-1 (none), 0 or 1" : "a number from 0 to 255";
}

}  // namespace

void Run::sayRefused(const std::string &file, const std::vector<std::string> &reasons,
                     std::string_view consequence)
{
    for (std::size_t i = 0; i < reasons.size(); ++i)
        say(file + " refused: " + reasons[i] +
            (i + 1 == reasons.size() ? "; " + std::string(consequence) : std::string()));
}

bool Run::refusedBeforeOpen(const HeadlessForms &forms, const profile::LoadResult &loaded,
                            CompareScope scope)
{
    const std::string &file = m_options.profileFile;
    std::vector<std::string> reasons;
    if (scope.settings) {
        for (const std::string &element : loaded.missing)
            reasons.push_back("the element <" + element + "> is missing");
        for (const std::string &element : loaded.outOfRange)
            reasons.push_back("the element <" + element + "> is out of range: " +
                              elementRule(element));
        for (const InputProblem &p : checkSettingsBoxes(forms)) {
            if (!p.fits)
                reasons.push_back(p.message());
        }
    }
    if (scope.sms) {
        for (const InputProblem &p : checkSmsCells(forms))
            reasons.push_back(p.message());
    }
    sayRefused(file, reasons, "nothing was sent");
    return !reasons.empty();
}

bool Run::refusedBoxes(const SettingsForm &forms)
{
    std::vector<std::string> reasons;
    for (const InputProblem &p : checkSettingsBoxes(forms, &m_session->engine().returnedValues()))
        reasons.push_back(p.message());
    sayRefused(m_options.profileFile, reasons, "nothing was written");
    return !reasons.empty();
}

std::optional<int> Run::checkWrite(Bytes &content, std::optional<std::string> &account)
{
    const std::string &file = m_options.profileFile;
    if (auto failed = readInputFile(content))
        return failed;
    // Refuse a bad profile before the device is touched at all.
    {
        HeadlessForms scratch;
        const CompareScope scope{m_options.parts != Parts::SmsOnly,
                                 m_options.parts != Parts::SettingsOnly};
        const profile::LoadResult loaded =
            profile::loadProfile(content, scratch, scratch, scope.sms);
        if (!loaded.ok) {
            say(file + " refused: " + loaded.error);
            return kExitRefused;
        }
        if (refusedBeforeOpen(scratch, loaded, scope))
            return kExitRefused;
    }
    if (m_options.account) {
        account = accountText(*m_options.account);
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
    const std::function<std::optional<std::string>(const std::string &imei)> &accountFor)
{
    const std::string &file = m_options.profileFile;
    phase("reading version");
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    const std::optional<std::string> account = accountFor(m_report.imei);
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
    const profile::LoadResult loaded = profile::loadProfile(content, forms, forms, sms);
    if (!loaded.ok) {
        say(file + " refused: " + loaded.error);
        return kExitRefused;
    }
    if (account)
        forms.setText(SettingsBox::Edit1, *account);
    // What breaks only its box's kind may be the unit's own, which goes back as it is.
    if (settings && refusedBoxes(forms))
        return kExitRefused;

    // An SMS table that would fail its check must not leave the settings half written.
    if (sms && !s.engine().areacheck()) {
        const Outcome &refused = s.outcomes().back();
        say(file + " refused: " +
            (refused.refused.smsControlByte ? "SMS entry holds a control character: "
                                            : "SMS entry incomplete: ") +
            refused.message + "; nothing was written");
        return kExitRefused;
    }
    if (settings) {
        phase("writing settings");
        if (auto failed =
                perform([&] { s.actions().writeSettings(); }, "settings write", limits.commandMs)) {
            // Refused input sends nothing, and the refusal says so.
            if (s.lastStep()) {
                const Words english = Words::english();
                std::vector<std::string> parts{settingsUnconfirmed(english)};
                if (sms)
                    parts.push_back(smsTableLeft(std::nullopt, TableWork::Written, english));
                say(unitNowHolds(parts, english));
            }
            return *failed;
        }
    }
    if (sms) {
        phase("sms write 0/" + std::to_string(proto::kAreaEntries));
        if (auto failed =
                perform([&] { s.actions().writeSmsTable(); }, "SMS table write", limits.transferMs)) {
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

std::optional<int> Run::loadProfileFile(HeadlessForms &forms, CompareScope scope)
{
    const std::string &file = m_options.profileFile;
    Bytes content;
    if (auto failed = readInputFile(content))
        return failed;
    const profile::LoadResult loaded = profile::loadProfile(content, forms, forms, scope.sms);
    if (!loaded.ok) {
        say(file + " refused: " + loaded.error);
        return kExitRefused;
    }
    if (refusedBeforeOpen(forms, loaded, scope))
        return kExitRefused;
    return std::nullopt;
}

std::optional<int> Run::readUnit(CompareScope scope)
{
    Session &s = *m_session;
    HeadlessForms &forms = s.forms();
    const Limits &limits = m_limits;
    if (scope.settings) {
        // A read only ever sets ticks.
        for (int n = 1; n <= 5; ++n) {
            for (int k = 1; k <= 8; ++k)
                forms.setTick(n, k, false);
        }
        if (auto failed =
                perform([&] { s.actions().readSettings(); }, "settings read", limits.commandMs))
            return *failed;
    }
    if (scope.sms) {
        cleardisplay(forms);
        if (auto failed =
                perform([&] { s.actions().readSmsTable(); }, "SMS table read", limits.transferMs))
            return *failed;
    }
    return std::nullopt;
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
            m_host.out << d.field << ": unit " << jsonQuoted(d.unit) << " profile "
                       << jsonQuoted(d.profile) << '\n';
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
        for (SettingsBox box : {SettingsBox::Edit1, SettingsBox::edt_newpin})
            profile.setText(box, m_session->forms().text(box));
        if (refusedBoxes(profile)) {
            m_session->close();
            return kExitRefused;
        }
    }
    m_session->close();
    return reportDifferences(profile, scope);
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
    box(SettingsBox::edt_g_apn);
    box(SettingsBox::edt_g_usr);
    box(SettingsBox::edt_g_pwd);
    for (int n = 1; n <= 5; ++n) {
        box(static_cast<SettingsBox>(static_cast<int>(SettingsBox::edt_alrno1) + n - 1));
        for (int k = 1; k <= 8; ++k) {
            if (f.tick(n, k))
                m_host.out << "Tel No." << n << " / " << tickColumnCaption(k) << ": on\n";
        }
    }
    box(SettingsBox::edt_passcode);
    box(SettingsBox::Edit1);
    box(SettingsBox::edt_oldpin);
    box(SettingsBox::edt_rname1);
    box(SettingsBox::edt_rname2);
    const int protocol = f.protocolIndex();
    m_host.out << "Protocol Type: "
               << jsonQuoted(protocolCaption(protocol == 0 || protocol == 1 ? protocol : -1))
               << '\n';
    box(SettingsBox::edt_gip1);
    box(SettingsBox::edt_port1);
    box(SettingsBox::edt_gip2);
    box(SettingsBox::edt_port2);
    m_host.out.flush();
    return m_host.out ? kExitDone : kExitFailed;
}

void Run::sayWhatTheTableHolds(bool settingsDone, TableWork work)
{
    const std::optional<Step> &step = m_session->lastStep();
    // Refused before anything went out: the refusal says so.
    if (!step && !settingsDone)
        return;
    std::optional<int> unconfirmed;
    if (step)
        unconfirmed = step->index - 1;
    const Words english = Words::english();
    std::vector<std::string> parts;
    if (settingsDone)
        parts.push_back(settingsWritten(english));
    parts.push_back(smsTableLeft(unconfirmed, work, english));
    say(unitNowHolds(parts, english));
}

// Every request of a write is acknowledged with the same few bytes, so a unit that repeats or
// delays its answers can have one request's acknowledgement taken for the next one's, and the
// last requests may not even have reached it. Such a unit keeps answering after the last
// acknowledgement was taken: wait for the line to go quiet, and do not call the write done when
// it did not.
int Run::confirmed(std::string_view step)
{
    if (m_session->settle(proto::kQuietMs, proto::kQuietLimitMs))
        return kExitDone;
    m_report.result = "not confirmed";
    say("answers kept coming after the " + std::string(step) +
        " ended: the device repeats or delays its answers, so they cannot be matched to the "
        "requests and the " + std::string(step) +
        " is not confirmed; read the device back to see what it holds");
    return kExitFailed;
}

int Run::smsClear()
{
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    const WaitResult r = s.run([&] { s.actions().clearSmsTable(); }, m_limits.transferMs);
    if (!r.completed()) {
        const int status = failure(r, "SMS table clear", m_limits.transferMs);
        sayWhatTheTableHolds(false, TableWork::Cleared);
        return status;
    }
    return confirmed("SMS table clear");
}

int Run::smsExport()
{
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    if (auto failed =
            perform([&] { s.actions().readSmsTable(); }, "SMS table read", m_limits.transferMs))
        return *failed;
    s.close();
    return output(profile::smsTableToCsv(profile::smsTableOf(s.forms()), m_codec));
}

// The whole file is checked before the port is opened: a refused line sends nothing at all.
int Run::smsImport()
{
    const std::string &file = m_options.profileFile;
    Bytes content;
    if (auto failed = readInputFile(content))
        return *failed;
    const profile::SmsCsvRead read = profile::smsTableFromCsv(content, m_codec);
    if (!read.ok) {
        say(file + " refused: " +
            (read.line > 0 ? "line " + std::to_string(read.line) + ": " : std::string()) +
            read.error + "; nothing was sent");
        return kExitRefused;
    }
    {
        HeadlessForms scratch;
        profile::putSmsTable(read.table, scratch);
        std::vector<std::string> reasons;
        for (const InputProblem &p : checkSmsCells(scratch))
            reasons.push_back(p.message());
        sayRefused(file, reasons, "nothing was sent");
        if (!reasons.empty())
            return kExitRefused;
    }

    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    profile::putSmsTable(read.table, s.forms());
    if (auto failed =
            perform([&] { s.actions().writeSmsTable(); }, "SMS table write", m_limits.transferMs)) {
        sayWhatTheTableHolds(false, TableWork::Written);
        return *failed;
    }
    return confirmed("SMS table write");
}

int Run::factoryReset()
{
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    const WaitResult r = s.run([&] { s.actions().factoryReset(); }, m_limits.commandMs);
    return failure(r, "factory reset", m_limits.commandMs);
}

int Run::monitor()
{
    if (m_options.log) {
        std::string error;
        if (!m_logFile.open(*m_options.log, error)) {
            say(error);
            return kExitFailed;
        }
    }
    if (auto failed = start(true))
        return *failed;
    Session &s = *m_session;
    // Lines go out as they come, so a pipe reader sees each at once. A debug line holds what
    // the unit passed on, control bytes and all: escaped, each stays one line of ours.
    bool logFailed = false;
    s.forms().onDebugLine = [this, &logFailed](bool received, BytesView line) {
        const std::string text = localTimestamp(std::chrono::system_clock::now()) +
                                 (received ? " recv " : " sent ") + escapedLine(utf8(line));
        m_host.out << text << '\n' << std::flush;
        if (m_logFile.isOpen() && !m_logFile.writeLine(text))
            logFailed = true;
    };
    const int limit = m_options.seconds ? *m_options.seconds * 1000 : EventPump::kForever;
    // Ends when nobody reads the lines any more (cidctl monitor | head -2), or the log cannot
    // take them, too.
    s.idle([&] { return s.hungUp() || m_host.out.fail() || logFailed; }, limit);
    s.forms().onDebugLine = {};
    s.close();
    if (logFailed) {
        say(m_logFile.error());
        return kExitFailed;
    }
    // A device that hangs up will say nothing more; a script should hear about it.
    return s.hungUp() ? kExitFailed : kExitDone;
}

// The ports the window's combo box would list: CIDCONF_PORTS first, then the machine's.
std::vector<SerialPort> listedPorts(const Host &host)
{
    if (host.listPorts)
        return host.listPorts();
    return systemSerialPorts({}, std::getenv("CIDCONF_PORTS"));
}

// "path", or "path<TAB>description<TAB>by-id name" with what is known: the path stays the first
// field for scripts, and a described port reads as it does in the window.
std::string portLine(const SerialPort &port)
{
    std::string line = port.path;
    if (!port.description.empty() || !port.byId.empty())
        line += '\t' + port.description;
    if (!port.byId.empty())
        line += '\t' + port.byId;
    return line;
}

}  // namespace

std::optional<std::string> choosePort(const Options &options, const Host &host, std::string &error)
{
    if (options.port)
        return options.port;
    if (host.portFromEnvironment && !host.portFromEnvironment->empty())
        return host.portFromEnvironment;
    const std::vector<SerialPort> ports = listedPorts(host);
    if (ports.size() == 1)
        return ports.front().path;
    if (ports.empty()) {
        error = "no serial port found; name one with -p PORT or CIDCTL_PORT";
    } else {
        std::string list;
        for (const SerialPort &p : ports)
            list += (list.empty() ? "" : ", ") + p.path;
        error = "several serial ports (" + list + "); choose one with -p PORT or CIDCTL_PORT";
    }
    return std::nullopt;
}

std::optional<int> checkWriteInputs(Host &host, const Options &options, Bytes &content,
                                    std::optional<std::string> &account)
{
    const Codec codec(options.codepage);
    Run run(host, options, codec);
    return run.checkWrite(content, account);
}

int writeUnit(Host &host, const Options &options, const std::string &port, BytesView content,
              const AccountFor &accountFor, RunReport &report)
{
    // Each unit's traffic goes to a trace of its own, FILE.<port's name>: units written at once
    // would otherwise run into each other's lines.
    Options unitOptions = options;
    if (options.trace) {
        const std::string name = port.substr(port.find_last_of('/') + 1);
        unitOptions.trace = *options.trace + "." + (name.empty() ? "port" : name);
    }
    const Codec codec(options.codepage);
    Run run(host, unitOptions, codec);
    run.setPort(port);
    run.setCommandLine({"write", options.profileFile, "(one of several units)"});
    const int status = run.finish(run.writeChecked(
        content, [&](const std::string &unitImei) { return accountFor(unitImei, port); }));
    report = run.report("write", status);
    return status;
}

namespace {

int runCommand(const std::vector<std::string> &args, Host &host)
{
    const ParsedArguments parsed = parseArguments(args);
    const Options &o = parsed.options;
    if (o.help) {
        host.out << kUsage << std::flush;
        return kExitDone;
    }
    if (o.version) {
        host.out << "cidctl " << CIDCONF_VERSION << '\n' << std::flush;
        return kExitDone;
    }
    if (!parsed.error.empty()) {
        host.err << "cidctl: " << parsed.error << "\nTry 'cidctl --help'.\n" << std::flush;
        return kExitUsage;
    }
    if (o.command == Command::Ports) {
        for (const SerialPort &p : listedPorts(host))
            host.out << portLine(p) << '\n';
        host.out.flush();
        return kExitDone;
    }

    const Codec codec(o.codepage);
    Run run(host, o, codec);
    if (!codec.isValid()) {
        run.say(unknownCodePageMessage(codec));
        return kExitUsage;
    }
    if (isParallelWrite(o))
        return runParallelWrite(o, host);
    std::string error;
    const auto port = choosePort(o, host, error);
    if (!port) {
        run.say(error);
        return kExitUsage;
    }
    run.setPort(*port);
    run.setCommandLine(args);

    // The commands that can report as JSON print their report once they are done, whatever the
    // outcome: a script reads one object either way.
    const auto reported = [&](std::string_view command, int status) {
        if (o.json) {
            host.out << reportJson(run.report(command, status)) << '\n';
            host.out.flush();
        }
        return status;
    };
    switch (o.command) {
        case Command::Info:
            return reported("info", run.finish(run.info()));
        case Command::Read:
            return reported("read", run.finish(run.read()));
        case Command::Write:
            return reported("write", run.finish(run.write()));
        case Command::SmsClear:
            return reported("sms-clear", run.finish(run.smsClear()));
        case Command::SmsExport:
            return run.finish(run.smsExport());
        case Command::SmsImport:
            return run.finish(run.smsImport());
        case Command::FactoryReset:
            return reported("factory-reset", run.finish(run.factoryReset()));
        case Command::Monitor:
            return run.finish(run.monitor());
        case Command::Diff:
            return reported("diff", run.finish(run.diff()));
        case Command::Show:
            return run.finish(run.show());
        case Command::Ports:
        case Command::None:
            break;
    }
    return kExitUsage;
}

}  // namespace

int runCidctl(const std::vector<std::string> &args, Host &host)
{
    const int status = runCommand(args, host);
    // What was printed must have arrived: a reader that went away or a full disk is a failure,
    // whatever the device did.
    host.out.flush();
    if (!host.out.fail())
        return status;
    host.err << "cidctl: cannot write the output: the reader went away or the disk is full\n"
             << std::flush;
    return status == kExitDone ? kExitFailed : status;
}

}  // namespace cid::cli
