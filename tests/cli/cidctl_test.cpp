// cidctl end to end: the real cidctl program against the real cidsim program over a pty, both
// as processes, plus a scripted device where the request times are the point. Every wait is
// bounded; a program that does not end in time fails the test instead of holding it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>

#include "devices.h"
#include "journal/journal.h"
#include "link/portlist.h"
#include "profile/profile.h"
#include "profile/smscsv.h"
#include "protocol/codecs.h"
#include "protocol/describe.h"
#include "protocol/headlessforms.h"
#include "sim/devicemodel.h"
#include "support/expected.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/secrets.h"
#include "support/simprocess.h"
#include "support/simstate.h"
#include "support/tracereader.h"

namespace cid {
namespace {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::optional<std::string>>;

// The exit statuses cidctl promises.
constexpr int kDone = 0, kFailed = 1, kUsage = 2, kNotOpened = 3, kNoResponse = 4, kRefused = 5,
              kDifferent = 6;

std::string tempPath(const std::string &name)
{
    return cid::test::tempPath("cidctl_e2e_", name);
}

std::string writeTemp(const std::string &name, BytesView content)
{
    return cid::test::writeTempFile(tempPath(name), content);
}

Bytes readAll(const std::string &path)
{
    return profile::readFile(path).valueOr(Bytes());
}

// cidctl with the given arguments; the port never comes from the test's own environment.
test::Finished cidctl(std::vector<std::string> args, Env env = {},
                      std::chrono::milliseconds timeout = 120s)
{
    args.insert(args.begin(), CIDCTL_PATH);
    env.try_emplace("CIDCTL_PORT", std::nullopt);
    env.try_emplace("CIDCONF_PORTS", std::nullopt);
    // Nor does anything else: the user's own cidctl.conf stays out of it.
    env.try_emplace("XDG_CONFIG_HOME", tempPath("no-config"));
    test::Process process(std::move(args), env);
    return process.wait(timeout);
}

using test::SimProcess;

// The simulator's memory file, with the settings record and SMS entries as given.
std::string stateFile(BytesView record, const test::SimEntries &entries)
{
    return writeTemp("state", test::simState(record, entries));
}

sim::DeviceModel stateOf(const std::string &path)
{
    sim::DeviceModel model;
    EXPECT_TRUE(model.deserialize(readAll(path))) << path;
    return model;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(CidctlProgram, InfoShowsTheDevicesIdentityAsTextAndJson)
{
    SimProcess sim({"--model", "NEXO-TEST", "--imei", "123456789012345"});
    ASSERT_TRUE(sim.ok());

    const test::Finished text = cidctl({"-p", sim.port(), "info"});
    EXPECT_EQ(text.status, kDone) << text.err;
    EXPECT_EQ(text.out, "model: NEXO-TEST\nversion: V1.2-20190315\nimei: 123456789012345\n");
    EXPECT_EQ(text.err, "Version read\n");

    // The port may also come from the environment.
    const test::Finished json = cidctl({"info", "--json"}, {{"CIDCTL_PORT", sim.port()}});
    EXPECT_EQ(json.status, kDone) << json.err;
    ASSERT_TRUE(json.out.ends_with("}\n")) << json.out;
    const QJsonObject report =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(report["model"].toString(), "NEXO-TEST") << json.out;
    EXPECT_EQ(report["version"].toString(), "V1.2-20190315");
    EXPECT_EQ(report["imei"].toString(), "123456789012345");
    EXPECT_EQ(report["port"].toString().toStdString(), sim.port());
    EXPECT_EQ(report["result"].toString(), "completed");
    EXPECT_EQ(sim.stop(), 0);
}

TEST(CidctlProgram, TheEnginesMessagesComeInTheLocalesLanguageAndItsOwnInEnglish)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.ok());
    struct Case {
        const char *locale;
        const char *settingLanguage;  // in the window's settings file; nullptr: none
        const char *versionRead;
    };
    // Never the source texts, some of which are Chinese; the window's setting is the window's.
    const std::vector<Case> cases = {
        {"C.UTF-8", nullptr, "Version read"},     {"C", nullptr, "Version read"},
        {"POSIX", nullptr, "Version read"},       {"zh_CN.UTF-8", nullptr, "读取版本信息完成"},
        {"en_US.UTF-8", nullptr, "Version read"}, {"de_DE.UTF-8", nullptr, "Version read"},
        {"en_US.UTF-8", "zh_CN", "Version read"}, {"C.UTF-8", "C", "Version read"},
    };
    const test::ScratchFolder config;
    ASSERT_TRUE(config.ok());
    std::filesystem::create_directories(config.path() / "cidconf");
    const std::string file = config.pathOf("cidconf/cidconf.conf");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + (c.settingLanguage ? c.settingLanguage : "-"));
        std::remove(file.c_str());
        if (c.settingLanguage)
            test::writeTempFile(file,
                                std::string("[General]\nlanguage=") + c.settingLanguage + "\n");
        const Env env = {{"LC_ALL", c.locale}, {"XDG_CONFIG_HOME", config.path().string()}};
        const test::Finished info = cidctl({"-p", sim.port(), "info"}, env);
        EXPECT_EQ(info.status, kDone) << info.err;
        EXPECT_EQ(info.err, std::string(c.versionRead) + "\n");
        // cidctl's own words stay English.
        const test::Finished missing = cidctl({"-p", "/dev/cidconf-no-such-port", "info"}, env);
        EXPECT_EQ(missing.status, kNotOpened);
        EXPECT_NE(missing.err.find("cidctl: cannot open /dev/cidconf-no-such-port"),
                  std::string::npos)
            << missing.err;
    }
    EXPECT_EQ(sim.stop(), 0);
}

// A profile exactly as the device gives it back: every text fills its field, the new SIM PIN is
// what a first write leaves (six 0xFF bytes of padding, which read back as an empty box), and
// empty SMS entries read as blanks.
Bytes deviceShapedProfile()
{
    HeadlessForms f;
    const auto fill = [&](SettingsBox box, std::string text, std::size_t width) {
        while (text.size() < width)
            text += static_cast<char>('a' + text.size() % 26);
        f.setText(box, text.substr(0, width));
    };
    fill(SettingsBox::edt_passcode, "1357", 4);
    fill(SettingsBox::edt_oldpin, "246800", 6);
    f.setText(SettingsBox::edt_newpin, "");
    fill(SettingsBox::edt_gip1, "cms1.example.com", 32);
    f.setText(SettingsBox::edt_port1, "8080");
    fill(SettingsBox::edt_gip2, "10.0.0.2", 32);
    f.setText(SettingsBox::edt_port2, "65535");
    fill(SettingsBox::edt_g_apn, "cmnet", 16);
    fill(SettingsBox::edt_g_usr, "user", 16);
    fill(SettingsBox::edt_g_pwd, "\xC4\xE3\xBA\xC3pw", 16);  // 你好 in GBK
    for (SettingsBox box :
         {SettingsBox::edt_alrno1, SettingsBox::edt_alrno2, SettingsBox::edt_alrno3,
          SettingsBox::edt_alrno4, SettingsBox::edt_alrno5})
        f.setText(box, ("+86138" + std::to_string(static_cast<int>(box)) + "0123456789012345")
                           .substr(0, 22));
    fill(SettingsBox::edt_rname1, "Arm/Disarm &<one>'\" ", 60);
    fill(SettingsBox::edt_rname2, "\xC7\xB0\xC3\xC5 gate", 60);  // 前门 in GBK
    for (auto [number, column] : {std::pair{1, 1}, {1, 3}, {2, 8}, {4, 2}, {4, 7}, {5, 5}})
        f.setTick(number, column, true);
    for (int column = 1; column <= 8; ++column)
        f.setTick(3, column, true);
    f.setProtocolIndex(1);

    const std::map<int, std::tuple<Bytes, Bytes, Bytes>> entries = {
        {0, {"12", "345", "Front door"}},
        {30, {"0B", "00C", "Back & <gate> \"x\" 'y'"}},
        {63, {"99", "999", "\xC7\xB0\xC3\xC5" + std::string(55, 'z')}},  // 59 bytes
    };
    for (int entry = 0; entry < 64; ++entry) {
        const AreaPosition at = areaPosition(entry);
        const auto it = entries.find(entry);
        f.setCell(at.column, at.row, it == entries.end() ? "  " : std::get<0>(it->second));
        f.setCell(at.column + 1, at.row, it == entries.end() ? "   " : std::get<1>(it->second));
        f.setCell(at.column + 2, at.row, it == entries.end() ? "" : std::get<2>(it->second));
    }
    return profile::saveProfile(f, f);
}

TEST(CidctlProgram, AProfileWrittenAndReadBackIsTheSameToTheByte)
{
    const std::string state = tempPath("state");
    std::remove(state.c_str());
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());
    const Bytes profile = deviceShapedProfile();
    const std::string file = writeTemp("in.xml", profile);

    const test::Finished written = cidctl({"-p", sim.port(), "write", file, "--account", "1bc"});
    ASSERT_EQ(written.status, kDone) << written.err;
    const auto said = linesOf(written.err);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "SMS table written");
    EXPECT_NE(written.err.find("sms write 64/64\n"), std::string::npos);

    const test::Finished read = cidctl({"-q", "-p", sim.port(), "read"});
    ASSERT_EQ(read.status, kDone) << read.err;
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.out, profile);

    ASSERT_EQ(sim.stop(), 0);
    const Bytes record = stateOf(state).record();
    ASSERT_EQ(record.size(), sim::kRecordSize);
    EXPECT_EQ(record.substr(374, 2), "\xBC\x01") << "--account 1bc, as 01BC";
}

// The device-shaped profile with every SMS entry distinct, so an answer stored for the wrong
// entry shows; `mark` tells two such tables apart.
Bytes distinctTableProfile(const std::string &mark)
{
    HeadlessForms f;
    EXPECT_TRUE(test::succeeded(profile::loadProfile(deviceShapedProfile(), f, f)));
    for (int entry = 0; entry < 64; ++entry) {
        const AreaPosition at = areaPosition(entry);
        const std::string n = std::to_string(entry);
        f.setCell(at.column, at.row, std::to_string(entry % 9 + 1));
        f.setCell(at.column + 1, at.row, n);
        f.setCell(at.column + 2, at.row, mark + " zone " + n);
    }
    f.setText(SettingsBox::edt_g_apn, mark + "apn");
    return profile::saveProfile(f, f);
}

struct UnitState {
    Bytes record;
    std::vector<sim::SmsEntry> entries;
    bool operator==(const UnitState &) const = default;
};

std::string hexOf(const Bytes &bytes)
{
    std::string out;
    char two[3];
    for (char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
        out += two;
    }
    return out;
}

// A unit's whole state, readable in a failing run's output.
std::ostream &operator<<(std::ostream &out, const UnitState &state)
{
    out << "record " << hexOf(state.record) << "\n";
    for (std::size_t n = 0; n < state.entries.size(); ++n) {
        const sim::SmsEntry &e = state.entries[n];
        out << n << ": " << hexOf(e.partition) << "/" << hexOf(e.zone) << "/" << e.message << "\n";
    }
    return out;
}

UnitState unitStateOf(const std::string &path)
{
    const sim::DeviceModel model = stateOf(path);
    UnitState state{model.record(), {}};
    for (int n = 0; n < 64; ++n)
        state.entries.push_back(model.entry(n));
    return state;
}

