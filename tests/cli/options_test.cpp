// cidctl's command line: what each form gives, and every rule that makes it a usage error.

#include <gtest/gtest.h>

#include "cli/configfile.h"
#include "cli/options.h"

namespace cid::cli {
namespace {

using Args = std::vector<std::string>;

// An empty p.error means the line was accepted. GBK is the code page when none is named.
TEST(CidctlArguments, GoodCommandLines)
{
    {
        const auto p = parseArguments({"-p", "/dev/ttyUSB0", "info", "--json", "-q"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::Info);
        EXPECT_EQ(p.options.port, "/dev/ttyUSB0");
        EXPECT_TRUE(p.options.json);
        EXPECT_TRUE(p.options.quiet);
        EXPECT_EQ(p.options.codepage, "GBK");
    }
    {
        // Options after the command, attached values, and "--" before a file named like one.
        const auto p = parseArguments(
            {"write", "--account=b1C", "--codepage", "CP1252", "-p/dev/x", "--", "-odd.xml"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::Write);
        EXPECT_EQ(p.options.profileFile, "-odd.xml");
        EXPECT_EQ(p.options.account, "b1C");
        EXPECT_EQ(p.options.codepage, "CP1252");
        EXPECT_EQ(p.options.port, "/dev/x");
        EXPECT_EQ(p.options.parts, Parts::Both);
    }
    {
        const auto p = parseArguments({"read", "-o", "out.xml", "--sms-only"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.output, "out.xml");
        EXPECT_EQ(p.options.parts, Parts::SmsOnly);
        // port is left unset when no -p is given, so the program can look elsewhere for one.
        EXPECT_FALSE(p.options.port);
    }
    {
        const auto p = parseArguments({"monitor", "--seconds", "5"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.seconds, 5);
    }
    // factory-reset is accepted only with --yes; without it the usage errors below say "add
    // --yes".
    EXPECT_EQ(parseArguments({"factory-reset", "--yes"}).error, "");
    {
        const auto p = parseArguments({"read", "--json", "-o", "x.xml", "--retries=5"});
        ASSERT_EQ(p.error, "");
        EXPECT_TRUE(p.options.json);
        EXPECT_EQ(p.options.retries, 5);
    }
    // --json and --retries 0 are accepted by each of the three writing commands; 0 is the bottom
    // of the 0..20 range.
    for (const char *command : {"write", "sms-clear", "factory-reset"}) {
        std::vector<std::string> args{command, "--json", "--retries", "0"};
        if (std::string(command) == "write")
            args.push_back("f.xml");
        else
            args.push_back("--yes");
        const auto p = parseArguments(args);
        EXPECT_EQ(p.error, "") << command;
        EXPECT_TRUE(p.options.json) << command;
        EXPECT_EQ(p.options.retries, 0) << command;
    }
    // retries stays unset when not given, rather than taking a number.
    EXPECT_FALSE(parseArguments({"info"}).options.retries) << "the window's rule by default";
    // --account goes with --settings-only, while --sms-only with --account is a usage error below.
    EXPECT_EQ(parseArguments({"write", "f.xml", "--settings-only", "--account", "12"}).error, "");
    EXPECT_EQ(parseArguments({"ports"}).options.command, Command::Ports);
    {
        // sms export is a two-word command, and --bom stays off unless given.
        const auto p = parseArguments({"-p", "/dev/x", "sms", "export", "-o", "table.csv"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::SmsExport);
        EXPECT_EQ(p.options.output, "table.csv");
        EXPECT_FALSE(p.options.bom);
        EXPECT_TRUE(parseArguments({"sms", "export", "--bom"}).options.bom);
    }
    {
        const auto p = parseArguments({"sms", "import", "--codepage", "BIG5", "table.csv"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::SmsImport);
        EXPECT_EQ(p.options.profileFile, "table.csv");
        EXPECT_EQ(p.options.codepage, "BIG5");
    }
    {
        const auto p = parseArguments({"diff", "unit.xml", "--sms-only"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::Diff);
        EXPECT_EQ(p.options.profileFile, "unit.xml");
        EXPECT_EQ(p.options.parts, Parts::SmsOnly);
    }
    {
        const auto p = parseArguments({"write", "unit.xml", "--verify", "--settings-only"});
        ASSERT_EQ(p.error, "");
        EXPECT_TRUE(p.options.verify);
        EXPECT_EQ(p.options.parts, Parts::SettingsOnly);
    }
    {
        const auto p = parseArguments({"show", "--show-secrets"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::Show);
        EXPECT_TRUE(p.options.showSecrets);
    }
    {
        // --journal works before the command as well as after it, as the check below shows for
        // write.
        const auto p = parseArguments({"--journal", "j.sqlite3", "journal", "--imei=8630",
                                       "--since", "2026-12-01", "--failed", "--csv"});
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::Journal);
        EXPECT_EQ(p.options.journal, "j.sqlite3");
        EXPECT_EQ(p.options.imei, "8630");
        EXPECT_EQ(p.options.since, "2026-12-01");
        EXPECT_TRUE(p.options.failedOnly);
        EXPECT_TRUE(p.options.csv);
        // --journal goes with every command, as --codepage does.
        EXPECT_EQ(
            parseArguments({"-p", "/dev/x", "write", "f.xml", "--journal", "j"}).options.journal,
            "j");
        EXPECT_TRUE(parseArguments({"journal", "--json"}).options.json);
    }
}

// --trace is accepted by every command that opens a port, and --log is unset unless given. Both
// together work with monitor only.
TEST(CidctlArguments, TraceGoesWithEveryCommandThatOpensAPortAndLogWithMonitor)
{
    const std::vector<Args> commands = {
        {"info"},          {"read"},       {"write", "f.xml"},          {"sms-clear", "--yes"},
        {"sms", "export"}, {"sms", "import", "t.csv"}, {"factory-reset", "--yes"}, {"monitor"},
    };
    for (Args args : commands) {
        args.insert(args.end(), {"--trace", "t.log"});
        const auto p = parseArguments(args);
        EXPECT_EQ(p.error, "") << args.front();
        EXPECT_EQ(p.options.trace, "t.log") << args.front();
        EXPECT_FALSE(p.options.log);
    }
    const auto p = parseArguments({"monitor", "--log=m.log", "--trace", "t.log", "--seconds", "2"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.log, "m.log");
    EXPECT_EQ(p.options.trace, "t.log");
    EXPECT_FALSE(parseArguments({"info"}).options.trace);
}

// Each -p, --port and attached -p value is appended to ports in the order given. --accounts names
// a file, and --keep-unlisted-account defaults to false.
TEST(CidctlArguments, AWriteToSeveralUnits)
{
    const struct {
        Args args;
        std::vector<std::string> ports;
        bool allPorts;
        std::optional<std::string> accounts;
        bool keepUnlisted = false;
    } cases[] = {
        {{"-p", "/dev/a", "write", "f.xml", "--port", "/dev/b", "-p/dev/c"},
         {"/dev/a", "/dev/b", "/dev/c"},
         false,
         std::nullopt},
        {{"write", "f.xml", "--all-ports"}, {}, true, std::nullopt},
        {{"--all-ports", "write", "f.xml", "--accounts=units.csv", "--settings-only"},
         {},
         true,
         "units.csv"},
        {{"-p", "/dev/a", "write", "f.xml", "--accounts", "units.csv"},
         {"/dev/a"},
         false,
         "units.csv"},
        {{"-p", "/dev/a", "write", "f.xml", "--accounts", "units.csv", "--keep-unlisted-account"},
         {"/dev/a"},
         false,
         "units.csv",
         true},
        {{"-p", "/dev/a", "-p", "/dev/b", "write", "f.xml", "--account", "1B"},
         {"/dev/a", "/dev/b"},
         false,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto p = parseArguments(c.args);
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.command, Command::Write);
        EXPECT_EQ(p.options.profileFile, "f.xml");
        EXPECT_EQ(p.options.ports, c.ports);
        EXPECT_EQ(p.options.allPorts, c.allPorts);
        EXPECT_EQ(p.options.accounts, c.accounts);
        EXPECT_EQ(p.options.keepUnlistedAccount, c.keepUnlisted);
    }
    // One -p elsewhere is as it always was.
    const auto single = parseArguments({"-p", "/dev/a", "info"});
    EXPECT_EQ(single.error, "");
    EXPECT_EQ(single.options.port, "/dev/a");
}

// cidctl.conf's settings hold where the command line names nothing; the port only after -p
// and the environment (choosePort).
TEST(CidctlArguments, TheConfigFileGivesWhatTheCommandLineLeavesOpen)
{
    const FileDefaults file{.port = "/dev/ttyUSB3",
                            .codepage = "CP1252",
                            .retries = 4,
                            .journal = "/var/log/bench.jsonl",
                            .expectModel = "NEXO"};
    // Code page and retries come straight from the file. The file's port and journal go into
    // portFromFile and journalFromFile, leaving port and journal unset, so -p and the environment
    // can still rank above the file.
    const auto plain = parseArguments({"info"}, file);
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.codepage, "CP1252");
    EXPECT_EQ(plain.options.retries, 4);
    EXPECT_EQ(plain.options.portFromFile, "/dev/ttyUSB3");
    EXPECT_FALSE(plain.options.port);
    EXPECT_EQ(plain.options.journalFromFile, "/var/log/bench.jsonl");
    EXPECT_FALSE(plain.options.journal) << "--journal is the command line's own";
    EXPECT_EQ(plain.options.expectModel, "NEXO");

    // Values given on the command line win over the file, even a retries of 0.
    const auto named = parseArguments({"info", "--codepage", "GBK", "--retries", "0"}, file);
    ASSERT_EQ(named.error, "");
    EXPECT_EQ(named.options.codepage, "GBK");
    EXPECT_EQ(named.options.retries, 0);
    // A setting is no option given: monitor takes no --retries, but a file's retries are fine.
    EXPECT_EQ(parseArguments({"monitor"}, file).error, "");
}

TEST(CidctlConfigFile, ReadsKeyValueLinesAndRefusesABadOneByFileAndLine)
{
    // The text exercises a comment, a blank line, CR LF, leading spaces and spaces around '='. The
    // value is split only at the first '=', so "NEXO = 2" is kept whole.
    const auto good = parseConfigFile(
        "# the bench by the window\n"
        "\n"
        "port = /dev/serial/by-id/usb-FTDI-if00\r\n"
        "  codepage=CP1252\n"
        "retries=3\n"
        "journal=/tmp/j.jsonl\n"
        "expect-model=NEXO = 2\n",
        "c.conf");
    ASSERT_TRUE(good.ok()) << good.error().message;
    EXPECT_EQ(good->port, "/dev/serial/by-id/usb-FTDI-if00");
    EXPECT_EQ(good->codepage, "CP1252");
    EXPECT_EQ(good->retries, 3);
    EXPECT_EQ(good->journal, "/tmp/j.jsonl");
    EXPECT_EQ(good->expectModel, "NEXO = 2");
    // An empty file parses successfully and leaves every key unset.
    EXPECT_FALSE(parseConfigFile("", "c.conf")->port);

    const struct {
        const char *text;
        const char *says;
    } bad[] = {
        {"port=/dev/ttyUSB0\nbaud=9600\n", "c.conf:2: unknown key 'baud'; the keys are port"},
        {"# x\nport /dev/ttyUSB0\n", "c.conf:2: not a key=value line"},
        {"port=\n", "c.conf:1: port has no value"},
        {"retries=21\n", "c.conf:1: retries needs a whole number from 0 to 20, not '21'"},
        {"retries=two\n", "c.conf:1: retries needs a whole number"},
        {"codepage=NO-SUCH\n", "c.conf:1: unknown code page 'NO-SUCH'"},
        {"port=/dev/a\n\nport=/dev/b\n", "c.conf:3: port is set twice"},
    };
    for (const auto &c : bad) {
        const auto parsed = parseConfigFile(c.text, "c.conf");
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_TRUE(parsed.error().message.starts_with(c.says)) << parsed.error().message;
    }
}

// XDG_CONFIG_HOME is used only when set, non-empty and absolute; otherwise HOME/.config is used.
// With neither variable the path is empty.
TEST(CidctlConfigFile, LivesUnderXdgConfigHomeElseHome)
{
    const struct {
        const char *xdg, *home;
        const char *path;
    } cases[] = {
        {"/x", "/h", "/x/cidconf/cidctl.conf"},
        {nullptr, "/h", "/h/.config/cidconf/cidctl.conf"},
        {"", "/h", "/h/.config/cidconf/cidctl.conf"},
        {"relative", "/h", "/h/.config/cidconf/cidctl.conf"},
        {nullptr, nullptr, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(configFilePath(c.xdg, c.home), c.path) << (c.xdg ? c.xdg : "-");
}

// -h and --version set their flags and clear the error, even with an unknown command or option on
// the same line.
TEST(CidctlArguments, HelpAndVersionWinOverMistakes)
{
    EXPECT_TRUE(parseArguments({"bogus", "--nope", "-h"}).options.help);
    EXPECT_EQ(parseArguments({"bogus", "--nope", "-h"}).error, "");
    EXPECT_TRUE(parseArguments({"factory-reset", "--version"}).options.version);
    EXPECT_EQ(parseArguments({"factory-reset", "--version"}).error, "");
}

TEST(CidctlArguments, UsageErrors)
{
    // Each case passes if the error contains its text, not if it equals it. -1 for --retries is
    // refused as out of range rather than read as an option, --seconds starts at 1, and "-o -" is
    // refused for read --json because stdout then carries the profile.
    const struct {
        Args args;
        const char *says;
    } cases[] = {
        {{}, "no command"},
        {{"-q"}, "no command"},
        {{"fetch"}, "unknown command 'fetch'"},
        {{"info", "--bogus"}, "unknown option '--bogus'"},
        {{"info", "extra"}, "unexpected argument 'extra'"},
        {{"info", "-p"}, "-p needs a value"},
        {{"info", "--port="}, "empty"},
        {{"info", "--quiet=yes"}, "takes no value"},
        {{"read", "--json"}, "read --json needs -o FILE"},
        {{"monitor", "--json"}, "--json is only for 'info', 'read', 'write', 'diff'"},
        {{"sms", "export", "--json"}, "--json is only for"},
        {{"info", "--retries", "21"}, "from 0 to 20, not '21'"},
        {{"info", "--retries", "-1"}, "not '-1'"},
        {{"info", "--retries"}, "--retries needs a value"},
        {{"monitor", "--retries", "3"}, "--retries is not used by 'monitor'"},
        {{"info", "-o", "x"}, "-o is only for 'read'"},
        {{"sms-clear", "--yes", "--sms-only"}, "only for 'read' and 'write'"},
        {{"read", "--sms-only", "--settings-only"}, "exclude each other"},
        {{"read", "--account", "12"}, "--account is only for 'write'"},
        {{"write", "f.xml", "--sms-only", "--account", "12"}, "--sms-only leaves out"},
        {{"info", "--yes"}, "--yes is only for 'factory-reset' and 'sms-clear'"},
        {{"factory-reset"}, "add --yes"},
        {{"sms-clear"}, "sms-clear erases the device's SMS table; add --yes"},
        {{"info", "--seconds", "3"}, "--seconds is only for 'monitor'"},
        {{"monitor", "--seconds", "0"}, "from 1, not '0'"},
        {{"monitor", "--seconds", "5s"}, "not '5s'"},
        {{"write"}, "needs the profile FILE"},
        {{"write", "a.xml", "b.xml"}, "unexpected argument 'b.xml'"},
        {{"ports", "-p", "/dev/x"}, "-p is not used by 'ports'"},
        {{"sms"}, "sms needs 'export' or 'import'"},
        {{"sms", "-q"}, "sms needs 'export' or 'import'"},
        {{"sms", "clear"}, "unknown command 'sms clear'"},
        {{"sms", "import"}, "sms import needs the CSV FILE"},
        {{"sms", "import", "a.csv", "b.csv"}, "unexpected argument 'b.csv'"},
        {{"sms", "export", "a.csv"}, "unexpected argument 'a.csv'"},
        {{"sms", "import", "a.csv", "-o", "b.csv"}, "-o is only for 'read' and 'sms export'"},
        {{"sms", "export", "--sms-only"}, "only for 'read' and 'write'"},
        {{"sms", "import", "a.csv", "--bom"}, "--bom is only for 'sms export'"},
        {{"info", "--imei", "1"}, "--imei is only for 'journal'"},
        {{"read", "--failed"}, "--failed is only for 'journal'"},
        {{"journal", "--csv", "--json"}, "--csv and --json exclude each other"},
        {{"journal", "-p", "/dev/a"}, "'journal' opens no port"},
        {{"journal", "--trace", "t.log"}, "'journal' opens no port"},
        {{"journal", "--since"}, "--since needs a value"},
        {{"info", "--journal", ""}, "--journal needs a value, not an empty text"},
        {{"journal", "extra"}, "unexpected argument 'extra'"},
        {{"read", "--bom"}, "--bom is only for 'sms export'"},
        {{"sms", "export", "--bom=yes"}, "takes no value"},
        {{"-p", "/dev/a", "-p", "/dev/b", "show"},
         "several -p are only for 'write', 'info', 'read', 'diff' and 'sms import'"},
        {{"-p", "/dev/a", "-p", "/dev/b", "sms", "export"},
         "several -p are only for 'write', 'info', 'read', 'diff' and 'sms import'"},
        {{"--all-ports", "monitor"},
         "--all-ports is only for 'write', 'info', 'read', 'diff' and 'sms import'"},
        {{"--all-ports", "-p", "/dev/a", "write", "f.xml"}, "--all-ports and -p exclude"},
        {{"--all-ports=yes", "write", "f.xml"}, "takes no value"},
        {{"read", "--accounts", "a.csv"}, "--accounts is only for 'write'"},
        {{"write", "f.xml", "--accounts", ""}, "--accounts needs a file name"},
        {{"write", "f.xml", "--keep-unlisted-account"},
         "--keep-unlisted-account is only for --accounts"},
        {{"read", "--expect-model", "X"},
         "--expect-model and --expect-version are only for 'write'"},
        {{"read", "--dry-run"}, "--dry-run is only for 'write'"},
        {{"write", "f.xml", "--dry-run", "--verify"},
         "--dry-run and --verify exclude each other: a dry run writes nothing to verify"},
        {{"--all-ports", "write", "f.xml", "--dry-run"}, "--dry-run is for a write to one unit"},
        {{"--all-ports", "diff", "-"},
         "stdin ('-') cannot be read by several units at once; name a file"},
        {{"-p", "/dev/a", "-p", "/dev/b", "sms", "import", "-"},
         "stdin ('-') cannot be read by several units at once; name a file"},
        {{"write", "f.xml", "--expect-version", ""}, "--expect-version needs a value"},
        {{"write", "f.xml", "--accounts"}, "--accounts needs a value"},
        {{"write", "f.xml", "--all-ports", "--account", "12", "--accounts", "a.csv"},
         "--account and --accounts exclude each other"},
        {{"write", "f.xml", "--all-ports", "--sms-only", "--accounts", "a.csv"},
         "--accounts needs the settings"},
        {{"-p", "/dev/a", "-p", "/dev/b", "-p", "/dev/a", "write", "f.xml"},
         "port /dev/a is named twice"},
        {{"show", "--settings-only"}, "only for 'read' and 'write' (and 'diff')"},
        {{"diff"}, "diff needs the profile FILE"},
        {{"diff", "a.xml", "b.xml"}, "unexpected argument 'b.xml'"},
        {{"read", "--verify"}, "--verify is only for 'write'"},
        {{"write", "a.xml", "--verify=yes"}, "takes no value"},
        {{"info", "--show-secrets"}, "--show-secrets is only for 'show'"},
        {{"show", "a.xml"}, "unexpected argument 'a.xml'"},
        {{"read", "--log", "l.txt"}, "--log is only for 'monitor'"},
        {{"monitor", "--log"}, "--log needs a value"},
        {{"monitor", "--log="}, "--log needs a file name"},
        {{"read", "--trace="}, "--trace needs a file name"},
        {{"ports", "--trace", "t.log"}, "--trace is not used by 'ports'"},
        // With -o - stdout carries the profile: no room for the report.
        {{"read", "--json", "-o", "-"}, "read --json needs -o FILE"},
        {{"write", "-", "--all-ports", "--accounts", "-"}, "cannot both come from stdin"},
    };
    // joined rebuilds the command line so a failure message shows what was parsed.
    for (const auto &c : cases) {
        std::string joined;
        for (const auto &a : c.args)
            joined += " " + a;
        const auto p = parseArguments(c.args);
        EXPECT_NE(p.error.find(c.says), std::string::npos)
            << "cidctl" << joined << " said: " << p.error;
    }
}

}  // namespace
}  // namespace cid::cli
