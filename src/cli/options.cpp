/*
 * Parses cidctl's command line into Options on top of the config file's defaults, and refuses
 * combinations that do not fit the command. parseArguments makes one pass over the arguments and
 * sorts each into a command word, an operand or an option. It records in a Seen which
 * command-specific options appeared, and it keeps only the first error while parsing goes on.
 * After the pass, help and version win over every error, then the first parse error, then a
 * missing sms subcommand, then checkCombination and checkSeveralUnits, whose first failing check
 * gives the message.
 */
#include "cli/options.h"

#include <charconv>
#include <map>

namespace cid::cli {

// The help text. Its exit statuses must match those of exitstatus.h, and its option rules must
// match the checks below, so a change on either side needs one here.
const char kUsage[] =
    "usage: cidctl ports\n"
    "       cidctl [-p PORT] info [--json]\n"
    "       cidctl [-p PORT] read [-o FILE] [--settings-only | --sms-only] [--json]\n"
    "       cidctl [-p PORT] write FILE [--account HEX] [--settings-only | --sms-only]\n"
    "              [--verify | --dry-run] [--json] [--expect-model TEXT]\n"
    "              [--expect-version PATTERN]\n"
    "       cidctl (-p PORT -p PORT... | --all-ports) write FILE [--account HEX | --accounts CSV\n"
    "              [--keep-unlisted-account]] [--expect-model TEXT] [--expect-version PATTERN]\n"
    "              [--settings-only | --sms-only] [--verify] [--json]\n"
    "       cidctl (-p PORT -p PORT... | --all-ports) (info | read [-o FOLDER] | diff FILE |\n"
    "              sms import FILE) [--json]\n"
    "       cidctl [-p PORT] diff FILE [--settings-only | --sms-only] [--json]\n"
    "       cidctl [-p PORT] show [--show-secrets]\n"
    "       cidctl [-p PORT] sms-clear --yes [--json]\n"
    "       cidctl [-p PORT] sms export [-o FILE] [--bom]\n"
    "       cidctl [-p PORT] sms import FILE\n"
    "       cidctl [-p PORT] factory-reset --yes [--json]\n"
    "       cidctl [-p PORT] monitor [--seconds N] [--log FILE]\n"
    "       cidctl journal [--imei IMEI] [--since DATE] [--failed] [--csv | --json]\n"
    "\n"
    "Talks to a GSM/GPRS Contact-ID converter on a serial port.\n"
    "\n"
    "commands:\n"
    "  ports            list the serial ports, one per line: the path, then (tab-separated)\n"
    "                   what the device is and its /dev/serial/by-id name, when known\n"
    "  info             show the model, firmware version and module IMEI\n"
    "  read             read the settings and the SMS table into a profile (stdout, or -o)\n"
    "  write FILE       write a profile's settings and SMS table to the device; the account\n"
    "                   number and the new SIM PIN, which a profile does not hold, are kept.\n"
    "                   With several -p or --all-ports every unit is written at once, each as\n"
    "                   alone; a status line per unit, then a table: port, IMEI, result, time\n"
    "  diff FILE        compare the device with a profile, field by field, as the device will\n"
    "                   hold it: one line per field that differs, FIELD: unit \"...\" profile\n"
    "                   \"...\" (the window's caption; the passwords and PINs as \"****\")\n"
    "  show             print the device's settings, the account number included: a caption\n"
    "                   and its value per line, each tick that is on as \"Tel No.N / EVENT: on\",\n"
    "                   the passwords and PINs as \"****\" unless --show-secrets\n"
    "  sms-clear        empty the device's SMS table (needs --yes)\n"
    "  sms export       read the SMS table as CSV (stdout, or -o): UTF-8 without a byte order\n"
    "                   mark (unless --bom), the header entry,partition,zone,text, then\n"
    "                   entries 00 to 63\n"
    "  sms import FILE  write the SMS table from such a CSV file: columns by header name, rows\n"
    "                   in any order, an entry not listed is written empty; the whole file is\n"
    "                   checked first, and a bad line is refused by number with nothing sent.\n"
    "                   Also read: fields separated by semicolons or tabs, UTF-16 with a byte\n"
    "                   order mark, and text in the code page (--codepage) when it is not\n"
    "                   UTF-8; which of these it found is said on stderr\n"
    "  factory-reset    restore the device's factory settings (needs --yes)\n"
    "  monitor          print the device's GPRS debug lines until N seconds pass or a signal,\n"
    "                   each after its local time (ISO 8601, milliseconds, UTC offset) and\n"
    "                   'sent' or 'recv'; control bytes show as \\r \\n \\t \\xNN, a backslash\n"
    "                   as \\\\, so each line is one line\n"
    "  journal          list the journal, newest first: a row per command that reached a unit\n"
    "                   (time in UTC, station, user, port, IMEI, model, version, command,\n"
    "                   file and its SHA-256, account written, result, exit status, the\n"
    "                   differences found with secrets as \"****\", duration)\n"
    "\n"
    "options:\n"
    "  -p, --port PORT      the serial port (default: $CIDCTL_PORT, else port= in the config\n"
    "                       file, else the only USB or ACM adapter; a built-in UART only when\n"
    "                       named): a path, or a bare name under /dev (ttyUSB0) when no file\n"
    "                       in the current folder has that name; write, info, read, diff and\n"
    "                       sms import take it more than once, and run on every unit at once\n"
    "  --all-ports          write, info, read, diff, sms import: every USB and ACM adapter\n"
    "                       listed, and the $CIDCONF_PORTS ports, not the built-in UARTs\n"
    "  --codepage NAME      the device's code page for texts (default GBK)\n"
    "  -o, --output FILE    read, sms export: write to FILE (replaced whole, or not at all);\n"
    "                       - is stdout; read on several units: the folder that gets each\n"
    "                       unit's profile as IMEI.xml (default: the current folder)\n"
    "  --settings-only      read/write/diff: only the settings page\n"
    "  --sms-only           read/write/diff: only the SMS table\n"
    "  --account HEX        write: also set the account number (1 to 4 of 0-9, B-F)\n"
    "  --accounts CSV       write: each unit's account number from a CSV file with the\n"
    "                       columns account and imei or port; a unit not listed is not\n"
    "                       written (exit 5), and rows that matched no unit are listed\n"
    "  --dry-run            write: print what the write would change, as diff does, and\n"
    "                       send nothing; exit 0 either way (--account is checked, not shown)\n"
    "  --expect-model TEXT  write: refuse a unit whose model is not TEXT (as info shows it)\n"
    "  --expect-version PATTERN\n"
    "                       write: refuse a unit whose firmware version does not match the\n"
    "                       shell pattern (V1.2-*); a refused unit gets exit 5, nothing written\n"
    "  --keep-unlisted-account\n"
    "                       --accounts: write a unit the file does not list too, keeping\n"
    "                       its own account number\n"
    "  --verify             write: read back what was written and compare it with the profile\n"
    "  --show-secrets       show: the passwords and the SIM PINs as they are, not as \"****\"\n"
    "  --json               info, read, write, diff, sms-clear, factory-reset: print one\n"
    "                       JSON object on stdout: command, port, model, version, imei,\n"
    "                       result, exit, duration_ms, message, and for diff and\n"
    "                       write --verify the differences (read needs -o with it); a write\n"
    "                       to several units prints one such line per unit, not the table\n"
    "  --retries N          resends each request gets when its answer does not come (0 to\n"
    "                       20; default: the window's rule, two for a whole command)\n"
    "  --fast               take each answer the moment it is whole rather than 100 ms\n"
    "                       after its first byte (units in the field were made for the\n"
    "                       100 ms; about four times faster for the SMS table)\n"
    "  --bom                sms export: start the file with a UTF-8 byte order mark, which\n"
    "                       Excel needs to take the file as UTF-8\n"
    "  --yes                factory-reset, sms-clear: really do it\n"
    "  --seconds N          monitor: stop after N seconds\n"
    "  --log FILE           monitor: also append the lines to FILE (created readable by you\n"
    "                       only)\n"
    "  --trace FILE         every command but ports: append every byte sent and received to\n"
    "                       FILE, time-stamped, in hex and as text, with the device password,\n"
    "                       the SIM PINs and the GPRS password masked as '*' (created\n"
    "                       readable by you only); for sending to support\n"
    "  --journal FILE       the journal to add each run's row to and to list (default:\n"
    "                       $CIDCONF_JOURNAL, else $XDG_DATA_HOME/cidconf/journal.sqlite3,\n"
    "                       else ~/.local/share/cidconf/journal.sqlite3); a run that cannot\n"
    "                       add its row fails\n"
    "  --imei IMEI          journal: only this unit's rows\n"
    "  --since DATE         journal: only rows from DATE on: YYYY-MM-DD or\n"
    "                       YYYY-MM-DDTHH:MM[:SS], UTC unless followed by an offset (+01:00)\n"
    "  --failed             journal: only the runs that did not exit 0\n"
    "  --csv                journal: CSV with a header row instead of the table\n"
    "  --force              -o, --trace, --log: replace or append to a read-only file\n"
    "                       (links another user put in a shared folder, such as /tmp,\n"
    "                       are never followed)\n"
    "  -q, --quiet          no device messages, no progress\n"
    "  -h, --help           show this text\n"
    "  --version            show the program version\n"
    "\n"
    "A FILE read (write, diff, sms import, --accounts) may be -: stdin.\n"
    "\n"
    "The config file $XDG_CONFIG_HOME/cidconf/cidctl.conf (~/.config/cidconf/cidctl.conf) holds\n"
    "lines key=value with the keys port, codepage, retries, journal and expect-model; # begins\n"
    "a comment line. The command line and the environment win over it.\n"
    "\n"
    "exit status:\n"
    "  0                    done\n"
    "  1                    failed: anything not listed here, such as answers that cannot be\n"
    "                       told from others or a write that is not confirmed\n"
    "  2                    usage: a bad command line, or no port to talk to\n"
    "  3                    the port cannot be opened (the reason is printed)\n"
    "  4                    no response: the device did not answer, even to the resends\n"
    "  5                    a profile, a CSV file or an input refused, before anything of it\n"
    "                       was written to the device\n"
    "  6                    the device differs from the profile (diff, write --verify)\n"
    "A run on several units ends with 0 when every unit is done, else with the status of the\n"
    "first unit that failed, in the order of the ports. A run that a signal stopped ends with\n"
    "128 + the signal (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP).\n";

namespace {

// Every one-word command. "sms export" and "sms import" take two words: parseArguments handles
// them through its sms state, and commandName names them itself.
const std::map<std::string, Command, std::less<>> kCommands = {
    {"ports", Command::Ports},        {"info", Command::Info},
    {"read", Command::Read},          {"write", Command::Write},
    {"sms-clear", Command::SmsClear}, {"factory-reset", Command::FactoryReset},
    {"monitor", Command::Monitor},    {"diff", Command::Diff},
    {"show", Command::Show},          {"journal", Command::Journal},
};

// What each command-specific option was given with, to tell the user which one it belongs to.
struct Seen {
    // Set when the option appears, whether or not its value was usable: -o with nothing after it
    // still marks output. The checks use these flags to name the option that does not fit.
    bool json = false, output = false, settingsOnly = false, smsOnly = false, account = false,
         yes = false, seconds = false, retries = false, verify = false, fast = false,
         showSecrets = false, trace = false, log = false, accounts = false, force = false,
         bom = false, keepUnlisted = false, expect = false, dryRun = false, imei = false,
         since = false, failed = false, csv = false;
};

// The commands that run on several units at once.
bool forSeveralUnits(Command command)
{
    // The five commands that may take several -p or --all-ports; checkSeveralUnits refuses both
    // for any other.
    return command == Command::Write || command == Command::Info || command == Command::Read ||
           command == Command::Diff || command == Command::SmsImport;
}

// The rules of a run on several units; empty when there is nothing against them.
std::string checkSeveralUnits(const Options &o, const Seen &seen)
{
    // The checks run in this order and the first that holds gives the message, so a later mismatch
    // on the same line goes unreported.
    if (o.ports.size() > 1 && !forSeveralUnits(o.command))
        return "several -p are only for 'write', 'info', 'read', 'diff' and 'sms import'";
    if (o.allPorts && !forSeveralUnits(o.command))
        return "--all-ports is only for 'write', 'info', 'read', 'diff' and 'sms import'";
    // o.port is set by any -p, so even a single -p together with --all-ports is refused.
    if (o.allPorts && o.port)
        return "--all-ports and -p exclude each other";
    // --accounts is checked through seen, so it counts even when its file name was missing.
    if (seen.accounts && o.command != Command::Write)
        return "--accounts is only for 'write'";
    if (seen.accounts && seen.account)
        return "--account and --accounts exclude each other";
    if (seen.dryRun && o.command != Command::Write)
        return "--dry-run is only for 'write'";
    if (seen.dryRun && o.verify)
        return "--dry-run and --verify exclude each other: a dry run writes nothing to verify";
    // A dry run is refused with several ports, with --all-ports and with an accounts file.
    if (seen.dryRun && (o.ports.size() > 1 || o.allPorts || o.accounts))
        return "--dry-run is for a write to one unit";
    if (seen.expect && o.command != Command::Write)
        return "--expect-model and --expect-version are only for 'write'";
    if (seen.keepUnlisted && !seen.accounts)
        return "--keep-unlisted-account is only for --accounts";
    // Like --account, an accounts file writes into the settings page, which --sms-only excludes.
    if (seen.accounts && o.parts == Parts::SmsOnly)
        return "--accounts needs the settings, which --sms-only leaves out";
    // Ports are compared as texts, each with all before it, and the message names the first one
    // repeated.
    for (std::size_t i = 0; i < o.ports.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            if (o.ports[k] == o.ports[i])
                return "port " + o.ports[i] + " is named twice";
        }
    }
    return {};
}

// Called only when the loop found no error. The first check that holds ends it, and
// checkSeveralUnits runs last once every check here has passed.
std::string checkCombination(const Options &o, const Seen &seen,
                             const std::vector<std::string> &operands)
{
    // notFor("--yes", "factory-reset' and 'sms-clear") gives "--yes is only for 'factory-reset'
    // and 'sms-clear'": the inner quotes close and reopen the ones notFor adds.
    const auto notFor = [](const char *option, const char *command) {
        return std::string(option) + " is only for '" + command + "'";
    };
    // A command line without a command fails here before any option is checked, so "cidctl --json"
    // reports that no command was given rather than a misplaced --json.
    if (o.command == Command::None)
        return "no command given";
    // --json is accepted by seven commands: the five that print a report, plus journal and its
    // JSON lines.
    if (seen.json && o.command != Command::Info && o.command != Command::Read &&
        o.command != Command::Write && o.command != Command::Diff &&
        o.command != Command::SmsClear && o.command != Command::FactoryReset &&
        o.command != Command::Journal)
        return "--json is only for 'info', 'read', 'write', 'diff', 'sms-clear', "
               "'factory-reset' and 'journal'";
    // Any of journal's own filters with another command; the message names the first of --imei,
    // --since, --failed and --csv that was seen.
    if (o.command != Command::Journal && (seen.imei || seen.since || seen.failed || seen.csv))
        return notFor(seen.imei     ? "--imei"
                      : seen.since  ? "--since"
                      : seen.failed ? "--failed"
                                    : "--csv",
                      "journal");
    if (seen.csv && seen.json)
        return "--csv and --json exclude each other";
    // journal opens no port, so any port selection or serial tuning given with it is refused, even
    // when that value came from the command line only.
    if (o.command == Command::Journal && (o.port || o.allPorts))
        return "'journal' opens no port; -p and --all-ports are not for it";
    if (o.command == Command::Journal && (seen.retries || seen.fast || seen.trace))
        return "'journal' opens no port; --retries, --fast and --trace are not for it";
    // A single-unit read with --json needs -o naming a file, not '-'. On several units -o names a
    // folder that defaults to the current one, so no -o is needed there.
    if (seen.json && o.command == Command::Read && (!o.output || *o.output == kStdio) &&
        o.ports.size() < 2 && !o.allPorts)
        return "read --json needs -o FILE: stdout carries the report";
    // --retries and --fast change how requests are sent, so both are refused for the two commands
    // that send no request: ports and monitor.
    if (seen.retries && (o.command == Command::Ports || o.command == Command::Monitor))
        return std::string("--retries is not used by '") +
               (o.command == Command::Ports ? "ports" : "monitor") + "'";
    if (seen.output && o.command != Command::Read && o.command != Command::SmsExport)
        return "-o is only for 'read' and 'sms export'";
    // The message names --settings-only when both were given; the next check refuses that pair
    // anyway.
    if ((seen.settingsOnly || seen.smsOnly) && o.command != Command::Read &&
        o.command != Command::Write && o.command != Command::Diff)
        return std::string(seen.settingsOnly ? "--settings-only" : "--sms-only") +
               " is only for 'read' and 'write' (and 'diff')";
    if (seen.settingsOnly && seen.smsOnly)
        return "--settings-only and --sms-only exclude each other";
    if (seen.account && o.command != Command::Write)
        return notFor("--account", "write");
    // --account writes into the settings page, which --sms-only leaves out.
    if (seen.account && o.parts == Parts::SmsOnly)
        return "--account needs the settings, which --sms-only leaves out";
    if (seen.yes && o.command != Command::FactoryReset && o.command != Command::SmsClear)
        return notFor("--yes", "factory-reset' and 'sms-clear");
    if (seen.bom && o.command != Command::SmsExport)
        return notFor("--bom", "sms export");
    if (seen.seconds && o.command != Command::Monitor)
        return notFor("--seconds", "monitor");
    if (seen.fast && (o.command == Command::Ports || o.command == Command::Monitor))
        return std::string("--fast is not used by '") +
               (o.command == Command::Ports ? "ports" : "monitor") + "'";
    if (seen.verify && o.command != Command::Write)
        return notFor("--verify", "write");
    if (seen.showSecrets && o.command != Command::Show)
        return notFor("--show-secrets", "show");
    if (seen.log && o.command != Command::Monitor)
        return notFor("--log", "monitor");
    if (seen.trace && o.command == Command::Ports)
        return "--trace is not used by 'ports', which opens no port";
    // Keyed on the values set, not on seen: --force passes whenever -o, --trace or --log has a
    // value, which the checks above already limited to their commands.
    if (seen.force && !o.output && !o.trace && !o.log)
        return "--force is only for -o, --trace and --log";
    // factory-reset and sms-clear never go ahead without --yes; a misplaced --yes was already
    // refused above.
    if (o.command == Command::FactoryReset && !o.yes)
        return "factory-reset erases the device's settings; add --yes to go ahead";
    if (o.command == Command::SmsClear && !o.yes)
        return "sms-clear erases the device's SMS table; add --yes to go ahead";
    // write, diff and sms import take exactly one operand, the FILE; every other command takes
    // none, and the first extra word is named in the message.
    if (o.command == Command::Write || o.command == Command::SmsImport ||
        o.command == Command::Diff) {
        if (operands.empty())
            return o.command == Command::Write  ? "write needs the profile FILE"
                   : o.command == Command::Diff ? "diff needs the profile FILE"
                                                : "sms import needs the CSV FILE";
        if (operands.size() > 1)
            return "unexpected argument '" + operands[1] + "'";
    } else if (!operands.empty()) {
        return "unexpected argument '" + operands[0] + "'";
    }
    // o.accounts compares equal to kStdio only when it holds '-', so this refuses a profile and an
    // accounts file that both come from stdin.
    if (!operands.empty() && operands.front() == kStdio && o.accounts == kStdio)
        return "the profile and --accounts cannot both come from stdin ('-')";
    // A write reads its profile once for every unit; diff and sms import read theirs per unit.
    if (!operands.empty() && operands.front() == kStdio &&
        (o.command == Command::Diff || o.command == Command::SmsImport) &&
        (o.ports.size() > 1 || o.allPorts))
        return "stdin ('-') cannot be read by several units at once; name a file";
    // -p with ports is refused; --all-ports with ports was already refused by the several-units
    // check.
    if (o.command == Command::Ports && o.port)
        return "-p is not used by 'ports'";
    return checkSeveralUnits(o, seen);
}

}  // namespace