TEST(CidctlProgram, AMisbehavingUnitGivesItsOwnDataOrANonZeroExitNeverOtherBytes)
{
    // The unit starts with one table and is read, then written another.
    const std::string start = tempPath("misbehaving-start");
    std::remove(start.c_str());
    const std::string first = writeTemp("misbehaving-first.xml", distinctTableProfile("old"));
    const std::string second = writeTemp("misbehaving-second.xml", distinctTableProfile("new"));
    {
        SimProcess sim({"--state", start});
        ASSERT_TRUE(sim.ok());
        const test::Finished written = cidctl({"-q", "-p", sim.port(), "write", first});
        ASSERT_EQ(written.status, kDone) << written.err;
        ASSERT_EQ(sim.stop(), 0);
    }
    const UnitState before = unitStateOf(start);
    const auto copyOf = [&](const std::string &name) { return writeTemp(name, readAll(start)); };
    // The first unit is a sound one: what it gives is what every run must give when it
    // succeeds.
    const std::vector<std::vector<std::string>> modes = {
        {},
        {"--chatter", "500"},
        {"--chatter-in-replies"},
        {"--chatter-before-replies"},
        {"--chatter-after-replies"},
        {"--split", "150"},
        {"--split", "150", "--bursts", "3"},
        {"--latency", "520"},
        {"--latency", "990"},
        {"--loopback"},
        {"--answer-version"},
        {"--repeat", "300"},
        {"--split", "600"},
        {"--split", "600", "--fast"},
        {"--noise-before"},
        {"--garbage"},
        {"--stale"},
        {"--stale", "--ignore-every", "5"},
        {"--short-version", "2"},
        {"--chatter-in-replies", "--fast"},
    };
    // All units at once: each run is mostly waiting for its unit.
    struct Unit {
        std::string name;
        std::string state;
        std::string out;
        std::unique_ptr<SimProcess> sim;
        bool fast = false;  // cidctl takes whole answers at once
    };
    std::vector<Unit> units;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        Unit u;
        for (const std::string &arg : modes[i])
            u.name += (u.name.empty() ? "" : " ") + arg;
        u.state = copyOf("misbehaving-" + std::to_string(i));
        u.out = tempPath("misbehaving-read-" + std::to_string(i) + ".xml");
        std::remove(u.out.c_str());
        std::vector<std::string> args;
        for (const std::string &arg : modes[i]) {
            if (arg == "--fast")
                u.fast = true;
            else
                args.push_back(arg);
        }
        args.insert(args.end(), {"--state", u.state});
        u.sim = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(u.sim->ok()) << u.name;
        units.push_back(std::move(u));
    }
    const auto runAll = [&](const std::function<std::vector<std::string>(const Unit &)> &args) {
        std::vector<std::unique_ptr<test::Process>> runs;
        for (const Unit &u : units) {
            std::vector<std::string> argv = args(u);
            argv.insert(argv.begin(), {CIDCTL_PATH, "-q", "-p", u.sim->port()});
            if (u.fast)
                argv.push_back("--fast");
            runs.push_back(std::make_unique<test::Process>(
                argv, Env{{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", std::nullopt}}));
        }
        std::vector<test::Finished> finished;
        for (auto &run : runs)
            finished.push_back(run->wait(180s));
        return finished;
    };

    const std::vector<test::Finished> reads = runAll([](const Unit &u) {
        return std::vector<std::string>{"read", "-o", u.out};
    });
    const std::vector<test::Finished> writes = runAll([&](const Unit &) {
        return std::vector<std::string>{"write", second};
    });
    ASSERT_EQ(reads[0].status, kDone) << reads[0].err;
    ASSERT_EQ(writes[0].status, kDone) << writes[0].err;
    const Bytes soundRead = readAll(units[0].out);
    ASSERT_EQ(units[0].sim->stop(), 0);
    const UnitState soundWritten = unitStateOf(units[0].state);
    ASSERT_NE(before, soundWritten);
    for (std::size_t i = 1; i < units.size(); ++i) {
        SCOPED_TRACE(units[i].name);
        const test::Finished &read = reads[i];
        ASSERT_NE(read.status, -1) << "did not end";
        if (read.status == kDone) {
            EXPECT_EQ(readAll(units[i].out), soundRead);
        } else {
            EXPECT_TRUE(read.status == kNoResponse || read.status == kFailed) << read.err;
            EXPECT_TRUE(read.err.find("no response from the device") != std::string::npos ||
                        read.err.find("which cannot be its answer") != std::string::npos)
                << read.err;
            EXPECT_FALSE(std::filesystem::exists(units[i].out)) << "no half profile";
        }

        const test::Finished &write = writes[i];
        ASSERT_NE(write.status, -1) << "did not end";
        ASSERT_EQ(units[i].sim->stop(), 0);
        const UnitState after = unitStateOf(units[i].state);
        if (write.status == kDone) {
            EXPECT_EQ(after, soundWritten) << write.err;
        } else {
            EXPECT_TRUE(write.status == kNoResponse || write.status == kFailed) << write.err;
            // The settings record is the old or the new one, each entry the old or the new one.
            EXPECT_TRUE(after.record == before.record || after.record == soundWritten.record);
            for (std::size_t n = 0; n < 64; ++n) {
                EXPECT_TRUE(after.entries[n] == before.entries[n] ||
                            after.entries[n] == soundWritten.entries[n])
                    << "entry " << n << " holds " << UnitState{{}, {after.entries[n]}} << "was "
                    << UnitState{{}, {before.entries[n]}} << "written "
                    << UnitState{{}, {soundWritten.entries[n]}} << write.err;
            }
        }
    }
    // The ones a careful engine reads whole, and the ones it cannot.
    for (std::size_t i = 1; i < units.size(); ++i) {
        const std::string &name = units[i].name;
        // "OK" and its line end 150 ms apart: the acknowledgement is taken before its line end
        // comes, which is no answer nobody asked for.
        const bool whole = name.starts_with("--chatter") || name.starts_with("--split") ||
                           name == "--stale";
        if (whole) {
            EXPECT_EQ(reads[i].status, kDone) << name << ": " << reads[i].err;
            EXPECT_EQ(writes[i].status, kDone) << name << ": " << writes[i].err;
        }
        // Late past the reply wait: the resends run out. When the last command saw the late
        // answers (rather than silence after them) it says so.
        if (name.starts_with("--latency")) {
            EXPECT_NE(reads[i].status, kDone) << name;
            if (reads[i].status == kFailed) {
                EXPECT_NE(reads[i].err.find("later than the 500 ms wait"), std::string::npos)
                    << reads[i].err;
            }
        }
        // Noise in front of every answer, noise for answers, a version reply cut short: nothing
        // of it is taken, and the run says what came.
        if (name == "--noise-before" || name == "--garbage" || name == "--short-version 2") {
            EXPECT_EQ(reads[i].status, kFailed) << name << ": " << reads[i].err;
            EXPECT_NE(reads[i].err.find("which cannot be its answer"), std::string::npos)
                << name << ": " << reads[i].err;
            EXPECT_EQ(writes[i].status, kFailed) << name << ": " << writes[i].err;
        }
        if (name == "--loopback") {
            EXPECT_EQ(reads[i].status, kNoResponse);
            EXPECT_NE(reads[i].err.find("loopback plug"), std::string::npos) << reads[i].err;
        }
        // Every acknowledgement twice: whichever copies the write took, more kept coming after
        // it ended, so it is never called done.
        if (name == "--repeat 300") {
            EXPECT_EQ(writes[i].status, kFailed) << writes[i].err;
            if (writes[i].status == kFailed &&
                writes[i].err.find("no response") == std::string::npos) {
                EXPECT_NE(writes[i].err.find("answers kept coming after the"), std::string::npos)
                    << writes[i].err;
            }
        }
    }
}

TEST(CidctlProgram, OutputThatCannotBeWrittenEndsTheRunWithExit1)
{
    SimProcess sim({"--chatter", "100"});
    ASSERT_TRUE(sim.ok());
    const std::string cidctl = std::string(CIDCTL_PATH) + " -q -p " + sim.port();
    struct Case {
        const char *name;
        std::string shell;  // run by bash -o pipefail: the status is cidctl's
    };
    const std::vector<Case> cases = {
        {"monitor into a reader that stops after two lines", cidctl + " monitor | head -2"},
        {"monitor into a full disk", cidctl + " monitor --seconds 30 > /dev/full"},
        {"a read into a full disk", cidctl + " read > /dev/full"},
        {"the port list into a full disk", std::string(CIDCTL_PATH) + " ports > /dev/full"},
        {"the help into a full disk", std::string(CIDCTL_PATH) + " --help > /dev/full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::Process run({"/bin/bash", "-o", "pipefail", "-c", c.shell},
                          Env{{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", sim.port()}});
        const test::Finished done = run.wait(20s);
        ASSERT_NE(done.status, -1) << "did not end";
        EXPECT_EQ(done.status, kFailed) << done.err;
        EXPECT_NE(done.err.find("cidctl: cannot write the output"), std::string::npos) << done.err;
    }
}

TEST(CidctlProgram, SmsClearEmptiesTheDevicesTable)
{
    const std::string state = stateFile(sim::DeviceModel::factoryRecord(),
                                        {{0, "12", "345", "a"}, {63, "01", "002", "b"}});
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());

    const test::Finished cleared = cidctl({"-p", sim.port(), "sms-clear", "--yes"});
    EXPECT_EQ(cleared.status, kDone) << cleared.err;
    const auto said = linesOf(cleared.err);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "SMS table written");
    EXPECT_NE(cleared.err.find("sms clear 64/64\n"), std::string::npos);

    ASSERT_EQ(sim.stop(), 0);
    const sim::DeviceModel model = stateOf(state);
    for (int entry = 0; entry < sim::kEntryCount; ++entry)
        EXPECT_TRUE(model.entry(entry).isBlank()) << "entry " << entry;
}

// GBK: 前门 (front door), 后窗 (back window).
const test::SimEntries kCsvEntries = {
    {0, "01", "002", "\xC7\xB0\xC3\xC5, \"main\""},
    {25, "0B", "00F", "\xBA\xF3\xB4\xB0 2"},
    {63, "12", "345", "last"},
};

// A unit that holds a text with a debug line's shape (written by another tool) is read with a
// warning that names the entry.
TEST(CidctlProgram, AnSmsTextThatReadsAsADebugLineIsNamedOnExport)
{
    const std::string state = writeTemp(
        "debuglook", test::simState(sim::DeviceModel::factoryRecord(),
                                    {{7, "01", "004", "SendGprs=2:okay"}, {8, "01", "005", "Hall"}}));
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());
    const test::Finished exported = cidctl({"-p", sim.port(), "sms", "export"});
    EXPECT_EQ(exported.status, kDone) << exported.err;
    EXPECT_NE(exported.out.find("\r\n08,01,005,Hall\r\n"), std::string::npos) << exported.out;
    EXPECT_NE(exported.err.find("cidctl: warning: a GPRS debug line came inside the text of SMS "
                                "entry 07."),
              std::string::npos)
        << exported.err;
    ASSERT_EQ(sim.stop(), 0);
}

TEST(CidctlProgram, AnSmsTableExportedAsCsvAndImportedIntoAnotherUnitIsTheSame)
{
    const std::string source =
        writeTemp("csv-source", test::simState(sim::DeviceModel::factoryRecord(), kCsvEntries));
    // The target holds an entry the file leaves out: the import writes it empty.
    const std::string target = writeTemp(
        "csv-target", test::simState(sim::DeviceModel::factoryRecord(), {{5, "11", "111", "old"}}));
    const std::string csv = tempPath("table.csv");
    std::remove(csv.c_str());

    SimProcess from({"--state", source});
    ASSERT_TRUE(from.ok());
    const test::Finished exported = cidctl({"-q", "-p", from.port(), "sms", "export", "-o", csv});
    ASSERT_EQ(exported.status, kDone) << exported.err;
    const Bytes file = readAll(csv);
    EXPECT_EQ(file.rfind("entry,partition,zone,text\r\n00,01,002,\"前门, \"\"main\"\"\"\r\n", 0),
              0u)
        << file;
    EXPECT_NE(file.find("\r\n05,,,\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n25,0B,00F,后窗 2\r\n"), std::string::npos) << file;
    const test::Finished toStdout = cidctl({"-q", "-p", from.port(), "sms", "export"});
    EXPECT_EQ(toStdout.status, kDone) << toStdout.err;
    EXPECT_EQ(toStdout.out, file);
    // For Excel, the same file after UTF-8's byte order mark.
    const test::Finished marked = cidctl({"-q", "-p", from.port(), "sms", "export", "--bom"});
    EXPECT_EQ(marked.status, kDone) << marked.err;
    EXPECT_EQ(marked.out, "\xEF\xBB\xBF" + file);
    ASSERT_EQ(from.stop(), 0);

    SimProcess to({"--state", target});
    ASSERT_TRUE(to.ok());
    const test::Finished imported = cidctl({"-p", to.port(), "sms", "import", csv});
    ASSERT_EQ(imported.status, kDone) << imported.err;
    const auto said = linesOf(imported.err);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "cidctl: " + csv + " read as UTF-8, comma-separated");
    EXPECT_EQ(said.back(), "SMS table written");
    ASSERT_EQ(to.stop(), 0);

    const sim::DeviceModel want = stateOf(source);
    const sim::DeviceModel got = stateOf(target);
    for (int entry = 0; entry < sim::kEntryCount; ++entry)
        EXPECT_EQ(got.entry(entry), want.entry(entry)) << "entry " << entry;
    EXPECT_EQ(got.entry(0).message, "\xC7\xB0\xC3\xC5, \"main\"");
}

// The file Excel saves as "CSV" on a Chinese Windows set to use semicolons: GBK, no byte order
// mark, semicolons, CR LF, a text with a semicolon quoted. It goes to the unit as the same
// table, and cidctl says how it read the file.
TEST(CidctlProgram, AnSmsTableSavedByExcelInGbkWithSemicolonsIsImported)
{
    const std::string state = writeTemp(
        "gbk-target", test::simState(sim::DeviceModel::factoryRecord(), {{5, "11", "111", "old"}}));
    const std::string csv = writeTemp("excel-gbk.csv",
                                      "Entry;Partition;Zone;Text\r\n"
                                      "00;01;002;\"\xC7\xB0\xC3\xC5; \"\"main\"\"\"\r\n"
                                      "25;0B;00F;\xBA\xF3\xB4\xB0 2\r\n"
                                      "63;12;345;last\r\n");
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());
    const test::Finished imported = cidctl({"-p", sim.port(), "sms", "import", csv});
    ASSERT_EQ(imported.status, kDone) << imported.err;
    const auto said = linesOf(imported.err);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "cidctl: " + csv + " read as GBK, semicolon-separated");
    ASSERT_EQ(sim.stop(), 0);

    const sim::DeviceModel got = stateOf(state);
    EXPECT_EQ(got.entry(0).message, "\xC7\xB0\xC3\xC5; \"main\"");
    EXPECT_EQ(got.entry(25).message, "\xBA\xF3\xB4\xB0 2");
    EXPECT_EQ(got.entry(63).message, "last");
    EXPECT_TRUE(got.entry(5).isBlank()) << "an entry the file leaves out is written empty";
}

