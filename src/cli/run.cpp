#include "cli/run.h"

#include <algorithm>

#include "base/unitlimits.h"
#include "cli/devicecommands.h"
#include "cli/exitstatus.h"
#include "journal/journal.h"
#include "cli/format.h"
#include "cli/inputs.h"
#include "link/openfailure.h"
#include "protocol/codecs.h"
#include "protocol/constants.h"
#include "protocol/describe.h"
#include "protocol/grid.h"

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

}  // namespace

Run::Run(Host &host, const Options &options, const Codec &codec)
    : m_host(host),
      m_options(options),
      m_codec(codec),
      m_limits(scaledLimits(host.limits, options.retries)),
      m_startedMs(MonotonicClock::steady().nowMs())
{
    journal::Row now;
    journal::stampNow(now);
    m_startedUtc = now.timeUtc;
}

void Run::say(std::string_view text)
{
    note(text);
    m_report.message += (m_report.message.empty() ? "" : "; ") + std::string(text);
    if (m_reason.empty())
        m_reason = text;
}

void Run::note(std::string_view text)
{
    // Texts said here may quote the device or a file.
    m_host.err << "cidctl: " << (m_host.errIsTerminal ? terminalSafe(text) : std::string(text))
               << '\n'
               << std::flush;
}

RunReport Run::report(std::string_view command, int status)
{
    RunReport r = m_report;
    r.command = command;
    r.time = m_startedUtc;
    r.account = m_accountWritten;
    r.file = m_fileName;
    r.fileSha256 = m_fileSha256;
    r.port = m_port;
    r.exitCode = status;
    r.durationMs = MonotonicClock::steady().nowMs() - m_startedMs;
    if (m_compared) {
        r.differences.emplace();
        for (const Difference &d : m_differences)
            r.differences->push_back({d.field, d.unit, d.profile});
    }
    if (r.result.empty()) {
        r.result = resultOfStatus(status);
    }
    return r;
}

std::optional<int> Run::openTrace()
{
    if (!m_options.trace || m_trace)
        return std::nullopt;
    if (const Status opened = m_traceFile.open(*m_options.trace, outputOptions()); !opened) {
        say(opened.error().message);
        return kExitFailed;
    }
    m_trace = std::make_unique<TrafficTrace>(
        [this](const std::string &line) { m_traceFile.writeLine(line); });
    m_trace->note("cidctl " CIDCONF_VERSION ": " + m_commandLine + "; port " + m_port);
    return std::nullopt;
}

int Run::finish(int status)
{
    // A run a stop signal ended exits 128 + the signal: its trace and its journal row say so.
    if (const int signal = m_host.stopSignal ? m_host.stopSignal() : 0; signal > 0)
        status = 128 + signal;
    if (m_session) {
        m_session->close();
        m_session->link().setTap(nullptr);
    }
    if (m_trace) {
        m_trace->flush();
        m_trace->note("end, exit status " + std::to_string(status));
        if (!m_traceFile.error().empty()) {
            say(m_traceFile.error());
            status = status == kExitDone ? kExitFailed : status;
        }
    }
    // The row carries the status the run ends with, a trace's failure included.
    if (const Status added = addToJournal(status); !added) {
        say(added.error().message);
        status = status == kExitDone ? kExitFailed : status;
    }
    return status;
}

