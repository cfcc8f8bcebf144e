#pragma once

// cidctl's command line, parsed into a value: no I/O, so every usage rule is testable alone.

#include <optional>
#include <string>
#include <vector>

namespace cid::cli {

enum class Command {
    None,
    Ports,
    Info,
    Read,
    Write,
    SmsClear,
    SmsExport,
    SmsImport,
    FactoryReset,
    Monitor,
    Diff,
    Show,
    Journal
};

// Which halves of the configuration a read or write moves.
enum class Parts { Both, SettingsOnly, SmsOnly };

// One command line, as the commands need it.
struct Options {
    Command command = Command::None;
    std::optional<std::string> port;  // -p; unset: CIDCTL_PORT, the file's port, else the only
                                      // USB or ACM adapter (choosePort)
    std::vector<std::string> ports;   // every -p in order (write: several units at once)
    bool allPorts = false;            // write --all-ports: every USB and ACM adapter
    std::string codepage = "GBK";
    bool quiet = false;
    bool help = false;
    bool version = false;

    bool json = false;                   // info, read, write, sms-clear, factory-reset
    // Resends each request gets; unset: the window's rule (two, shared by a whole command).
    std::optional<int> retries;
    std::optional<std::string> output;   // read -o, sms export -o
    std::string profileFile;             // write FILE, diff FILE, sms import FILE
    std::optional<std::string> account;  // write --account, checked later (a refused input)
    std::optional<std::string> accounts;  // write --accounts CSV: account numbers per unit
    bool keepUnlistedAccount = false;     // --keep-unlisted-account: write an unlisted unit too
    bool dryRun = false;                  // write --dry-run: say what would change, send nothing
    std::optional<std::string> expectModel;    // write --expect-model TEXT: the model, exactly
    std::optional<std::string> expectVersion;  // write --expect-version PATTERN: a shell pattern
    Parts parts = Parts::Both;           // read, write, diff
    bool yes = false;                    // factory-reset, sms-clear
    bool bom = false;                    // sms export --bom: a UTF-8 byte order mark first
    std::optional<int> seconds;          // monitor
    bool verify = false;                 // write --verify
    bool fast = false;                   // --fast: take a whole answer at once
    bool showSecrets = false;            // show --show-secrets
    std::optional<std::string> trace;    // --trace: every command that opens a port
    std::optional<std::string> log;      // monitor --log
    bool force = false;                  // --force: -o, --trace, --log replace read-only files
    // --journal: the journal every command that reaches a unit adds its row to, and the one
    // `journal` lists; unset: $CIDCONF_JOURNAL, else the default place (Host::journalPath).
    std::optional<std::string> journal;
    std::optional<std::string> imei;   // journal --imei
    std::optional<std::string> since;  // journal --since, as given
    bool failedOnly = false;           // journal --failed
    bool csv = false;                  // journal --csv

    // From cidctl.conf (configfile.h), below the command line and the environment. The port
    // is only taken when neither -p nor CIDCTL_PORT names one.
    std::optional<std::string> portFromFile;
    // journal=: the journal when neither --journal nor CIDCONF_JOURNAL names one. The file's
    // expect-model= goes into expectModel, below --expect-model.
    std::optional<std::string> journalFromFile;
};

// "-" as a FILE: stdin for an input, stdout for -o.
inline constexpr char kStdio[] = "-";

// What cidctl.conf holds: each setting it names, else nothing.
struct FileDefaults {
    std::optional<std::string> port;
    std::optional<std::string> codepage;
    std::optional<int> retries;
    std::optional<std::string> journal;
    std::optional<std::string> expectModel;
};

// The options, or why the command line is a usage error.
struct ParsedArguments {
    Options options;
    std::string error;  // empty when the command line is good
};

// The arguments without the program name. -h/--help and --version win over every other
// mistake, as long as the option itself could be recognised.
// The settings of cidctl.conf hold where the command line does not name its own.
ParsedArguments parseArguments(const std::vector<std::string> &args,
                               const FileDefaults &defaults = {});

// The command as a user types it: "info", "sms import", …; "" for none.
std::string commandName(Command command);

// The text -h prints.
extern const char kUsage[];

}  // namespace cid::cli