TEST(CidctlProgram, ARefusedCsvLineGivesFiveAndSendsNothing)
{
    const std::string state =
        writeTemp("csv-refused", test::simState(sim::DeviceModel::factoryRecord(), kCsvEntries));
    const Bytes before = readAll(state);
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());

    const struct {
        std::string file;
        std::string says;
    } cases[] = {
        {writeTemp("unencodable.csv",
                   "entry,partition,zone,text\r\n1,1,2,ok\r\n2,1,2,\xC5\x82\r\n"),
         "unencodable.csv refused: line 3: entry 02 text holds 'ł' (U+0142), which code page "
         "GBK cannot hold; nothing was sent"},
        {writeTemp("split.csv", "entry,partition,zone,text\n7,1,2,\"hi\n#REFA\"\n"),
         "split.csv refused: line 2: entry 07 text holds a control character"},
        {std::filesystem::temp_directory_path().string(), "is a folder, not a regular file"},
    };
    for (const auto &c : cases) {
        const test::Finished run = cidctl({"-p", sim.port(), "sms", "import", c.file});
        EXPECT_EQ(run.status, kRefused) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("SMS table written"), std::string::npos) << run.err;
    }
    ASSERT_EQ(sim.stop(), 0);
    EXPECT_EQ(readAll(state), before) << "the unit was left as it was";
}

// The largest files an import may be given, made of what costs a reader memory per line: the
// whole program, run in an address space of 400 MB, refuses each by name and is never killed.
TEST(CidctlProgram, AnSmsImportOfAPathologicalFileIsRefusedWithinBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves its memory its own way; the limit measures nothing";
#endif
    const std::string prlimit = "/usr/bin/prlimit";
    if (::access(prlimit.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << prlimit;
    const std::size_t most = 16u << 20;
    const std::string header = "entry,partition,zone,text\r\n";
    const auto filled = [&](const std::string &head, const std::string &unit,
                            const std::string &tail) {
        std::string text = head;
        while (text.size() + unit.size() + tail.size() <= most)
            text += unit;
        return text + tail;
    };
    std::string rows = header;
    for (int i = 0; i <= 10000; ++i)
        rows += "1,01,001,x\r\n";
    const struct {
        const char *name;
        std::string content;
        const char *says;
    } cases[] = {
        {"line-ends.csv", filled("", "\r\n", ""), "no header row"},
        {"blank-rows.csv", filled(header, ",,,\r\n", "64,01,001,late\r\n"),
         "entry '64' is not an entry number"},
        {"many-rows.csv", rows, "more rows than the 10000 a file may hold"},
    };
    SimProcess sim({"--latency", "0", "--rate", "0"});
    ASSERT_TRUE(sim.ok());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = writeTemp(c.name, c.content);
        test::Process run({prlimit, "--as=400000000", CIDCTL_PATH, "-p", sim.port(), "sms",
                           "import", file},
                          Env{{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", std::nullopt}});
        const test::Finished ended = run.wait(120s);
        EXPECT_EQ(ended.status, kRefused) << ended.err;
        EXPECT_NE(ended.err.find(c.says), std::string::npos) << ended.err;
        std::remove(file.c_str());
    }
    EXPECT_EQ(sim.stop(), 0);
}

TEST(CidctlProgram, FactoryResetRestoresTheFactorySettings)
{
    Bytes record = sim::DeviceModel::factoryRecord();
    record.replace(84, 5, "cmnet");
    const std::string state = stateFile(record, {{5, "12", "345", "a"}});
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());

    const test::Finished reset = cidctl({"-p", sim.port(), "factory-reset", "--yes"});
    EXPECT_EQ(reset.status, kDone) << reset.err;
    EXPECT_EQ(reset.err, "Version read\nFactory defaults restored\n");

    ASSERT_EQ(sim.stop(), 0);
    const sim::DeviceModel model = stateOf(state);
    EXPECT_EQ(model.record(), sim::DeviceModel::factoryRecord());
    EXPECT_TRUE(model.entry(5).isBlank());
}

TEST(CidctlProgram, ASilentSimulatorGivesNoResponseWithinTwoSeconds)
{
    SimProcess sim({"--silent"});
    ASSERT_TRUE(sim.ok());
    const test::Finished info = cidctl({"-p", sim.port(), "info"}, {}, 30s);
    EXPECT_EQ(info.status, kNoResponse) << info.err;
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(linesOf(info.err).front(), "No response");
    // Three sends at 0, 500 and 1000 ms; the answer is given up at 1500 ms.
    EXPECT_GE(info.elapsed, 1450ms);
    EXPECT_LT(info.elapsed, 2000ms);
}

// A loopback plug sends every request straight back: cidctl names it as the window does, in
// English, and a script hears "no response" (the unit itself was never heard).
TEST(CidctlProgram, AnEchoingLineIsNamedInTheWindowsWordsInEnglish)
{
    SimProcess sim({"--loopback"});
    ASSERT_TRUE(sim.ok());
    const test::Finished info = cidctl({"-p", sim.port(), "info"}, {}, 30s);
    EXPECT_EQ(info.status, kNoResponse) << info.err;
    Outcome echo;
    echo.result = Result::NoResponse;
    echo.unanswered = Unanswered::Echo;
    const std::string diagnosis = describe(echo, Words::english()).diagnosis;
    EXPECT_NE(diagnosis.find("loopback plug"), std::string::npos);
    EXPECT_EQ(linesOf(info.err).back(), "cidctl: no response from the device on " + sim.port() +
                                            " (version read): " + diagnosis);
}

TEST(CidctlProgram, ASilentDeviceIsAskedThreeTimesHalfASecondApart)
{
    test::ScriptedDevice device([](const Bytes &) { return Bytes(); });
    ASSERT_TRUE(device.ok());
    const test::Finished info = cidctl({"-p", device.port(), "info"}, {}, 30s);
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(info.status, kNoResponse) << info.err;

    const auto requests = device.requests();
    ASSERT_EQ(requests.size(), 3u);
    const auto ms = [](auto d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].text, "#RMAC");
        if (i > 0) {
            EXPECT_NEAR(ms(requests[i].at - requests[i - 1].at), 500, 150) << "send " << i;
        }
    }
    // The last wait is a full 500 ms too, then the program ends at once.
    EXPECT_NEAR(ms(ended - requests[0].at), 1500, 300);
}

TEST(CidctlProgram, AHangUpDuringATransferEndsTheRunInsteadOfHangingIt)
{
    SimProcess sim({"--hangup-after", "10"});
    ASSERT_TRUE(sim.ok());
    const test::Finished read = cidctl({"-p", sim.port(), "read", "--sms-only"}, {}, 60s);
    ASSERT_NE(read.status, -1) << "cidctl did not end";
    EXPECT_EQ(read.status, kNoResponse) << read.err;
    EXPECT_NE(read.err.find("cidctl: the line hung up"), std::string::npos) << read.err;
    EXPECT_NE(read.err.find("No response"), std::string::npos) << read.err;
    EXPECT_EQ(read.out, "") << "no half profile";
}

TEST(CidctlProgram, APortThatCannotBeOpenedGivesThreeAndTheReason)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.ok());
    test::PortHolder holder(sim.port());
    ASSERT_TRUE(holder.holds());
    const std::string plainFile = writeTemp("plain", "not a tty");

    // The port in use is held by the simulator (its own end of the line) and by this test;
    // cidctl names both from /proc, in pid order.
    const std::string holders = "(pid " + std::to_string(::getpid()) + ")";
    const struct {
        std::string port;
        std::string reason;
        std::string advice;  // the next line starts with it
        std::vector<std::string> naming;
    } cases[] = {
        {"/dev/cidctl-no-such-port",
         "Error opening serial port: No such file or directory",
         "/dev/cidctl-no-such-port is not there: the adapter is unplugged or the name is wrong. "
         "Plug it in and choose the port again.",
         {}},
        {plainFile,
         "File handle is not a comm handle: not a terminal device",
         plainFile + " is not a serial port. Choose the port of the adapter.",
         {}},
        {sim.port(),
         "Error opening serial port: in use",
         sim.port() + " is in use by ",
         {"cidsim (pid ", holders, "). Close that program and try again."}},
    };
    for (const auto &c : cases) {
        const test::Finished info = cidctl({"-p", c.port, "info"}, {}, 30s);
        EXPECT_EQ(info.status, kNotOpened) << c.port;
        const std::string first = "cidctl: cannot open " + c.port + ": " + c.reason + "\n";
        ASSERT_TRUE(info.err.starts_with(first)) << info.err;
        const std::string second = info.err.substr(first.size());
        EXPECT_TRUE(second.starts_with("cidctl: " + c.advice)) << second;
        EXPECT_TRUE(second.ends_with("\n") && second.find('\n') == second.size() - 1) << second;
        for (const std::string &part : c.naming)
            EXPECT_NE(second.find(part), std::string::npos) << second;
        EXPECT_EQ(info.out, "");
    }
}

