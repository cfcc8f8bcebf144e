#pragma once

// One command line's run: the options, the host and, once the port is open, the engine. The
// machinery every command shares lives in run.cpp (opening the port, waiting for the engine,
// saying why a command failed, the trace, the output); each group of commands has a file of its
// own: devicecommands.cpp (info, read, write, factory-reset), smscommands.cpp (sms-clear, sms
// export and import), monitor.cpp, showdiff.cpp (show, diff). cidctl.cpp picks the command.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/codec.h"
#include "base/forms.h"
#include "base/logfile.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/session.h"
#include "profile/profile.h"
#include "protocol/compare.h"
#include "protocol/headlessforms.h"
#include "protocol/traffictrace.h"
#include "protocol/unitholds.h"

namespace cid::cli {

// A field that differs as cidctl prints it: FIELD: unit "..." profile "..." (the values quoted
// as JSON strings, a secret's masked).
std::string differenceLine(const Difference &difference);

// What one command line does, from opening the port to the last line of output.
class Run {
public:
    Run(Host &host, const Options &options, const Codec &codec);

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
    // A read's profile goes to FOLDER/IMEI.xml (one of several units), not to -o or stdout.
    void setOutputFolder(std::string folder) { m_outputFolder = std::move(folder); }
    // A line on stderr, "cidctl: text"; the report's message collects them.
    void say(std::string_view text);
    // A line on stderr as say() writes it, for what the run found out on the way; neither the
    // report's message nor the reason.
    void note(std::string_view text);
    // Why the run failed, in a line: the first thing it said about itself (what follows
    // explains it: who holds the port, what the unit now holds). Empty when it said nothing.
    const std::string &reason() const { return m_reason; }
    // What --json prints once the command has ended with `status`.
    RunReport report(std::string_view command, int status);
    void setCommandLine(const std::vector<std::string> &args)
    {
        for (const std::string &arg : args)
            m_commandLine += (m_commandLine.empty() ? "" : " ") + arg;
    }
    // After the command: the port closed, the trace written to its end, and, when the run reached
    // a unit, its row added to the journal. A trace or a journal that could not be written fails
    // a run that would have succeeded.
    int finish(int status);

    // The halves of write: the profile and --account read and checked (the exit status when
    // refused), and the checked profile written to the device. `accountFor` gets the unit's
    // IMEI once its version is read and gives the account number to set, nothing to keep the
    // unit's own, or an error whose message says why the unit is refused (nothing is written).
    std::optional<int> checkWrite(Bytes &content, std::optional<std::string> &account);
    // write --dry-run: the differences a write would make, as diff prints them; nothing is sent.
    int dryRun();
    int writeChecked(BytesView content, const std::function<Expected<std::optional<std::string>>(
                                            const std::string &imei)> &accountFor);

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
    bool refusedBeforeOpen(const HeadlessForms &forms, const profile::ProfileLoad &loaded,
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

    // -o names a file: not "-", which is stdout.
    bool outputFile() const { return m_options.output && *m_options.output != kStdio; }
    // How -o, --trace and --log treat what stands at their names (base/files.h).
    OutputOptions outputOptions() const { return {.force = m_options.force}; }
    // --trace: opened before the port, so a file that cannot be written stops the run before
    // anything is sent. Empty when it worked.
    std::optional<int> openTrace();
    // The run's row in the journal (journalcommand.cpp), once it has ended with `status`. Done
    // at once when the run never reached a unit or no journal is kept.
    Status addToJournal(int status);
    // The file the command read or wrote, for the journal.
    void journalFile(const std::string &name, BytesView content);

    Host &m_host;
    const Options &m_options;
    std::optional<std::string> m_outputFolder;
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
    // The secrets of a profile about to be written: known to the session's secrets (and so to
    // a trace) before the first byte, not only once the record is built.
    std::vector<Bytes> m_secretsAhead;
    // Declared before the session, which is closed (and its tap let go of) first.
    AppendFile m_traceFile;
    std::unique_ptr<TrafficTrace> m_trace;
    AppendFile m_logFile;
    std::optional<Session> m_session;
    const std::int64_t m_startedMs;
    std::string m_startedUtc;  // the same moment as the reports and the journal give it
    RunReport m_report;
    std::vector<Difference> m_differences;
    bool m_compared = false;  // m_differences holds a comparison's result
    std::string m_reason;
    // For the journal: the port opened (a unit may have answered), the file read or written
    // and its SHA-256, the account number a write sent.
    bool m_reachedUnit = false;
    std::string m_fileName;
    std::string m_fileSha256;
    std::string m_accountWritten;
};

}  // namespace cid::cli