// The name a command has in messages and reports; the two sms commands are spelled with a blank. A
// command found in neither place, such as None, gives an empty text. The search through the map is
// linear over its ten entries.
std::string commandName(Command command)
{
    if (command == Command::SmsExport)
        return "sms export";
    if (command == Command::SmsImport)
        return "sms import";
    for (const auto &[name, c] : kCommands) {
        if (c == command)
            return name;
    }
    return {};
}

ParsedArguments parseArguments(const std::vector<std::string> &args, const FileDefaults &defaults)
{
    ParsedArguments result;
    Options &o = result.options;
    // Defaults from the config file come first, so every option given on the line overwrites them;
    // a codepage the file does not give keeps the built-in default of Options.
    o.portFromFile = defaults.port;
    o.codepage = defaults.codepage.value_or(o.codepage);
    o.retries = defaults.retries;
    o.journalFromFile = defaults.journal;
    o.expectModel = defaults.expectModel;
    Seen seen;
    std::vector<std::string> operands;
    std::string firstError;
    // Only the first error is kept, and the loop goes on, so a --help later on the line still
    // shows the help.
    const auto fail = [&](std::string text) {
        if (firstError.empty())
            firstError = std::move(text);
    };

    // Set by '--': every later argument is an operand, and none is read as an option or a command.
    bool optionsEnded = false;
    bool smsGroup = false;  // "sms" seen, its export or import not yet
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // '-' alone is an operand (stdin), as is every word after '--' and every word that does
        // not start with '-'.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            // The word after 'sms' names its subcommand. An unknown one is reported and the sms
            // state is cleared, so the next plain word may be read as a command.
            if (o.command == Command::None && smsGroup) {
                if (arg == "export") {
                    o.command = Command::SmsExport;
                } else if (arg == "import") {
                    o.command = Command::SmsImport;
                } else {
                    fail("unknown command 'sms " + arg +
                         "'; there are 'sms export' and 'sms import'");
                    smsGroup = false;
                }
                continue;
            }
            // Before '--', the first plain word is the command. An unknown word is reported, and
            // the next plain word is tried as the command. Once a command is known, plain words
            // are operands.
            if (o.command == Command::None && !optionsEnded) {
                if (arg == "sms") {
                    smsGroup = true;
                    continue;
                }
                const auto command = kCommands.find(arg);
                if (command == kCommands.end()) {
                    fail("unknown command '" + arg + "'");
                    continue;
                }
                o.command = command->second;
                continue;
            }
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        // "--name=value", and "-pPORT" / "-oFILE" for the two short options with a value.
        std::optional<std::string> attached;
        // --name=value splits at the first '=': --account=1=2 gives --account with the value 1=2,
        // and --port= gives an empty value that the check below refuses.
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                attached = arg.substr(eq + 1);
                arg.resize(eq);
            }
        } else if (arg.size() > 2 && (arg[1] == 'p' || arg[1] == 'o')) {
            attached = arg.substr(2);
            arg.resize(2);
        }
        // Returns an attached value, else the next argument whatever it is, so "-o -" means stdout
        // and a value may start with '-'. At the end of the line the option is reported as needing
        // a value.
        const auto value = [&]() -> std::optional<std::string> {
            if (attached)
                return attached;
            if (i + 1 < args.size())
                return args[++i];
            fail(arg + " needs a value");
            return std::nullopt;
        };
        // A flag given an attached value, such as --json=1, is reported and still set.
        const auto flag = [&](bool &target) {
            if (attached)
                fail(arg + " takes no value");
            target = true;
        };
        // --settings-only and --sms-only both set o.parts, and the later one wins;
        // checkCombination refuses the two together.
        const auto parts = [&](Parts which, bool &seenFlag) {
            flag(seenFlag);
            o.parts = which;
        };

        if (arg == "-h" || arg == "--help") {
            flag(o.help);
        } else if (arg == "--version") {
            flag(o.version);
        } else if (arg == "-q" || arg == "--quiet") {
            flag(o.quiet);
        } else if (arg == "-p" || arg == "--port") {
            // Each -p adds to ports, and port holds the last one given. An empty name is reported
            // but still stored, which the first error makes harmless.
            if (auto v = value()) {
                if (v->empty())
                    fail(arg + " needs a port name, not an empty text");
                o.port = *v;
                o.ports.push_back(*v);
            }
        } else if (arg == "--codepage") {
            if (auto v = value())
                o.codepage = *v;
        } else if (arg == "--json") {
            flag(o.json);
            seen.json = true;
        } else if (arg == "-o" || arg == "--output") {
            if (auto v = value()) {
                if (v->empty())
                    fail(arg + " needs a file name");
                o.output = *v;
            }
            // Marked even when the value was missing, so the -o check still applies.
            seen.output = true;
        } else if (arg == "--settings-only") {
            parts(Parts::SettingsOnly, seen.settingsOnly);
        } else if (arg == "--sms-only") {
            parts(Parts::SmsOnly, seen.smsOnly);
        } else if (arg == "--account") {
            if (auto v = value())
                o.account = *v;
            seen.account = true;
        } else if (arg == "--accounts") {
            if (auto v = value()) {
                if (v->empty())
                    fail(arg + " needs a file name");
                o.accounts = *v;
            }
            seen.accounts = true;
        } else if (arg == "--expect-model" || arg == "--expect-version") {
            if (auto v = value()) {
                if (v->empty())
                    fail(arg + " needs a value");
                (arg == "--expect-model" ? o.expectModel : o.expectVersion) = *v;
            }
            seen.expect = true;
        } else if (arg == "--dry-run") {
            flag(o.dryRun);
            seen.dryRun = true;
        } else if (arg == "--keep-unlisted-account") {
            flag(o.keepUnlistedAccount);
            seen.keepUnlisted = true;
        } else if (arg == "--all-ports") {
            // --all-ports has no Seen entry; the several-units checks read o.allPorts itself.
            flag(o.allPorts);
        } else if (arg == "--fast") {
            flag(o.fast);
            seen.fast = true;
        } else if (arg == "--force") {
            flag(o.force);
            seen.force = true;
        } else if (arg == "--verify") {
            flag(o.verify);
            seen.verify = true;
        } else if (arg == "--show-secrets") {
            flag(o.showSecrets);
            seen.showSecrets = true;
        } else if (arg == "--trace" || arg == "--log") {
            if (auto v = value()) {
                if (v->empty())
                    fail(arg + " needs a file name");
                (arg == "--trace" ? o.trace : o.log) = *v;
            }
            (arg == "--trace" ? seen.trace : seen.log) = true;
        } else if (arg == "--journal" || arg == "--imei" || arg == "--since") {
            if (auto v = value()) {
                if (v->empty())
                    fail(arg + " needs a value, not an empty text");
                (arg == "--journal" ? o.journal : arg == "--imei" ? o.imei : o.since) = *v;
            }
            (arg == "--imei" ? seen.imei : seen.since) = arg != "--journal";
        } else if (arg == "--failed") {
            flag(o.failedOnly);
            seen.failed = true;
        } else if (arg == "--csv") {
            flag(o.csv);
            seen.csv = true;
        } else if (arg == "--bom") {
            flag(o.bom);
            seen.bom = true;
        } else if (arg == "--yes") {
            flag(o.yes);
            seen.yes = true;
        } else if (arg == "--seconds") {
            if (auto v = value()) {
                int n = 0;
                // from_chars must use the whole text: "10s" stops early and is refused, "+5" is
                // refused because from_chars takes no plus sign, and "-1" parses but fails the
                // range of 1 to 31536000.
                const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
                if (ec != std::errc() || end != v->data() + v->size() || n < 1 || n > 31536000)
                    fail("--seconds needs a whole number of seconds from 1, not '" + *v + "'");
                else
                    o.seconds = n;
            }
            seen.seconds = true;
        } else if (arg == "--retries") {
            if (auto v = value()) {
                int n = 0;
                const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
                // Same whole-text rule as --seconds; 0 is allowed and gives a request no resends.
                if (ec != std::errc() || end != v->data() + v->size() || n < 0 || n > 20)
                    fail("--retries needs a whole number from 0 to 20, not '" + *v + "'");
                else
                    o.retries = n;
            }
            seen.retries = true;
        } else {
            // Any other argument starting with '-', including a short option whose letter is
            // unknown.
            fail("unknown option '" + arg + "'");
        }
    }

    // Help and version return with no error, even after a bad option and before any combination
    // check.
    if (o.help || o.version)
        return result;
    if (!firstError.empty()) {
        result.error = firstError;
        return result;
    }
    // 'sms' with nothing after it; an unknown word after it was already reported as the first
    // error.
    if (smsGroup && o.command == Command::None) {
        result.error = "sms needs 'export' or 'import'";
        return result;
    }
    result.error = checkCombination(o, seen, operands);
    // checkCombination made sure these three commands have exactly one operand, so front() is the
    // FILE.
    if (result.error.empty() && (o.command == Command::Write || o.command == Command::SmsImport ||
                                 o.command == Command::Diff))
        o.profileFile = operands.front();
    return result;
}

}  // namespace cid::cli