TEST(CidctlProgram, UsageErrorsGiveTwo)
{
    const struct {
        std::vector<std::string> args;
        Env env;
        const char *says;
    } cases[] = {
        {{}, {}, "no command given"},
        {{"-p", "/dev/x", "factory-reset"}, {}, "add --yes"},
        {{"-p", "/dev/x", "read", "--json"}, {}, "read --json needs -o FILE"},
        {{"info"}, {{"CIDCONF_PORTS", "/dev/cid-a:/dev/cid-b"}}, "several serial ports"},
        {{"-p", "/dev/x", "info", "--codepage", "NO-SUCH"}, {}, "unknown code page"},
    };
    for (const auto &c : cases) {
        const test::Finished run = cidctl(c.args, c.env, 30s);
        EXPECT_EQ(run.status, kUsage) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(CidctlProgram, ARefusedProfileGivesFiveBeforeThePortIsTouched)
{
    const std::string notXml = writeTemp("broken.xml", "<MyRoot><systeminf>");
    const std::string tooShort =
        writeTemp("short.xml", "<?xml version=\"1.0\"?><MyRoot><systeminf/><area1/></MyRoot>");
    for (const std::string &file : {notXml, tooShort}) {
        const test::Finished run =
            cidctl({"-p", "/dev/cidctl-no-such-port", "write", file}, {}, 30s);
        EXPECT_EQ(run.status, kRefused) << run.err;
        EXPECT_EQ(run.err.rfind("cidctl: " + file + " refused: ", 0), 0u) << run.err;
    }
    EXPECT_EQ(cidctl({"-p", "/dev/cidctl-no-such-port", "write", tempPath("missing.xml")}, {}, 30s)
                  .status,
              kFailed)
        << "a file that cannot be read is no refused profile";
}

TEST(CidctlProgram, MonitorPrintsDebugLinesUntilASignalStopsIt)
{
    for (int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        SimProcess sim({"--chatter", "100"});
        ASSERT_TRUE(sim.ok());
        test::Process monitor({CIDCTL_PATH, "-p", sim.port(), "monitor"});
        // Each line: the time stamp, a blank, then what it always was.
        const auto afterStamp = [](const std::string &line) {
            const std::size_t blank = line.find(' ');
            return blank == std::string::npos ? line : line.substr(blank + 1);
        };
        const std::string first = afterStamp(monitor.readLine(10s));
        EXPECT_TRUE(first.starts_with("recv :") || first.starts_with("sent :")) << first;
        monitor.signal(stopSignal);
        const test::Finished ended = monitor.wait(10s);
        EXPECT_EQ(ended.status, 128 + stopSignal) << ended.err;
        EXPECT_EQ(ended.err, "");
        for (const std::string &line : linesOf(ended.out)) {
            const std::string shown = afterStamp(line);
            EXPECT_TRUE(shown.starts_with("recv :") || shown.starts_with("sent :")) << line;
        }
    }
}

// A reader that takes nothing (a full pipe; a terminal held with Ctrl-S) blocks the output, and
// a stop signal still ends the run: the write it interrupts is not begun again, what cannot go
// out is given up on, and the port is let go.
TEST(CidctlProgram, ASignalEndsARunWhoseOutputNobodyReads)
{
    SimProcess sim({"--chatter", "5", "--chatter-text", std::string(200, 'x')});
    ASSERT_TRUE(sim.ok());
    for (int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        test::Process monitor({CIDCTL_PATH, "-p", sim.port(), "monitor"});
        ASSERT_TRUE(monitor.blockOut(60s));
        monitor.signal(stopSignal);
        const test::Finished ended = monitor.wait(10s);
        EXPECT_EQ(ended.status, 128 + stopSignal) << ended.err;
        EXPECT_NE(ended.err.find("cidctl: cannot write the output"), std::string::npos)
            << ended.err;
        EXPECT_EQ(cidctl({"-q", "-p", sim.port(), "info"}).status, kDone) << "the port was let go";
    }
    EXPECT_EQ(sim.stop(), 0);
}

// Ctrl-C and SIGTERM end a run as a shell expects of a program they stopped, 128 + the signal,
// once it has said what the unit holds; the report says so too.
TEST(CidctlProgram, ASignalEndsAWriteWith128PlusTheSignalAfterSayingWhatTheUnitHolds)
{
    const std::string file = writeTemp("stopped.xml", deviceShapedProfile());
    for (int stopSignal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(stopSignal);
        SimProcess sim({"--latency", "200"});
        ASSERT_TRUE(sim.ok());
        test::Process run({CIDCTL_PATH, "-p", sim.port(), "write", file, "--sms-only", "--json"},
                          Env{{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", std::nullopt}});
        ASSERT_TRUE(run.waitForErr("sms write 2/64", 30s));
        run.signal(stopSignal);
        const test::Finished ended = run.wait(10s);
        EXPECT_EQ(ended.status, 128 + stopSignal) << ended.err;
        EXPECT_NE(ended.err.find("cidctl: interrupted\n"), std::string::npos) << ended.err;
        EXPECT_NE(ended.err.find("cidctl: the unit now holds: "), std::string::npos) << ended.err;
        const QJsonObject report =
            QJsonDocument::fromJson(QByteArray::fromStdString(ended.out)).object();
        EXPECT_EQ(report["result"].toString(), "interrupted") << ended.out;
        EXPECT_EQ(report["exit"].toInt(), 128 + stopSignal) << ended.out;
        EXPECT_EQ(sim.stop(), 0);
    }
}

TEST(CidctlProgram, MonitorLinesCarryTheLocalTimeAndShowControlBytesEscaped)
{
    // A unit that passes on a tab, a line break, a control byte, a backslash and DEL.
    SimProcess sim({"--chatter", "50", "--chatter-text", "a\\tb\\r\\nc\\x01\\\\d\\x7f"});
    ASSERT_TRUE(sim.ok());
    const std::string log = tempPath("monitor.log");
    std::remove(log.c_str());
    writeTemp("monitor.log", "an earlier run\n");

    const test::Finished run = cidctl({"-p", sim.port(), "monitor", "--seconds", "1", "--log", log},
                                      {{"TZ", "<+0530>-5:30"}});
    ASSERT_EQ(run.status, kDone) << run.err;
    const std::regex line(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+05:30 (recv|sent) :a\\tb\\r\\nc\\x01\\\\d\\x7f)");
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    std::set<std::string> directions;
    for (const std::string &l : lines) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(l, m, line)) << l;
        if (!m.empty())
            directions.insert(m[1]);
    }
    EXPECT_EQ(directions, (std::set<std::string>{"recv", "sent"}));
    // The log gets the same lines, after what it held.
    EXPECT_EQ(readAll(log), "an earlier run\n" + run.out);

    const test::Finished full =
        cidctl({"-p", sim.port(), "monitor", "--seconds", "30", "--log", "/dev/full"}, {}, 20s);
    EXPECT_EQ(full.status, kFailed) << full.err;
    EXPECT_NE(full.err.find("cidctl: /dev/full is a device, not a regular file; nothing was "
                            "written"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(sim.stop(), 0);
}

// Distinct secrets that occur nowhere else in the traffic or the texts, and a profile of
// settings that carries them.
const Bytes kPassword = "7391", kOldPin = "482615", kGprsPassword = "Qx7gprsPW9k2mZ4t";
const std::vector<Bytes> kSecrets = {kPassword, kOldPin, kGprsPassword};

std::string secretProfile(const std::string &name, const std::string &serverIp = {})
{
    HeadlessForms forms;
    forms.setText(SettingsBox::edt_passcode, kPassword);
    forms.setText(SettingsBox::edt_oldpin, kOldPin);
    forms.setText(SettingsBox::edt_g_pwd, kGprsPassword);
    if (!serverIp.empty())
        forms.setText(SettingsBox::edt_gip1, serverIp);
    forms.setText(SettingsBox::edt_port1, "7001");
    forms.setText(SettingsBox::edt_port2, "7002");
    return writeTemp(name, profile::saveProfile(forms, forms));
}

TEST(CidctlProgram, ATraceHoldsTheTrafficBothWaysAndNoSecretInAnyForm)
{
    const std::vector<Bytes> &secrets = kSecrets;
    const std::string in = secretProfile("in.xml", "10.20.30.40");
    const std::string out = tempPath("out.xml");
    const std::string trace = tempPath("trace.log");
    std::remove(trace.c_str());

    // A unit that answers in pieces, with debug lines inside its answers and between them.
    SimProcess sim(
        {"--chatter", "40", "--chatter-in-replies", "--split", "20", "--bursts", "3"});
    ASSERT_TRUE(sim.ok());
    const test::Finished write =
        cidctl({"-p", sim.port(), "write", in, "--settings-only", "--trace", trace});
    ASSERT_EQ(write.status, kDone) << write.err;
    const test::Finished read =
        cidctl({"-p", sim.port(), "read", "--settings-only", "-o", out, "--trace", trace});
    ASSERT_EQ(read.status, kDone) << read.err;
    EXPECT_EQ(sim.stop(), 0);

    // They did travel, both ways: the profile read back holds every one of them.
    const Bytes readBack = readAll(out);
    for (const Bytes &secret : secrets)
        ASSERT_NE(readBack.find(secret), Bytes::npos) << secret;

    struct stat st {};
    ASSERT_EQ(::stat(trace.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const Bytes text = readAll(trace);
    const test::ReadTrace t = test::readTrace(text);
    EXPECT_TRUE(t.faults.empty()) << t.faults.front();
    // Both runs, one after the other in the same file.
    ASSERT_EQ(t.notes.size(), 8u) << text;
    EXPECT_EQ(t.notes[0], "cidctl " CIDCONF_VERSION ": -p " + sim.port() + " write " + in +
                              " --settings-only --trace " + trace + "; port " + sim.port());
    EXPECT_EQ(t.notes[1], "port " + sim.port() + " opened");
    EXPECT_EQ(t.notes[2], "port closed");
    EXPECT_EQ(t.notes[3], "end, exit status 0");
    EXPECT_TRUE(t.notes[4].starts_with("cidctl " CIDCONF_VERSION ": -p " + sim.port() + " read"));
    EXPECT_EQ(t.notes[5], "port " + sim.port() + " opened");
    EXPECT_EQ(t.notes[6], "port closed");
    EXPECT_EQ(t.notes[7], "end, exit status 0");
    const Bytes sent = t.sent(), received = t.received();
    for (const char *request : {"#RMAC\r\n", "#RSYS\r\n", "#WSYS"})
        EXPECT_NE(sent.find(request), Bytes::npos) << request;
    EXPECT_NE(received.find("RecGprs="), Bytes::npos);
    // The unit put debug lines inside its answers; without them the answers read whole.
    const Bytes answers = proto::withoutDebugLines(received);
    for (const char *reply : {"OK\r\n", "10.20.30.40"})
        EXPECT_NE(answers.find(reply), Bytes::npos) << reply;
    // Not as text, not in hex, not in the bytes the lines add up to (a secret may straddle two).
    for (const Bytes *where : {&text, &sent, &received}) {
        const auto found = test::findSecret(*where, secrets);
        EXPECT_FALSE(found) << *found;
    }
}

// Whatever the unit does on the line (late or early copies of its answers, echoes, noise, answers
// in pieces, debug lines anywhere, and debug lines that carry the very secrets being written), a
// trace of a settings write and of a read after it holds no secret, as text or as hex. Debug
// lines of a read carrying secrets are left out: before the unit's record is decoded, nothing
// tells a secret in them from any other text.
TEST(CidctlProgram, ATraceOfAnyUnitHoldsNoSecret)
{
    const std::vector<Bytes> &secrets = kSecrets;
    const std::string in = secretProfile("secrets.xml");
    const std::string pin = "PIN " + kPassword + " " + kOldPin + " " + kGprsPassword;

    // Each way of misbehaving, and whether the write still gets as far as sending the record
    // (a unit that spoils its version reply is given up on before).
    const std::vector<std::pair<std::vector<std::string>, bool>> modes = {
        {{"--repeat", "300"}, true},
        {{"--repeat", "0"}, true},
        {{"--stale"}, true},
        {{"--noise-before"}, false},
        {{"--garbage"}, false},
        {{"--loopback"}, false},
        {{"--answer-version"}, false},
        {{"--short-version", "2"}, false},
        {{"--ignore-every", "2"}, true},
        {{"--split", "101"}, true},
        {{"--split", "20", "--bursts", "3"}, true},
        {{"--chatter-before-replies"}, true},
        {{"--chatter-in-replies"}, true},
        {{"--chatter-after-replies"}, true},
    };
    struct Case {
        std::string name;
        bool writes = false;
        bool chattyWithSecrets = false;
        std::unique_ptr<SimProcess> sim;
        std::string trace;
        std::vector<std::unique_ptr<test::Process>> runs;
        std::vector<test::Finished> ended;
    };
    std::vector<Case> cases;
    for (const auto &[mode, writes] : modes) {
        for (const bool chatty : {false, true}) {
            std::vector<std::string> args = mode;
            if (chatty)
                args.insert(args.end(), {"--chatter", "30", "--chatter-text", pin});
            Case c;
            for (const std::string &a : args)
                c.name += a + " ";
            c.writes = writes;
            c.chattyWithSecrets = chatty;
            c.sim = std::make_unique<SimProcess>(args);
            ASSERT_TRUE(c.sim->ok()) << c.name;
            c.trace = tempPath("secrets-" + std::to_string(cases.size()) + ".log");
            std::remove(c.trace.c_str());
            cases.push_back(std::move(c));
        }
    }
    // All units at once, a command at a time each: the write, then (without secrets in the
    // debug lines) a show of what the unit now holds.
    const Env env{{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", std::nullopt}};
    for (const bool show : {false, true}) {
        for (Case &c : cases) {
            if (show && c.chattyWithSecrets)
                continue;
            std::vector<std::string> args = {CIDCTL_PATH, "-p", c.sim->port()};
            if (show)
                args.insert(args.end(), {"show", "--trace", c.trace});
            else
                args.insert(args.end(), {"write", in, "--settings-only", "--trace", c.trace});
            c.runs.push_back(std::make_unique<test::Process>(args, env));
        }
        for (Case &c : cases) {
            if (show && c.chattyWithSecrets)
                continue;
            c.ended.push_back(c.runs.back()->wait(120s));
            EXPECT_GE(c.ended.back().status, 0) << c.name << " ended in time";
        }
    }
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sim->stop(), 0);
        const Bytes text = readAll(c.trace);
        const test::ReadTrace t = test::readTrace(text);
        EXPECT_TRUE(t.faults.empty()) << t.faults.front();
        const Bytes sent = t.sent(), received = t.received();
        if (c.writes) {
            EXPECT_NE(sent.find("#WSYS"), Bytes::npos) << "the secrets went out";
        }
        for (const Bytes *where : {&text, &sent, &received}) {
            const auto found = test::findSecret(*where, secrets);
            EXPECT_FALSE(found) << *found << "\n" << text;
        }
        // Nor in anything said about the unit's answers.
        for (const test::Finished &run : c.ended) {
            for (const std::string *printed : {&run.out, &run.err}) {
                const auto found = test::findSecret(*printed, secrets);
                EXPECT_FALSE(found) << *found << " in:\n" << *printed;
            }
        }
    }
}

TEST(CidctlProgram, SecretsStayInTheProfileAndOutOfEverythingPrinted)
{
    // Distinct values that occur nowhere else in the traffic or the texts.
    const std::string in = secretProfile("in.xml");
    const std::string out = tempPath("out.xml");
    std::remove(out.c_str());

    // The unit's own complaints are part of what a run leaves in a log, so its stderr is kept.
    test::Process sim({CIDSIM_PATH, "--exit-with-parent", "--chatter", "50"});
    const std::string port = sim.readLine(10s);
    ASSERT_TRUE(port.starts_with("/dev/")) << port;

    std::vector<test::Finished> runs;
    runs.push_back(cidctl({"-p", port, "write", in, "--settings-only", "--account", "1234"}));
    runs.push_back(cidctl({"-p", port, "read", "--settings-only", "-o", out}));
    runs.push_back(cidctl({"-p", port, "info", "--json"}));
    runs.push_back(cidctl({"-p", port, "monitor", "--seconds", "1"}));
    for (const test::Finished &run : runs)
        ASSERT_EQ(run.status, kDone) << run.err;
    sim.signal(SIGTERM);
    runs.push_back(sim.wait(10s));

    // They did travel: the profile read back holds every one of them.
    const Bytes readBack = readAll(out);
    for (const Bytes &secret : kSecrets)
        EXPECT_NE(readBack.find(secret), Bytes::npos) << secret;
    for (const test::Finished &run : runs) {
        for (const std::string *printed : {&run.out, &run.err}) {
            const auto found = test::findSecret(*printed, kSecrets);
            EXPECT_FALSE(found) << *found << " in:\n" << *printed;
        }
    }
}

TEST(CidctlProgram, VersionAndPortList)
{
    const test::Finished version = cidctl({"--version"});
    EXPECT_EQ(version.status, kDone);
    EXPECT_EQ(version.out, "cidctl " CIDCONF_VERSION "\n");

    const test::Finished ports = cidctl({"ports"}, {{"CIDCONF_PORTS", "/dev/cid-a:/dev/cid-b"}});
    EXPECT_EQ(ports.status, kDone);
    EXPECT_EQ(ports.out.rfind("/dev/cid-a\n/dev/cid-b\n", 0), 0u) << ports.out;

    // The help to a reader that has left (cidctl --help | head -1, once head has its line) is
    // no failure; a command's output is, as is the help to a full disk. Here the reader has
    // left before cidctl starts: a pipe (a FIFO) whose only reader is closed.
    const std::string fifo = tempPath("gone.fifo");
    for (const auto &[command, status] :
         std::vector<std::pair<std::string, int>>{{"--help", kDone}, {"ports", kFailed}}) {
        std::remove(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        test::Process gone({"/bin/sh", "-c", "exec 4<>\"$2\" 5>\"$2\" 4<&-; exec \"$0\" \"$1\" >&5",
                            CIDCTL_PATH, command, fifo},
                           {{"CIDCONF_PORTS", "/dev/cid-a"}});
        const test::Finished ended = gone.wait(20s);
        EXPECT_EQ(ended.status, status) << command;
        EXPECT_EQ(ended.err.empty(), status == kDone) << ended.err;
    }
    std::remove(fifo.c_str());
}

// A config file that is a named pipe would hold every command up for ever: it is not read, said
// once, and the command goes on without it.
TEST(CidctlProgram, AConfigFileThatIsNoRegularFileHoldsNothingUp)
{
    const std::string config = tempPath("config");
    std::filesystem::remove_all(config);
    std::filesystem::create_directories(config + "/cidconf");
    const std::string settings = config + "/cidconf/cidctl.conf";
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    const test::Finished ports =
        cidctl({"ports"}, {{"CIDCONF_PORTS", "/dev/cid-a"}, {"XDG_CONFIG_HOME", config}}, 20s);
    EXPECT_EQ(ports.status, kDone) << ports.err;
    EXPECT_EQ(ports.out.rfind("/dev/cid-a\n", 0), 0u) << ports.out;
    EXPECT_EQ(ports.err, "cidctl: " + settings +
                             " is a named pipe (FIFO), not a regular file; nothing was read; the "
                             "config file is passed over\n");
    std::filesystem::remove_all(config);
}

// cidctl.conf names the bench's port and code page once; CIDCTL_PORT and the command line win,
// and a bad line stops every command but the help.
TEST(CidctlProgram, TheConfigFileNamesThePortUnlessTheEnvironmentOrCommandLineDoes)
{
    SimProcess sim({"--model", "NEXO-CONF"});
    ASSERT_TRUE(sim.ok());
    const test::ScratchFolder config;
    ASSERT_TRUE(config.ok());
    std::filesystem::create_directories(config.path() / "cidconf");
    const std::string file = config.pathOf("cidconf/cidctl.conf");
    test::writeTempFile(file, "# bench 2\nport=" + sim.port() + "\nretries=1\njournal=j.jsonl\n");
    const std::string missing = "/dev/cidctl-no-such-port";
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> environment;
        int status;
        const char *says;  // in stderr
    } cases[] = {
        {{"info"}, std::nullopt, kDone, ""},
        {{"info"}, missing, kNotOpened, "cannot open /dev/cidctl-no-such-port"},
        {{"-p", missing, "info"}, std::nullopt, kNotOpened, "cannot open /dev/cidctl-no-such-port"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        const test::Finished run = cidctl(
            c.args, {{"XDG_CONFIG_HOME", config.path().string()}, {"CIDCTL_PORT", c.environment}},
            30s);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        if (c.status == kDone) {
            EXPECT_NE(run.out.find("model: NEXO-CONF"), std::string::npos) << run.out;
        }
    }

    test::writeTempFile(file, "port=" + sim.port() + "\nspeed=9600\n");
    const Env env = {{"XDG_CONFIG_HOME", config.path().string()}};
    const test::Finished refused = cidctl({"info"}, env, 30s);
    EXPECT_EQ(refused.status, kUsage);
    EXPECT_EQ(refused.err.rfind("cidctl: " + file + ":2: unknown key 'speed'", 0), 0u)
        << refused.err;
    EXPECT_EQ(cidctl({"--help"}, env, 30s).status, kDone);
    EXPECT_EQ(sim.stop(), 0);
}

// ---- a write to several units at once

// The summary row of `port` in a parallel write's table, split at its runs of blanks; empty
// when there is none.
std::vector<std::string> rowOf(const std::string &table, const std::string &port)
{
    for (const std::string &line : linesOf(table)) {
        if (!line.starts_with(port + " "))
            continue;
        std::vector<std::string> cells;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t gap = line.find("  ", at);
            cells.push_back(line.substr(at, gap - at));
            if (gap == std::string::npos)
                break;
            at = line.find_first_not_of(' ', gap);
        }
        return cells;
    }
    return {};
}

// The status lines of `port` a run wrote to a log (stderr not a terminal).
std::vector<std::string> statusOf(const std::string &err, const std::string &port)
{
    std::vector<std::string> said;
    for (const std::string &line : linesOf(err)) {
        if (line.starts_with(port + " "))
            said.push_back(line.substr(line.find_first_not_of(' ', port.size())));
    }
    return said;
}

bool isSeconds(const std::string &text)
{
    const std::size_t dot = text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 2 == text.size() &&
           text.find_first_not_of("0123456789.") == std::string::npos;
}

// A unit's state with its account number set, so a kept one shows.
std::string stateWithAccount(const std::string &name, const Bytes &account)
{
    Bytes record = sim::DeviceModel::factoryRecord();
    record.replace(374, 2, account);
    return writeTemp(name, test::simState(record));
}

TEST(CidctlProgram, SeveralUnitsAreWrittenAtOnceAndTheFailedOnesReportedBesideTheOthers)
{
    const Bytes profile = deviceShapedProfile();
    const std::string file = writeTemp("parallel.xml", profile);
    struct Unit {
        std::vector<std::string> args;
        std::string imei;
        std::unique_ptr<SimProcess> sim;
        std::string port;
    };
    std::vector<Unit> units(4);
    units[0].imei = "861000000000001";
    units[1].imei = "861000000000002";
    units[2].args = {"--silent"};
    units[3].imei = "861000000000004";
    for (Unit &u : units) {
        std::vector<std::string> args = u.args;
        if (!u.imei.empty())
            args.insert(args.end(), {"--imei", u.imei});
        u.sim = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(u.sim->ok());
        u.port = u.sim->port();
    }
    // A port that is not there comes before the silent unit: the run's status is the first
    // failed unit's, not the highest.
    const std::string missing = "/dev/cidctl-no-such-port";
    const std::vector<std::string> order = {units[0].port, missing, units[1].port, units[2].port,
                                            units[3].port};
    std::vector<std::string> args;
    for (const std::string &port : order)
        args.insert(args.end(), {"-p", port});
    args.insert(args.end(), {"write", file});
    const test::Finished run = cidctl(args);
    EXPECT_EQ(run.status, kNotOpened) << run.out << run.err;

    // The table: a header, then every unit in the order given.
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), order.size() + 1) << run.out;
    EXPECT_EQ(rowOf(run.out, "port"),
              (std::vector<std::string>{"port", "imei", "result", "time (s)"}));
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(lines[i + 1].starts_with(order[i] + " ")) << run.out;
    const struct {
        std::string port, imei, result;
    } expected[] = {
        {units[0].port, units[0].imei, "done"}, {missing, "-", "failed (exit 3)"},
        {units[1].port, units[1].imei, "done"}, {units[2].port, "-", "failed (exit 4)"},
        {units[3].port, units[3].imei, "done"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.port);
        const std::vector<std::string> row = rowOf(run.out, e.port);
        ASSERT_EQ(row.size(), 4u) << run.out;
        EXPECT_EQ(row[1], e.imei);
        EXPECT_EQ(row[2], e.result);
        EXPECT_TRUE(isSeconds(row[3])) << row[3];
        // The log has a line per phase, not per entry, and the end.
        const std::vector<std::string> said = statusOf(run.err, e.port);
        ASSERT_FALSE(said.empty()) << run.err;
        if (e.result == "done") {
            EXPECT_EQ(said.back(), "done");
            EXPECT_EQ(
                std::count_if(said.begin(), said.end(),
                              [](const std::string &s) { return s.starts_with("sms write"); }),
                1)
                << run.err;
        } else {
            EXPECT_TRUE(said.back().starts_with("failed: ")) << said.back();
        }
    }
    // Then the failed units' own messages, and nothing of the units that are done.
    EXPECT_NE(
        run.err.find("cidctl: " + missing + ": failed (exit 3):\ncidctl: cannot open " + missing),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cidctl: " + units[2].port + ": failed (exit 4):\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("no response from the device on " + units[2].port), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("SMS table written"), std::string::npos) << run.err;

    // Each sound unit holds the profile, as a single write leaves it.
    std::vector<std::unique_ptr<test::Process>> reads;
    for (std::size_t i : {0u, 1u, 3u}) {
        reads.push_back(std::make_unique<test::Process>(
            std::vector<std::string>{CIDCTL_PATH, "-q", "-p", units[i].port, "read"},
            Env{{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", std::nullopt}}));
    }
    for (auto &process : reads) {
        const test::Finished read = process->wait(120s);
        ASSERT_EQ(read.status, kDone) << read.err;
        EXPECT_EQ(read.out, profile);
    }
    for (Unit &u : units)
        EXPECT_EQ(u.sim->stop(), 0);

    // -q keeps the table alone, each failure with its reason in its row.
    SimProcess quiet({});
    ASSERT_TRUE(quiet.ok());
    const test::Finished q =
        cidctl({"-q", "-p", quiet.port(), "-p", missing, "write", file, "--settings-only"});
    EXPECT_EQ(q.status, kNotOpened);
    EXPECT_EQ(q.err, "");
    EXPECT_EQ(linesOf(q.out).size(), 3u) << q.out;
    EXPECT_EQ(rowOf(q.out, quiet.port()).at(2), "done") << q.out;
    EXPECT_TRUE(rowOf(q.out, missing).at(2).starts_with("failed (exit 3): ")) << q.out;
    EXPECT_NE(rowOf(q.out, missing).at(2).find(missing), std::string::npos) << q.out;
    EXPECT_EQ(quiet.stop(), 0);
}

// info, read, diff and sms import run on several units at once as write does: each unit as if
// alone, a table at the end, each unit's report as it is through.
TEST(CidctlProgram, InfoReadDiffAndSmsImportRunOnSeveralUnitsAtOnce)
{
    std::vector<std::unique_ptr<SimProcess>> units;
    std::vector<std::string> imeis, args;
    for (int i = 0; i < 3; ++i) {
        imeis.push_back("86400000000000" + std::to_string(i));
        units.push_back(
            std::make_unique<SimProcess>(std::vector<std::string>{"--imei", imeis.back()}));
        ASSERT_TRUE(units.back()->ok());
        args.insert(args.end(), {"-p", units.back()->port()});
    }
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = args;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };

    // info: each unit's own lines under its port, then the table.
    const test::Finished info = cidctl(with({"info"}));
    ASSERT_EQ(info.status, kDone) << info.out << info.err;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::size_t head = info.out.find("== " + units[i]->port() + " ==\n");
        ASSERT_NE(head, std::string::npos) << info.out;
        EXPECT_NE(info.out.find("imei: " + imeis[i], head), std::string::npos) << info.out;
        EXPECT_EQ(rowOf(info.out, units[i]->port()).at(1), imeis[i]) << info.out;
        EXPECT_EQ(rowOf(info.out, units[i]->port()).at(2), "done") << info.out;
    }

    // read: a profile per unit, named by its IMEI, in the -o folder; --json says which.
    const std::string folder = tempPath("several-reads");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const test::Finished read = cidctl(with({"read", "-o", folder, "--json"}));
    ASSERT_EQ(read.status, kDone) << read.out << read.err;
    EXPECT_EQ(linesOf(read.out).size(), units.size()) << read.out;
    for (const std::string &imei : imeis) {
        const std::string file = folder + "/" + imei + ".xml";
        EXPECT_TRUE(readAll(file).starts_with("<?xml")) << file;
        EXPECT_NE(read.out.find("\"output\": \"" + file + "\""), std::string::npos) << read.out;
    }
    const test::Finished noFolder = cidctl(with({"read", "-o", folder + "/" + imeis[0] + ".xml"}));
    EXPECT_EQ(noFolder.status, kUsage) << noFolder.err;

    // sms import to the second unit alone, then diff all three with the first one's profile:
    // the second differs, and the run's status is its.
    const std::string csv =
        writeTemp("several.csv", "entry,partition,zone,text\r\n07,1,2,Back door\r\n");
    const test::Finished imported =
        cidctl({"-p", units[1]->port(), "-p", units[2]->port(), "sms", "import", csv});
    ASSERT_EQ(imported.status, kDone) << imported.out << imported.err;
    EXPECT_EQ(rowOf(imported.out, units[2]->port()).at(2), "done") << imported.out;
    const test::Finished diff = cidctl(with({"diff", folder + "/" + imeis[0] + ".xml"}));
    EXPECT_EQ(diff.status, kDifferent) << diff.out << diff.err;
    EXPECT_EQ(rowOf(diff.out, units[0]->port()).at(2), "done") << diff.out;
    EXPECT_EQ(rowOf(diff.out, units[1]->port()).at(2), "differs (exit 6)") << diff.out;
    const std::size_t second = diff.out.find("== " + units[1]->port() + " ==\n");
    ASSERT_NE(second, std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Back door", second), std::string::npos) << diff.out;
    for (auto &unit : units)
        EXPECT_EQ(unit->stop(), 0);
}

TEST(CidctlProgram, AnAccountsFileGivesEachUnitItsAccountNumberByImeiOrByPort)
{
    const std::string file = writeTemp("accounts.xml", deviceShapedProfile());
    struct Unit {
        std::string imei;
        std::string state;
        std::unique_ptr<SimProcess> sim;
    };
    std::vector<Unit> units(3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        Unit &u = units[i];
        u.imei = "86200000000000" + std::to_string(i);
        u.state = stateWithAccount("accounts-" + std::to_string(i), "\x34\x12");
        u.sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--imei", u.imei, "--state", u.state});
        ASSERT_TRUE(u.sim->ok());
    }
    // The first by its IMEI, the second by its port; the third is not listed.
    const std::string csv =
        writeTemp("accounts.csv", "imei,port,account\r\n" + units[0].imei + ",,1b2c\r\n," +
                                      units[1].sim->port() + ",33\r\n,/dev/elsewhere,44\r\n");
    const std::vector<std::string> args = {"-p",
                                           units[0].sim->port(),
                                           "-p",
                                           units[1].sim->port(),
                                           "-p",
                                           units[2].sim->port(),
                                           "write",
                                           file,
                                           "--accounts",
                                           csv,
                                           "--settings-only",
                                           "--verify"};
    // Unlisted, the third is not written; the row for a port no unit was on is named.
    const test::Finished refused = cidctl(args);
    EXPECT_EQ(refused.status, kRefused) << refused.out << refused.err;
    EXPECT_EQ(rowOf(refused.out, units[0].sim->port()).at(2), "done") << refused.out;
    EXPECT_EQ(rowOf(refused.out, units[1].sim->port()).at(2), "done") << refused.out;
    EXPECT_EQ(rowOf(refused.out, units[2].sim->port()).at(2), "failed (exit 5)") << refused.out;
    EXPECT_NE(refused.err.find("IMEI " + units[2].imei + " on " + units[2].sim->port() +
                               " is not in " + csv + "; nothing was written"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("cidctl: " + csv +
                               ": rows that matched no unit: line 4 (port /dev/elsewhere)\n"),
              std::string::npos)
        << refused.err;

    // Kept on purpose: written, its own account number left as it is.
    std::vector<std::string> keep = args;
    keep.push_back("--keep-unlisted-account");
    const test::Finished run = cidctl(keep);
    EXPECT_EQ(run.status, kDone) << run.out << run.err;
    const std::string kept = "account number kept: not in " + csv;
    EXPECT_EQ(rowOf(run.out, units[0].sim->port()).at(2), "done") << run.out;
    EXPECT_EQ(rowOf(run.out, units[2].sim->port()).at(2), "done; " + kept) << run.out;
    const std::vector<std::string> said = statusOf(run.err, units[2].sim->port());
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string &s) {
        return s.ends_with("(" + kept + ")");
    })) << run.err;

    const Bytes accounts[] = {"\x2C\x1B", Bytes("\x33\x00", 2), "\x34\x12"};
    for (std::size_t i = 0; i < units.size(); ++i) {
        ASSERT_EQ(units[i].sim->stop(), 0);
        const Bytes record = stateOf(units[i].state).record();
        ASSERT_EQ(record.size(), sim::kRecordSize);
        EXPECT_EQ(hexOf(record.substr(374, 2)), hexOf(accounts[i])) << "unit " << i;
    }
}

// A bench names the model and firmware it provisions: any other unit is refused before its
// settings are read, and left as it was.
TEST(CidctlProgram, AUnitOfAnotherModelOrFirmwareIsRefusedAndLeftAsItWas)
{
    const std::string file = writeTemp("expect.xml", deviceShapedProfile());
    const std::string state = stateWithAccount("expect", "\x34\x12");
    const Bytes before = readAll(state);
    const struct {
        std::vector<std::string> guards;
        const char *says;
    } refused[] = {
        {{"--expect-model", "NEXO-CID-300"},
         "the unit is a \"NEXO-CID-200\", not the expected \"NEXO-CID-300\"; nothing was "
         "written"},
        {{"--expect-version", "V2.*"},
         "the unit's firmware \"V1.2-20190315\" does not match the expected \"V2.*\"; nothing "
         "was written"},
    };
    {
        SimProcess sim({"--state", state});
        ASSERT_TRUE(sim.ok());
        for (const auto &c : refused) {
            SCOPED_TRACE(c.says);
            std::vector<std::string> args = {"-p", sim.port(), "write", file, "--settings-only"};
            args.insert(args.end(), c.guards.begin(), c.guards.end());
            const test::Finished run = cidctl(args);
            EXPECT_EQ(run.status, kRefused) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        ASSERT_EQ(sim.stop(), 0);
    }
    EXPECT_EQ(readAll(state), before) << "nothing reached the unit";

    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());
    const test::Finished matching =
        cidctl({"-p", sim.port(), "write", file, "--settings-only", "--expect-model",
                "NEXO-CID-200", "--expect-version", "V1.?-2019*"});
    EXPECT_EQ(matching.status, kDone) << matching.err;
    ASSERT_EQ(sim.stop(), 0);
    EXPECT_NE(readAll(state), before) << "the matching unit was written";
}

// A dry run says what a write would change, as diff does, with --account's number among it, and
// leaves the unit exactly as it was.
TEST(CidctlProgram, AWriteDryRunSaysWhatWouldChangeAndSendsNothing)
{
    const std::string state = stateWithAccount("dry-run", "\x34\x12");
    const Bytes before = readAll(state);
    const std::string own = tempPath("dry-run-own.xml");
    const std::string other = writeTemp("dry-run-other.xml", deviceShapedProfile());
    {
        SimProcess sim({"--state", state});
        ASSERT_TRUE(sim.ok());
        ASSERT_EQ(cidctl({"-q", "-p", sim.port(), "read", "-o", own}).status, kDone);
        // The unit's own profile: nothing would change.
        const test::Finished same = cidctl({"-p", sim.port(), "write", own, "--dry-run"});
        EXPECT_EQ(same.status, kDone) << same.err;
        EXPECT_EQ(same.out, "") << same.out;
        // Another profile: the lines diff prints for it, and still exit 0.
        const test::Finished changes = cidctl({"-p", sim.port(), "write", other, "--dry-run"});
        EXPECT_EQ(changes.status, kDone) << changes.err;
        const test::Finished diff = cidctl({"-p", sim.port(), "diff", other});
        EXPECT_EQ(diff.status, kDifferent) << diff.err;
        EXPECT_FALSE(changes.out.empty());
        EXPECT_EQ(changes.out, diff.out);
        const test::Finished bad =
            cidctl({"-p", sim.port(), "write", own, "--dry-run", "--account", "12345"});
        EXPECT_EQ(bad.status, kRefused) << bad.err;
        ASSERT_EQ(sim.stop(), 0);
    }
    EXPECT_EQ(readAll(state), before) << "a dry run sends nothing";
}

TEST(CidctlProgram, ARefusedAccountsFileGivesFiveWithItsLineAndOpensNothing)
{
    const std::string file = writeTemp("refused-accounts.xml", deviceShapedProfile());
    const std::string state = stateWithAccount("refused-accounts", "\x34\x12");
    const Bytes before = readAll(state);
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.ok());
    const std::string csv =
        writeTemp("refused.csv", "port,account\n" + sim.port() + ",12\n/dev/other,1A\n");
    const struct {
        std::vector<std::string> args;
        Env env;
    } cases[] = {
        {{"-p", sim.port(), "write", file, "--accounts", csv}, {}},
        {{"-p", sim.port(), "-p", "/dev/other", "write", file, "--accounts", csv}, {}},
        {{"--all-ports", "write", file, "--accounts", csv}, {{"CIDCONF_PORTS", sim.port()}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.size());
        const test::Finished run = cidctl(c.args, c.env);
        EXPECT_EQ(run.status, kRefused);
        EXPECT_EQ(run.err, "cidctl: " + csv +
                               " refused: line 3: account '1A' refused: an account number is 1 "
                               "to 4 of 0-9 and B-F; nothing was sent\n");
        EXPECT_EQ(run.out, "");
    }
    ASSERT_EQ(sim.stop(), 0);
    EXPECT_EQ(readAll(state), before) << "the unit was left as it was";
}

TEST(CidctlProgram, AllPortsWritesEveryAdapterAndEveryPortHandedIn)
{
    if (!adapterPorts({}, nullptr).empty())
        GTEST_SKIP() << "this machine has serial adapters, which the test must not write to";
    const std::string file = writeTemp("all-ports.xml", deviceShapedProfile());
    SimProcess first({"--imei", "863000000000001"});
    SimProcess second({"--imei", "863000000000002"});
    ASSERT_TRUE(first.ok() && second.ok());
    const test::Finished run = cidctl({"write", file, "--all-ports", "--settings-only"},
                                      {{"CIDCONF_PORTS", first.port() + ":" + second.port()}});
    EXPECT_EQ(run.status, kDone) << run.out << run.err;
    EXPECT_EQ(linesOf(run.out).size(), 3u) << run.out;
    EXPECT_EQ(rowOf(run.out, first.port()),
              (std::vector<std::string>{first.port(), "863000000000001", "done",
                                        rowOf(run.out, first.port()).at(3)}));
    EXPECT_EQ(rowOf(run.out, second.port()).at(1), "863000000000002") << run.out;

    // No port at all is a usage error that opens nothing.
    const test::Finished none = cidctl({"write", file, "--all-ports"}, {{"CIDCONF_PORTS", ""}});
    EXPECT_EQ(none.status, kUsage) << none.err;
    EXPECT_NE(none.err.find("--all-ports found no USB or ACM adapter"), std::string::npos)
        << none.err;
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
}

TEST(CidctlProgram, ASignalStopsEveryUnitOfAParallelWriteAndEachIsReportedInterrupted)
{
    const std::string file = writeTemp("interrupted.xml", deviceShapedProfile());
    for (int stopSignal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(stopSignal);
        // Slow units: their tables take long enough to be stopped in the middle. Fresh ones each
        // round, so no late answer of the round before meets this one.
        SimProcess first({"--latency", "200"});
        SimProcess second({"--latency", "200"});
        ASSERT_TRUE(first.ok() && second.ok());
        test::Process run({CIDCTL_PATH, "-p", first.port(), "-p", second.port(), "write", file},
                          Env{{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", std::nullopt}});
        // The log line of each unit's table write (ports padded to one width): both are under
        // way.
        const std::size_t width = std::max(first.port().size(), second.port().size());
        for (std::string port : {first.port(), second.port()}) {
            port.resize(width, ' ');
            ASSERT_TRUE(run.waitForErr("\n" + port + "  sms write", 30s));
        }
        run.signal(stopSignal);
        const test::Finished ended = run.wait(10s);
        EXPECT_EQ(ended.status, 128 + stopSignal) << ended.err;
        for (const std::string &port : {first.port(), second.port()}) {
            const std::vector<std::string> row = rowOf(ended.out, port);
            ASSERT_EQ(row.size(), 4u) << ended.out;
            EXPECT_EQ(row[2], "interrupted (exit 1)");
            EXPECT_EQ(statusOf(ended.err, port).back(), "failed: interrupted") << ended.err;
        }
        // Both ports were let go: each unit answers a run of its own at once.
        for (const std::string &port : {first.port(), second.port()})
            EXPECT_EQ(cidctl({"-q", "-p", port, "info"}).status, kDone);
        EXPECT_EQ(first.stop(), 0);
        EXPECT_EQ(second.stop(), 0);
    }
}

TEST(CidctlProgram, WithJsonAParallelWritePrintsAReportPerUnitALineEachInsteadOfTheTable)
{
    const std::string file = writeTemp("parallel-json.xml", deviceShapedProfile());
    SimProcess sim({"--imei", "864000000000001"});
    ASSERT_TRUE(sim.ok());
    const std::string missing = "/dev/cidctl-no-such-port";
    const std::string trace = tempPath("parallel-trace.log");
    // Named after the whole path of its port: /dev/pts/7 gives FILE.dev_pts_7.
    std::string portName = sim.port().substr(1);
    std::replace(portName.begin(), portName.end(), '/', '_');
    const std::string unitTrace = trace + "." + portName;
    std::remove(unitTrace.c_str());
    const test::Finished run = cidctl({"-p", missing, "-p", sim.port(), "write", file,
                                       "--settings-only", "--json", "-q", "--trace", trace});
    EXPECT_EQ(run.status, kNotOpened) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    const struct {
        std::string port, imei, result;
        int exit;
        bool said;  // a message
    } expected[] = {
        {missing, "", "port not opened", kNotOpened, true},
        {sim.port(), "864000000000001", "completed", kDone, false},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        QJsonParseError error;
        const QJsonObject report =
            QJsonDocument::fromJson(QByteArray::fromStdString(lines[i]), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(report["command"].toString(), "write");
        EXPECT_EQ(report["port"].toString().toStdString(), expected[i].port);
        EXPECT_EQ(report["imei"].toString().toStdString(), expected[i].imei);
        EXPECT_EQ(report["result"].toString().toStdString(), expected[i].result);
        EXPECT_EQ(report["exit"].toInt(), expected[i].exit);
        EXPECT_EQ(report["message"].toString().contains("cannot open"), expected[i].said);
        EXPECT_GE(report["duration_ms"].toInt(-1), 0);
    }
    // Each unit traced into a file of its own, named after its port.
    const std::string traced = readAll(unitTrace);
    EXPECT_NE(traced.find("|#RSYS..|"), std::string::npos) << traced;
    EXPECT_NE(traced.find("end, exit status 0"), std::string::npos) << traced;
    EXPECT_EQ(traced.find(missing), std::string::npos) << "the other unit's lines are not here";
    EXPECT_EQ(sim.stop(), 0);
}

// The journal: a row per run that reached a unit, added at its end.

// A fresh journal's path: nothing of an earlier run of the test is there.
std::string freshJournal(const std::string &name)
{
    const std::string path = tempPath(name);
    for (const char *suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
    return path;
}

std::vector<journal::Row> journalRows(const std::string &path, const journal::Query &query = {})
{
    Expected<journal::Journal> j = journal::Journal::open(path, journal::Access::Read);
    EXPECT_TRUE(j) << j.error().message;
    if (!j)
        return {};
    Expected<std::vector<journal::Row>> rows = j->rows(query);
    EXPECT_TRUE(rows) << rows.error().message;
    return rows ? *rows : std::vector<journal::Row>{};
}

TEST(CidctlJournal, EachRunThatReachedAUnitAddsItsRowWithItsOutcome)
{
    const std::string path = freshJournal("outcomes.sqlite3");
    const std::string file = secretProfile("journal.xml");
    SimProcess good({"--imei", "863000000000011"});
    SimProcess refusing({"--imei", "863000000000012", "--refuse-writes"});
    SimProcess silent({"--silent"});
    SimProcess slow({"--imei", "863000000000014", "--latency", "300"});
    ASSERT_TRUE(good.ok() && refusing.ok() && silent.ok() && slow.ok());
    const Env env{{"CIDCONF_JOURNAL", path}};

    struct Case {
        std::vector<std::string> args;
        const char *command;
        const char *imei;
        const char *result;
    };
    const std::vector<Case> cases = {
        {{"-p", good.port(), "info"}, "info", "863000000000011", "completed"},
        {{"-p", good.port(), "write", file, "--settings-only", "--account", "b12"},
         "write",
         "863000000000011",
         "completed"},
        {{"-p", refusing.port(), "write", file, "--settings-only"},
         "write",
         "863000000000012",
         "device refused"},
        {{"-p", silent.port(), "info"}, "info", "", "no response"},
        // The port never opened: no unit was reached, no row.
        {{"-p", "/dev/cidctl-no-such-port", "info"}, nullptr, nullptr, nullptr},
    };
    std::vector<int> statuses;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const test::Finished run = cidctl(c.args, env);
        statuses.push_back(run.status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{kDone, kDone, kFailed, kNoResponse, kNotOpened}));

    // Stopped by the user while the unit answers its settings read.
    test::Process interrupted({CIDCTL_PATH, "-p", slow.port(), "read", "--settings-only"},
                              Env{{"CIDCONF_JOURNAL", path}, {"CIDCTL_PORT", std::nullopt}});
    ASSERT_TRUE(interrupted.waitForErr("Version read", 30s));
    interrupted.signal(SIGINT);
    const test::Finished stopped = interrupted.wait(10s);
    EXPECT_EQ(stopped.status, 128 + SIGINT) << stopped.err;

    const std::vector<journal::Row> rows = journalRows(path);
    ASSERT_EQ(rows.size(), 5u);
    // Newest first: the interrupted read, then the cases backwards.
    EXPECT_EQ(rows[0].command, "read");
    EXPECT_EQ(rows[0].imei, "863000000000014");
    EXPECT_EQ(rows[0].result, "interrupted");
    EXPECT_EQ(rows[0].exitCode, 128 + SIGINT) << "the status the run ended with";
    for (std::size_t i = 0; i < 4; ++i) {
        const Case &c = cases[3 - i];
        const journal::Row &r = rows[i + 1];
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.imei, c.imei);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.exitCode, statuses[3 - i]);
        EXPECT_EQ(r.port, c.args[1]);
        EXPECT_FALSE(r.station.empty());
        EXPECT_FALSE(r.user.empty());
        EXPECT_TRUE(r.timeUtc.ends_with("Z")) << r.timeUtc;
        EXPECT_GT(r.durationMs, 0);
    }
    // The write names its profile by name and content, and the account number it sent.
    const journal::Row &written = rows[3];
    EXPECT_EQ(written.profileFile, file);
    EXPECT_EQ(written.profileSha256, journal::sha256Hex(readAll(file)));
    EXPECT_EQ(written.account, "B12");
    EXPECT_EQ(written.model, "NEXO-CID-200");
    EXPECT_FALSE(written.firmware.empty());
    for (SimProcess *sim : {&good, &refusing, &silent, &slow})
        EXPECT_EQ(sim->stop(), 0);
}

TEST(CidctlJournal, AParallelWriteAddsARowForEachUnit)
{
    const std::string file = secretProfile("parallel.xml");
    SimProcess first({"--imei", "863000000000021"});
    SimProcess second({"--imei", "863000000000022", "--refuse-writes"});
    ASSERT_TRUE(first.ok() && second.ok());
    // Named on the command line, or by the environment as a bench's service would.
    for (const bool byEnvironment : {false, true}) {
        SCOPED_TRACE(byEnvironment ? "CIDCONF_JOURNAL" : "--journal");
        const std::string path =
            freshJournal(byEnvironment ? "parallel-env.sqlite3" : "parallel.sqlite3");
        std::vector<std::string> args = {"-p", first.port(),     "-p", second.port(), "write",
                                         file, "--settings-only"};
        Env env;
        if (byEnvironment)
            env["CIDCONF_JOURNAL"] = path;
        else
            args.insert(args.end(), {"--journal", path});
        const test::Finished run = cidctl(args, env);
        EXPECT_EQ(run.status, kFailed) << run.err;
        const std::vector<journal::Row> rows = journalRows(path);
        ASSERT_EQ(rows.size(), 2u);
        std::map<std::string, std::pair<std::string, int>> byImei;
        for (const journal::Row &r : rows) {
            byImei[r.imei] = {r.port, r.exitCode};
            EXPECT_EQ(r.command, "write");
            EXPECT_EQ(r.profileSha256, journal::sha256Hex(readAll(file)));
        }
        EXPECT_EQ(byImei["863000000000021"], std::make_pair(first.port(), kDone));
        EXPECT_EQ(byImei["863000000000022"], std::make_pair(second.port(), kFailed));
    }
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
}

// A diff of settings that differ in every secret: the journal says which fields differ, masked,
// and its files hold no secret of either side in any spelling.
TEST(CidctlJournal, NoSecretReachesTheJournalsFiles)
{
    const std::string path = freshJournal("secrets.sqlite3");
    const std::string unitProfile = secretProfile("unit-secrets.xml");
    HeadlessForms other;
    const std::vector<Bytes> otherSecrets = {"5820", "903177", "Zp4otherGPRSk8"};
    other.setText(SettingsBox::edt_passcode, otherSecrets[0]);
    other.setText(SettingsBox::edt_oldpin, otherSecrets[1]);
    other.setText(SettingsBox::edt_g_pwd, otherSecrets[2]);
    other.setText(SettingsBox::edt_port1, "7001");
    other.setText(SettingsBox::edt_port2, "7002");
    const std::string otherProfile =
        writeTemp("other-secrets.xml", profile::saveProfile(other, other));

    SimProcess sim({});
    ASSERT_TRUE(sim.ok());
    const Env env{{"CIDCONF_JOURNAL", path}};
    ASSERT_EQ(
        cidctl({"-p", sim.port(), "write", unitProfile, "--settings-only", "--verify"}, env).status,
        kDone);
    const test::Finished diff =
        cidctl({"-p", sim.port(), "diff", otherProfile, "--settings-only"}, env);
    EXPECT_EQ(diff.status, 6) << diff.err;
    EXPECT_EQ(sim.stop(), 0);

    const std::vector<journal::Row> rows = journalRows(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].command, "diff");
    EXPECT_EQ(rows[0].differences, diff.out) << "the lines diff printed";
    EXPECT_NE(rows[0].differences.find("\"****\""), std::string::npos) << rows[0].differences;

    std::vector<Bytes> secrets = kSecrets;
    secrets.insert(secrets.end(), otherSecrets.begin(), otherSecrets.end());
    for (const char *suffix : {"", "-wal"}) {
        const Bytes bytes = readAll(path + suffix);
        SCOPED_TRACE(path + suffix);
        const auto found = test::findSecret(bytes, secrets);
        EXPECT_FALSE(found) << *found;
    }
}

TEST(CidctlJournal, AJournalThatCannotBeWrittenFailsARunThatWouldHaveSucceeded)
{
    const std::string plain = writeTemp("not-a-folder", "a file");
    const std::string path = plain + "/journal.sqlite3";
    SimProcess good({});
    SimProcess silent({"--silent"});
    ASSERT_TRUE(good.ok() && silent.ok());
    struct Case {
        std::string port;
        int status;  // a run that failed anyway keeps its own status
    };
    for (const Case &c : {Case{good.port(), kFailed}, Case{silent.port(), kNoResponse}}) {
        SCOPED_TRACE(c.port);
        const test::Finished run = cidctl({"-p", c.port, "info", "--json", "--journal", path});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find("cidctl: " + path + ": cannot create the journal: Not a directory"),
                  std::string::npos)
            << run.err;
        const QJsonObject report =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        EXPECT_EQ(report["exit"].toInt(), c.status) << run.out;
        EXPECT_TRUE(report["message"].toString().contains("cannot create the journal")) << run.out;
    }
    EXPECT_EQ(good.stop(), 0);
    EXPECT_EQ(silent.stop(), 0);
}

TEST(CidctlJournal, ListsTheRowsAskedForAsATableCsvOrJson)
{
    const std::string path = freshJournal("listed.sqlite3");
    {
        Expected<journal::Journal> j = journal::Journal::open(path);
        ASSERT_TRUE(j) << j.error().message;
        journal::Row r;
        r.station = "bench-1";
        r.user = "ann";
        r.port = "/dev/ttyUSB0";
        r.model = "GA-09";
        r.firmware = "V1.2";
        r.utcOffset = "+01:00";
        const auto add = [&](const char *time, const char *imei, const char *command, int exit,
                             std::string file, std::string differences) {
            r.timeUtc = time;
            r.imei = imei;
            r.command = command;
            r.exitCode = exit;
            r.result = exit == 0 ? "completed" : exit == 6 ? "different" : "no response";
            r.profileFile = std::move(file);
            r.differences = std::move(differences);
            ASSERT_TRUE(j->add(r));
        };
        add("2026-12-01T08:00:00.000Z", "863000000000031", "write", 0, "north, \"A\".xml", "");
        add("2026-12-02T08:00:00.000Z", "863000000000032", "info", 4, "", "");
        add("2026-12-03T08:00:00.000Z", "863000000000031", "diff", 6, "b.xml",
            "APN: unit \"a\" profile \"b\"\nDevice Password: unit \"****\" profile \"****\"\n");
    }

    // As JSON, a row a line, newest first; the journal from the environment.
    const test::Finished json =
        cidctl({"journal", "--imei", "863000000000031", "--json"}, {{"CIDCONF_JOURNAL", path}});
    ASSERT_EQ(json.status, kDone) << json.err;
    const std::vector<std::string> lines = linesOf(json.out);
    ASSERT_EQ(lines.size(), 2u) << json.out;
    const QJsonObject newest =
        QJsonDocument::fromJson(QByteArray::fromStdString(lines[0])).object();
    EXPECT_EQ(newest["command"].toString(), "diff");
    EXPECT_EQ(newest["exit"].toInt(), 6);
    EXPECT_EQ(newest["differences"].toArray().size(), 2);
    EXPECT_EQ(newest["differences"].toArray()[1].toString(),
              "Device Password: unit \"****\" profile \"****\"");
    const QJsonObject oldest =
        QJsonDocument::fromJson(QByteArray::fromStdString(lines[1])).object();
    EXPECT_EQ(oldest["file"].toString(), "north, \"A\".xml");
    EXPECT_EQ(oldest["utc_offset"].toString(), "+01:00");

    // As CSV, read back by the program's own reader; --journal wins over the environment.
    const test::Finished csv = cidctl({"--journal", path, "journal", "--csv", "--failed"},
                                      {{"CIDCONF_JOURNAL", tempPath("elsewhere.sqlite3")}});
    ASSERT_EQ(csv.status, kDone) << csv.err;
    const auto records = profile::parseCsv(csv.out);
    ASSERT_TRUE(records) << csv.out;
    ASSERT_EQ(records->size(), 3u) << csv.out;
    const std::vector<std::string> &header = (*records)[0].fields;
    const auto column = [&](const std::string &name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    ASSERT_LT(column("differences"), header.size());
    EXPECT_EQ((*records)[1].fields.at(column("differences")),
              "APN: unit \"a\" profile \"b\"\nDevice Password: unit \"****\" profile \"****\"\n");
    EXPECT_EQ((*records)[2].fields.at(column("imei")), "863000000000032");
    EXPECT_EQ((*records)[2].fields.at(column("exit")), "4");

    // As a table for people: a heading, a line per row, the differences under theirs.
    const test::Finished table =
        cidctl({"journal", "--journal", path, "--since", "2026-12-02T09:00+01:00"});
    ASSERT_EQ(table.status, kDone) << table.err;
    const std::vector<std::string> shown = linesOf(table.out);
    ASSERT_EQ(shown.size(), 5u) << table.out;
    EXPECT_TRUE(shown[0].starts_with("time (UTC)")) << table.out;
    EXPECT_TRUE(shown[1].starts_with("2026-12-03T08:00:00.000Z  863000000000031  diff"))
        << table.out;
    EXPECT_EQ(shown[2], "    APN: unit \"a\" profile \"b\"");
    EXPECT_TRUE(shown[4].starts_with("2026-12-02T08:00:00.000Z  863000000000032  info"))
        << table.out;

    // A journal nobody has written yet lists nothing, and is not made by listing it.
    const std::string none = freshJournal("none.sqlite3");
    const test::Finished empty = cidctl({"journal", "--csv", "--journal", none});
    EXPECT_EQ(empty.status, kDone) << empty.err;
    EXPECT_EQ(linesOf(empty.out).size(), 1u) << "the header alone";
    EXPECT_FALSE(std::filesystem::exists(none));
    const test::Finished badSince = cidctl({"journal", "--journal", path, "--since", "monday"});
    EXPECT_EQ(badSince.status, kUsage);
    EXPECT_NE(badSince.err.find("'monday' is no date"), std::string::npos) << badSince.err;
}

}  // namespace
}  // namespace cid