std::optional<int> Run::start(bool bare)
{
    // An output that cannot be written is said before anything goes to the unit.
    if (outputFile()) {
        if (const auto can = checkOutput(*m_options.output, outputOptions()); !can) {
            say(can.error().message);
            return kExitFailed;
        }
    }
    if (auto failed = openTrace())
        return failed;
    m_session.emplace(m_host, m_codec, m_options.quiet);
    Session &s = *m_session;
    s.onSaid = [this](const std::string &text) {
        if (m_reason.empty())
            m_reason = text;
    };
    if (m_options.retries)
        s.engine().setResendsPerRequest(static_cast<std::uint8_t>(*m_options.retries));
    s.engine().setFast(m_options.fast);
    s.engine().secrets()->learnValues(m_secretsAhead);
    if (m_trace) {
        m_trace->followSecrets(s.engine().secrets());
        // A run that reads the settings learns the unit's secrets before it ends: a copy of
        // the unit's record that comes earlier waits for them.
        const bool readsSettings =
            m_options.parts != Parts::SmsOnly &&
            (m_options.command == Command::Read || m_options.command == Command::Write ||
             m_options.command == Command::Diff || m_options.command == Command::Show);
        if (readsSettings)
            m_trace->holdUntilRecord();
        s.link().setTap(m_trace.get());
    }
    std::string why;
    bool opened = false;
    const auto open = [&] {
        opened = s.open(m_port, !bare, why);
        m_reachedUnit = m_reachedUnit || opened;
    };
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
    // What is said here is cidctl's own; the status is exitStatusOf()'s.
    const Outcome &outcome = *result.outcome;
    switch (outcome.result) {
        case Result::Completed:
            break;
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
            break;
        }
        case Result::WrongAnswer: {
            // A copy of a settings record carries the unit's secrets: never shown.
            const Bytes reply =
                m_session->engine().secrets()->masked(proto::maskRecordLines(outcome.reply));
            say("the device answered the " + what + " with " +
                jsonQuoted(utf8(blankedPadding(reply.substr(0, 120)))) +
                (outcome.reply.size() > 120 ? "..." : "") + " (" +
                std::to_string(outcome.reply.size()) +
                " bytes), which cannot be its answer; nothing of it was taken");
            break;
        }
        case Result::NotStored: {
            std::string fields;
            for (SettingsBox b : outcome.notStored)
                fields += (fields.empty() ? "" : ", ") + boxCaptionText(b, Words::english());
            if (outcome.ticksNotStored)
                fields += std::string(fields.empty() ? "" : ", ") + "the event ticks";
            if (outcome.protocolNotStored)
                fields += std::string(fields.empty() ? "" : ", ") + "the protocol type";
            say("the device confirmed the " + what +
                ", but reading it back shows other values in: " + fields);
            break;
        }
        case Result::InputRefused:
            say(what + " refused: " + outcome.message + "; nothing was sent");
            break;
        case Result::DeviceRefused:
            if (outcome.operation == Operation::FactoryReset) {
                say("the device answered the " + what + " with " +
                    jsonQuoted(utf8(blankedPadding(outcome.reply))) +
                    " instead of \"setok\": the reset is not confirmed");
            } else {
                say("the device refused the " + what + ": it answered " +
                    jsonQuoted(utf8(blankedPadding(outcome.reply))));
            }
            break;
        case Result::NotOpen:
        case Result::Replaced:
        case Result::Stopped:
            say("unexpected message during " + what + ": " +
                (outcome.message.empty() ? std::string(operationName(outcome.operation)) + " ended"
                                         : outcome.message));
            break;
    }
    return exitStatusOf(outcome);
}

std::optional<int> Run::perform(const std::function<void()> &click, std::string_view step,
                                int timeoutMs)
{
    const WaitResult r = m_session->run(click, timeoutMs);
    std::optional<int> status;
    if (!r.completed())
        status = failure(r, step, timeoutMs);
    // Read, but perhaps not as the unit holds it.
    if (r.outcome) {
        if (const std::string caution = describe(*r.outcome, Words::english()).caution;
            !caution.empty())
            say("warning: " + caution);
    }
    return status;
}

int Run::output(BytesView content)
{
    std::optional<std::string> file = outputFile() ? m_options.output : std::nullopt;
    if (m_outputFolder) {
        // The IMEI is the unit's own text: it names the file only when it is the digits an IMEI
        // is, so that no unit can choose a path; otherwise the port does.
        const std::string &imei = m_report.imei;
        const bool digits =
            !imei.empty() && imei.size() <= 20 &&
            std::all_of(imei.begin(), imei.end(), [](char c) { return c >= '0' && c <= '9'; });
        file = *m_outputFolder + "/" + (digits ? imei : "port-" + traceSuffix(m_port)) + ".xml";
        m_report.output = *file;
    }
    if (file) {
        const Status written = profile::writeFileAtomically(*file, content, outputOptions());
        if (!written) {
            // The message names the file and what failed ("cannot create a temporary file
            // beside X: ..."): said once, with nothing put in front of it.
            say(written.error().message);
            return kExitFailed;
        }
        journalFile(*file, content);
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

std::optional<int> Run::readInputFile(Bytes &content)
{
    Expected<Bytes> read = readInput(m_host, m_options.profileFile);
    if (read) {
        content = std::move(*read);
        journalFile(inputName(m_options.profileFile), content);
        return std::nullopt;
    }
    if (read.error().kind == ErrorKind::Invalid) {
        say(read.error().message);
        return kExitRefused;
    }
    say(read.error().message);  // it names the file: "cannot open X: ..."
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

bool Run::refusedBeforeOpen(const HeadlessForms &forms, const profile::ProfileLoad &loaded,
                            CompareScope scope)
{
    const std::string file = inputName(m_options.profileFile);
    std::vector<std::string> reasons;
    if (scope.settings) {
        for (const std::string &element : loaded.missing)
            reasons.push_back("the element <" + element + "> is missing");
        for (const std::string &element : loaded.outOfRange)
            reasons.push_back("the element <" + element +
                              "> is out of range: " + elementRule(element));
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
    sayRefused(inputName(m_options.profileFile), reasons, "nothing was written");
    return !reasons.empty();
}

std::optional<int> Run::loadProfileFile(HeadlessForms &forms, CompareScope scope)
{
    const std::string file = inputName(m_options.profileFile);
    Bytes content;
    if (auto failed = readInputFile(content))
        return failed;
    const auto loaded = profile::loadProfile(content, forms, forms, scope.sms);
    if (!loaded) {
        say(file + " refused: " + loaded.error().message);
        return kExitRefused;
    }
    if (refusedBeforeOpen(forms, *loaded, scope))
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
        "requests and the " +
        std::string(step) + " is not confirmed; read the device back to see what it holds");
    return kExitFailed;
}

}  // namespace cid::cli
