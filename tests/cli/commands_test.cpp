// cidctl's commands run inside the test program, on Qt's event loop through the qtbridge
// adapters, against a device on a real pseudo-terminal: the simulated converter in a thread, or
// a scripted device where the answer itself is the point. stdout and stderr are strings here,
// so what each command prints and what it leaves on the device can be checked exactly.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QDateTime>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>

#include "cli/cidctl.h"
#include "profile/smscsv.h"
#include "devices.h"
#include "profile/profile.h"
#include "protocol/headlessforms.h"
#include "qtapp.h"
#include "qtbridge/qteventpump.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "sim/devicemodel.h"
#include "support/expected.h"
#include "support/scratch.h"
#include "support/simstate.h"
#include "support/simthread.h"
#include "support/troubledline.h"

namespace cid::cli {
namespace {

// The settings the preset device holds: a new SIM PIN, an account number and all ticks of
// telephone number 1, none of which a profile should lose or keep.
Bytes presetRecord()
{
    Bytes record = sim::DeviceModel::factoryRecord();
    record.replace(10, 6, "654321");
    record[243] = '\xFF';
    record[374] = '\x12';
    record[375] = '\xBC';
    return record;
}

std::string tempPath(const std::string &name)
{
    return cid::test::tempPath("cidctl_", name);
}

std::string writeTemp(const std::string &name, BytesView content)
{
    return cid::test::writeTempFile(tempPath(name), content);
}

// A state file for the simulator: the preset record, and SMS entries as given.
std::string presetState(const test::SimEntries &entries = {})
{
    return writeTemp("state", test::simState(presetRecord(), entries));
}

// The preset unit, after a run that was refused: heard from (the version read on opening) or
// not, and nothing written.
void expectUntouched(const sim::DeviceModel &model, bool opened)
{
    EXPECT_EQ(model.requestCount() > 0, opened);
    EXPECT_EQ(model.record(), presetRecord()) << "nothing written";
    for (int entry = 0; entry < sim::kEntryCount; ++entry)
        ASSERT_TRUE(model.entry(entry).isBlank()) << "entry " << entry;
}

// A profile as the forms would save it, changed by `edit`.
Bytes profileWith(const std::function<void(HeadlessForms &)> &edit)
{
    HeadlessForms forms;
    edit(forms);
    return profile::saveProfile(forms, forms);
}

QJsonObject jsonObject(const std::string &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

class Commands : public ::testing::Test {
protected:
    int run(std::vector<std::string> args)
    {
        out.str({});
        err.str({});
        return runCidctl(args, host);
    }
    std::vector<std::string> errLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(err.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    QCoreApplication &app = test::qtApp();
    QtEventPump pump;
    QtPost post;
    QtReplyTimer timer;
    std::ostringstream out;
    std::ostringstream err;
    Host host{pump, post, timer, out, err};
};

TEST_F(Commands, InfoPrintsTheLabelsTrimmedAndDecodedAsTextOrJson)
{
    sim::HostOptions options;
    options.identity.model = "\xD0\xCD\xBA\xC5 \"A\\B\"";  // 型号 "A\B" in GBK, 10 bytes
    options.identity.version = "V9";
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());

    ASSERT_EQ(run({"-p", device.port(), "info"}), kExitDone) << err.str();
    EXPECT_EQ(out.str(), "model: 型号 \"A\\B\"\nversion: V9\nimei: 869170031234561\n");
    EXPECT_EQ(err.str(), "versioninf receive completes\n");

    ASSERT_EQ(run({"-p", device.port(), "info", "--json", "-q"}), kExitDone) << err.str();
    const QJsonObject json = jsonObject(out.str());
    EXPECT_EQ(json["model"].toString().toStdString(), "型号 \"A\\B\"");
    EXPECT_EQ(json["version"].toString(), "V9");
    EXPECT_EQ(json["imei"].toString(), "869170031234561");
    EXPECT_EQ(err.str(), "");
}

// What --json prints, parsed back as a script would: one object on one line, whatever the end.
TEST_F(Commands, JsonReportsSayHowEachCommandEnded)
{
    const Bytes goodProfile = profileWith([](HeadlessForms &f) {
        f.setText(SettingsBox::edt_g_apn, "cmnet");
    });
    const std::string good = writeTemp("json-good.xml", goodProfile);
    const std::string bad = writeTemp("json-bad.xml", "<not a profile");
    const std::string readOut = tempPath("json-read.xml");
    const std::string missing = tempPath("no-such-port");

    // How the unit answers the factory reset: as it should, with something else, or not at all.
    Bytes resetAnswer = "setok";
    test::ScriptedDevice scripted([&](const Bytes &request) -> Bytes {
        if (request == "#RMAC")
            return sim::DeviceModel().versionReply();
        return request == "#REFA" ? resetAnswer : Bytes();
    });
    ASSERT_TRUE(scripted.ok());
    sim::HostOptions options;
    options.stateFile = presetState();
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());

    const struct {
        std::vector<std::string> args;
        Bytes resetAnswer;
        int status;
        const char *result;
        bool identified;  // the version read happened, so model, version and IMEI are known
    } cases[] = {
        {{"-p", device.port(), "info", "--json"}, "", kExitDone, "completed", true},
        {{"-p", device.port(), "read", "--json", "-o", readOut}, "", kExitDone, "completed", true},
        {{"-p", device.port(), "write", good, "--json"}, "", kExitDone, "completed", true},
        {{"-p", device.port(), "write", bad, "--json"}, "", kExitRefused, "refused", false},
        {{"-p", device.port(), "sms-clear", "--yes", "--json"}, "", kExitDone, "completed", true},
        {{"-p", missing, "info", "--json"}, "", kExitPortNotOpened, "port not opened", false},
        {{"-p", scripted.port(), "factory-reset", "--yes", "--json"}, "setok", kExitDone,
         "completed", true},
        {{"-p", scripted.port(), "factory-reset", "--yes", "--json"}, "refused", kExitFailed,
         "device refused", true},
        {{"-p", scripted.port(), "factory-reset", "--yes", "--json"}, "", kExitNoResponse,
         "no response", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[2] + " " + c.result);
        resetAnswer = c.resetAnswer;
        ASSERT_EQ(run(c.args), c.status) << err.str();
        const std::string printed = out.str();
        ASSERT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        const QJsonObject json = jsonObject(printed);
        EXPECT_EQ(json["command"].toString().toStdString(), c.args[2]);
        EXPECT_EQ(json["port"].toString().toStdString(), c.args[1]);
        EXPECT_EQ(json["result"].toString().toStdString(), c.result);
        EXPECT_EQ(json["exit"].toInt(-1), c.status);
        EXPECT_GE(json["duration_ms"].toInteger(-1), 0);
        EXPECT_EQ(json["imei"].toString().isEmpty(), !c.identified);
        if (c.identified) {
            EXPECT_EQ(json["model"].toString().toStdString(), sim::Identity().model);
        }
        // What went wrong is in the report as well as on stderr.
        EXPECT_EQ(json["message"].toString().isEmpty(), c.status == kExitDone)
            << json["message"].toString().toStdString();
        EXPECT_FALSE(json.contains("differences")) << "nothing was compared";
        // When, and from which file: a script can tell runs and profiles apart.
        EXPECT_TRUE(QDateTime::fromString(json["time"].toString(), Qt::ISODateWithMs).isValid())
            << json["time"].toString().toStdString();
        if (c.args[2] == "write" && c.status == kExitDone) {
            EXPECT_EQ(json["file"].toString().toStdString(), c.args[3]);
            EXPECT_EQ(json["file_sha256"].toString().size(), 64);
        }
    }
}

// A long cable that loses one answer now and then: the window's rule (two resends for a whole
// command) gives up on the third loss, --retries gives every request its own resends.
TEST_F(Commands, RetriesGiveEveryRequestItsOwnResends)
{
    sim::DeviceModel model;
    std::mutex mutex;  // guards asked: the device answers on its own thread
    std::map<Bytes, int> asked;
    const auto times = [&](const Bytes &request) {
        const std::lock_guard lock(mutex);
        return asked[request];
    };
    const auto forget = [&] {
        const std::lock_guard lock(mutex);
        asked.clear();
    };
    test::ScriptedDevice lossy([&](const Bytes &request) -> Bytes {
        const std::lock_guard lock(mutex);
        const bool lost = (request == "#RD10" || request == "#RD30" || request == "#RD50") &&
                          asked[request]++ == 0;
        if (lost)
            return {};
        const std::vector<Bytes> replies = model.feed(request + "\r\n");
        return replies.empty() ? Bytes() : replies.front();
    });
    ASSERT_TRUE(lossy.ok());

    EXPECT_NE(run({"-p", lossy.port(), "sms", "export"}), kExitDone);
    EXPECT_NE(err.str().find("No Response"), std::string::npos) << err.str();
    // The unit answered every resend: the message says a request or answer may have been lost,
    // not only that the unit was late, and names what helps.
    EXPECT_NE(err.str().find("lost on the line"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("--retries N gives every request"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "") << "no table from a read that failed";
    forget();
    ASSERT_EQ(run({"-p", lossy.port(), "sms", "export", "-q", "--retries", "1"}), kExitDone)
        << err.str();
    const std::string csv = out.str();
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 65) << csv;
    EXPECT_EQ(times("#RD30"), 2) << "the lost request went out once more";
    // No resends at all: the first loss ends it.
    forget();
    EXPECT_NE(run({"-p", lossy.port(), "sms", "export", "-q", "--retries", "0"}), kExitDone);
    EXPECT_EQ(times("#RD10"), 1);
    EXPECT_EQ(times("#RD30"), 0) << "it ended at entry 10";
}

// A unit whose acknowledgement of entry 26 never comes (it stored the entry, the answer got
// lost): the run ends, and says which entries the unit holds as sent.
TEST_F(Commands, AWriteThatStopsHalfwaySaysWhatTheUnitNowHolds)
{
    std::string csv = "entry,partition,zone,text\r\n";
    for (int entry = 0; entry < 64; ++entry)
        csv += (entry < 10 ? "0" : "") + std::to_string(entry) + ",12,345,text " +
               std::to_string(entry) + "\r\n";
    const std::string table = writeTemp("halfway.csv", csv);
    const Codec codec("GBK");
    const auto read = profile::smsTableFromCsv(csv, codec);
    ASSERT_TRUE(test::succeeded(read));
    const std::string profile = writeTemp(
        "halfway.xml", profileWith([&](HeadlessForms &f) { profile::putSmsTable(*read, f); }));

    const struct {
        std::vector<std::string> args;
        const char *holds;
    } cases[] = {
        {{"sms", "import", table},
         "the unit now holds: SMS entries 00\u201325 written, 26 not confirmed, 27\u201363 "
         "unchanged"},
        {{"write", profile},
         "the unit now holds: the settings written; SMS entries 00\u201325 written, 26 not "
         "confirmed, 27\u201363 unchanged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::mutex mutex;  // guards model: the device answers on its own thread
        sim::DeviceModel model;
        test::ScriptedDevice lossy([&](const Bytes &request) -> Bytes {
            const std::lock_guard lock(mutex);
            const std::vector<Bytes> replies = model.feed(request + "\r\n");
            if (request.starts_with("#WD26") || replies.empty())
                return {};
            return replies.front();
        });
        ASSERT_TRUE(lossy.ok());
        std::vector<std::string> args{"-p", lossy.port()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_NE(run(args), kExitDone);
        EXPECT_EQ(errLines().back(), std::string("cidctl: ") + c.holds) << err.str();

        // What it says is what the unit holds.
        const std::lock_guard lock(mutex);
        for (int entry = 0; entry < 64; ++entry) {
            const sim::SmsEntry held = model.entry(entry);
            if (entry <= 26)
                EXPECT_EQ(held.message, "text " + std::to_string(entry)) << entry;
            else
                EXPECT_TRUE(held.isBlank()) << entry;
        }
    }
}

// On a terminal a device text cannot steer it: its control characters come escaped.
TEST_F(Commands, DeviceTextsReachATerminalEscaped)
{
    sim::HostOptions options;
    options.identity.model = "\x1b[2JNE\rXO";
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());
    host.outIsTerminal = true;
    ASSERT_EQ(run({"-p", device.port(), "info", "-q"}), kExitDone) << err.str();
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "model: \\x1B[2JNE\\x0DXO");
    host.outIsTerminal = false;
    ASSERT_EQ(run({"-p", device.port(), "info", "-q"}), kExitDone) << err.str();
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "model: \x1b[2JNE\rXO")
        << "a pipe or a file gets the device's bytes";
}

TEST_F(Commands, FactoryResetEndsByWhatTheDeviceAnswers)
{
    const struct {
        Bytes answer;
        int status;
        const char *says;
        std::size_t requests;  // #REFA sent
    } cases[] = {
        {"setok", kExitDone, "恢復出廠設置成功", 1},
        {"setok\r\n", kExitFailed, "answered the factory reset with \"setok\\r\\n\"", 1},
        {"", kExitNoResponse, "No Response", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        test::ScriptedDevice device([&](const Bytes &request) -> Bytes {
            if (request == "#RMAC")
                return sim::DeviceModel().versionReply();
            return request == "#REFA" ? c.answer : Bytes();
        });
        ASSERT_TRUE(device.ok());
        EXPECT_EQ(run({"-p", device.port(), "factory-reset", "--yes"}), c.status) << err.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        const auto requests = device.requests();
        ASSERT_EQ(requests.size(), 1 + c.requests);
        EXPECT_EQ(requests[0].text, "#RMAC") << "the version is read first, as on open";
        for (std::size_t i = 1; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].text, "#REFA");
    }
}

TEST_F(Commands, WriteKeepsTheAccountAndNewPinAndReplacesTheTicks)
{
    const Bytes profile = profileWith([](HeadlessForms &f) {
        f.setText(SettingsBox::edt_g_apn, "cmnet");
        f.setText(SettingsBox::edt_port1, "8080");
        f.setTick(1, 1, true);
        f.setTick(1, 3, true);
    });
    const std::string file = writeTemp("profile.xml", profile);
    const struct {
        std::vector<std::string> extra;
        char low, high;  // the account bytes the device ends with
    } cases[] = {
        {{}, '\x12', '\xBC'},
        {{"--account", "c7"}, '\xC7', '\x00'},
        {{"--account", "1bcd"}, '\xCD', '\x1B'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra.empty() ? "no --account" : c.extra[1]);
        sim::HostOptions options;
        options.stateFile = presetState();
        test::SimThread device(options);
        ASSERT_TRUE(device.ok());
        std::vector<std::string> args = {"-p", device.port(), "write", file, "--settings-only"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(run(args), kExitDone) << err.str();
        EXPECT_EQ(errLines(), (std::vector<std::string>{"versioninf receive completes",
                                                        "sysinf read receive completes",
                                                        "sysinf write completes"}));

        const Bytes record = device.stop().record();
        EXPECT_EQ(record.substr(10, 6), "654321") << "the new SIM PIN read from the device";
        EXPECT_EQ(record[374], c.low);
        EXPECT_EQ(record[375], c.high);
        EXPECT_EQ(record[243], '\x05') << "the profile's ticks only, not the device's too";
        EXPECT_EQ(record.substr(84, 6), "cmnet\xFF");
        EXPECT_EQ(record.substr(48, 2), "\x90\x1F");
    }
}

TEST_F(Commands, WriteRefusesBadInputBeforeTheDeviceChanges)
{
    const std::string badPort =
        writeTemp("port.xml",
                  profileWith([](HeadlessForms &f) { f.setText(SettingsBox::edt_port2, "80x"); }));
    const std::string partial = writeTemp("partial.xml", profileWith([](HeadlessForms &f) {
                                              f.setText(SettingsBox::edt_g_apn, "cmnet");
                                              f.setCell(5, 3, "12");  // entry 27: no zone
                                              f.setCell(7, 3, "Door");
                                          }));
    const std::string broken = writeTemp("broken.xml", "<MyRoot><systeminf>");
    const std::string good = writeTemp("good.xml", profileWith([](HeadlessForms &) {}));
    // As a unit in the field was sent it: an SMS text with line breaks, which went out as a
    // write of "hi" and then as "#REFA", restoring the factory defaults.
    Bytes resetting = profileWith([](HeadlessForms &) {});
    const Bytes emptyArea8 = R"(<area8 partition="" zones="" messages=""/>)";
    resetting.replace(resetting.find(emptyArea8), emptyArea8.size(),
                      R"(<area8 partition="1" zones="2" messages="hi&#13;&#10;#REFA&#13;&#10;"/>)");
    const std::string reset = writeTemp("reset.xml", resetting);
    // Files that are no profile to read: each is refused without a read from it, so the pipe,
    // which has no writer, cannot hold the run.
    const std::string fifo = tempPath("pipe.xml");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string folder = tempPath("folder.xml");
    std::filesystem::create_directories(folder);
    const std::string huge = writeTemp("huge.xml", "");
    std::filesystem::resize_file(huge, profile::kProfileSizeLimit + 1);
    // The engine's message, when the engine refused, what cidctl then says, and whether the
    // device heard anything at all (the version read on opening).
    const struct {
        std::vector<std::string> args;
        const char *engine;
        const char *says;
        bool opened;
    } cases[] = {
        {{"write", badPort},
         "",
         "refused: CMS Server 2 Port: a whole number from 1 to 65535",
         false},
        {{"write", partial}, "SMS entry 27: the zone is missing", "partial.xml refused", true},
        {{"write", broken}, "", "broken.xml refused", false},
        {{"write", good, "--account", "A1"}, "", "--account 'A1' refused", false},
        {{"write", good, "--account", "12345"}, "", "--account '12345' refused", false},
        {{"write", reset},
         "",
         "reset.xml refused: SMS entry 07: the SMS text message holds a control character; delete "
         "it",
         false},
        {{"write", fifo}, "", "pipe.xml is a named pipe (FIFO), not a regular file", false},
        {{"write", "/dev/zero"}, "", "/dev/zero is a device, not a regular file", false},
        {{"write", folder}, "", "folder.xml is a folder, not a regular file", false},
        {{"write", huge}, "", "huge.xml is larger than 16 MiB; nothing was read", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        sim::HostOptions options;
        options.stateFile = presetState();
        test::SimThread device(options);
        ASSERT_TRUE(device.ok());
        std::vector<std::string> args = {"-p", device.port()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(args), kExitRefused) << err.str();
        const auto lines = errLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.says), std::string::npos) << lines.back();
        // Shown once and the run ends there: a wait for the engine's resends would show the
        // conversion failure again, then "No Response".
        if (*c.engine) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), c.engine), 1) << err.str();
            EXPECT_EQ(lines[lines.size() - 2], c.engine);
        }
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "No Response"), 0);

        expectUntouched(device.stop(), c.opened);
    }
}

TEST_F(Commands, WriteDiffAndImportNameEveryValueTheUnitCannotHold)
{
    const auto without = [](Bytes profile, const std::vector<Bytes> &elements) {
        for (const Bytes &name : elements) {
            const std::size_t at = profile.find("<" + name);
            const std::size_t end = profile.find("\r\n", at);
            profile.erase(at, end + 2 - at);
        }
        return profile;
    };
    const auto replaced = [](Bytes profile, const Bytes &from, const Bytes &to) {
        profile.replace(profile.find(from), from.size(), to);
        return profile;
    };
    const Bytes good = profileWith([](HeadlessForms &) {});
    const std::string lacking =
        writeTemp("lacking.xml", without(good, {"edt_passcode", "gprspwd"}));
    const std::string ranges = writeTemp(
        "ranges.xml", replaced(replaced(good, "<alarmtype1>0</alarmtype1>",
                                        "<alarmtype1>all</alarmtype1>"),
                               "<ptltype>0</ptltype>", "<ptltype>7</ptltype>"));
    const std::string wide = writeTemp("wide.xml", profileWith([](HeadlessForms &f) {
                                           f.setText(SettingsBox::edt_port1, "70000");
                                           f.setText(SettingsBox::edt_oldpin, "12345678");
                                           f.setText(SettingsBox::edt_gip1, Bytes(40, 'r'));
                                           const AreaPosition p5 = areaPosition(5);
                                           f.setCell(p5.column, p5.row, "1");
                                           f.setCell(p5.column + 1, p5.row, "2");
                                           f.setCell(p5.column + 2, p5.row, Bytes(81, 'x'));
                                       }));
    const std::string lettered = writeTemp("lettered.xml", profileWith([](HeadlessForms &f) {
                                               f.setText(SettingsBox::edt_alrno2, "(0755)1234");
                                           }));
    Bytes longTexts = "entry,partition,zone,text\r\n05,1,2,";
    for (int i = 0; i < 40; ++i)
        longTexts += "\xE5\x89\x8D";  // 前, two bytes in the unit's code page
    const std::string csv = writeTemp("long.csv", longTexts + "\r\n");

    const struct {
        std::vector<std::string> args;
        std::vector<const char *> says;  // each on a line of its own, in this order
        bool opened;
    } cases[] = {
        {{"write", lacking},
         {"lacking.xml refused: the element <gprspwd> is missing",
          "lacking.xml refused: the element <edt_passcode> is missing; nothing was sent"},
         false},
        {{"diff", lacking}, {"the element <gprspwd> is missing"}, false},
        {{"write", ranges},
         {"the element <alarmtype1> is out of range: a number from 0 to 255",
          "the element <ptltype> is out of range: -1 (none), 0 or 1"},
         false},
        {{"write", wide},
         {"wide.xml refused: Simcard PIN Code: empty, or 4 to 6 digits",
          "wide.xml refused: CMS Server 1 IP/DNS:", "wide.xml refused: CMS Server 1 Port:",
          "wide.xml refused: SMS entry 05, SMS Text Message: at most 72 bytes"},
         false},
        {{"write", "--sms-only", wide}, {"SMS entry 05, SMS Text Message"}, false},
        {{"diff", wide}, {"CMS Server 1 Port: a whole number from 1 to 65535"}, false},
        // A value of the wrong kind may be the unit's own: it is refused once the unit's
        // values are known, before anything is written.
        {{"write", lettered},
         {"lettered.xml refused: Tel No.2: empty, or at most 22 characters: digits, and \"+\" in "
          "front; nothing was written"},
         true},
        {{"sms", "import", csv},
         {"long.csv refused: SMS entry 05, SMS Text Message: at most 72 bytes"},
         false},
        {{"write", "--account", "A1", lettered}, {"--account 'A1' refused"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        sim::HostOptions options;
        options.stateFile = presetState();
        test::SimThread device(options);
        ASSERT_TRUE(device.ok());
        std::vector<std::string> args = {"-p", device.port()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(args), kExitRefused) << err.str();
        const auto lines = errLines();
        std::size_t at = 0;
        for (const char *said : c.says) {
            while (at < lines.size() && lines[at].find(said) == std::string::npos)
                ++at;
            EXPECT_LT(at, lines.size()) << "not said in order: " << said << "\n" << err.str();
        }
        expectUntouched(device.stop(), c.opened);
    }
}

TEST_F(Commands, SettingsOnlyIsNotRefusedForAnSmsTextItDoesNotSend)
{
    Bytes profile = profileWith([](HeadlessForms &f) { f.setText(SettingsBox::edt_g_apn, "net"); });
    const Bytes emptyArea8 = R"(<area8 partition="" zones="" messages=""/>)";
    profile.replace(profile.find(emptyArea8), emptyArea8.size(),
                    R"(<area8 partition="1" zones="2" messages="a&#13;&#10;#REFA"/>)");
    const std::string file = writeTemp("settings-only.xml", profile);
    sim::HostOptions options;
    options.stateFile = presetState();
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());
    EXPECT_EQ(run({"-p", device.port(), "write", "--settings-only", file}), kExitDone) << err.str();
    EXPECT_EQ(run({"-p", device.port(), "write", file}), kExitRefused);
    const sim::DeviceModel &model = device.stop();
    EXPECT_EQ(model.record().substr(84, 4), "net\xFF");
    EXPECT_TRUE(model.entry(7).isBlank());
}

TEST_F(Commands, AProfileReadFromAUnitWritesBackToItEvenWhereItBreaksAHint)
{
    Bytes record = presetRecord();
    record.replace(0, 4, "12ab");  // set by another tool: no 4 digits
    record[48] = '\0';             // port 1 at 0
    record[49] = '\0';
    sim::HostOptions options;
    options.stateFile = writeTemp("odd-state", test::simState(record, {{3, "A1", "002", "x"}}));
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());
    const std::string file = tempPath("odd.xml");
    ASSERT_EQ(run({"-p", device.port(), "read", "-o", file}), kExitDone) << err.str();
    EXPECT_EQ(run({"-p", device.port(), "write", "--settings-only", "--verify", file}), kExitDone)
        << err.str();
    const sim::DeviceModel &model = device.stop();
    EXPECT_EQ(model.record().substr(0, 4), "12ab");
    EXPECT_EQ(model.record().substr(48, 2), Bytes(2, '\0'));
}

TEST_F(Commands, ReadPrintsTheProfileAndEachSmsStep)
{
    sim::HostOptions options;
    options.stateFile =
        presetState({{0, "12", "345", "Front door"}, {63, "07", "012", "\xC7\xB0\xC3\xC5 & <>"}});
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());

    ASSERT_EQ(run({"-p", device.port(), "read", "--sms-only"}), kExitDone) << err.str();
    const std::string profile = out.str();
    EXPECT_EQ(std::count(profile.begin(), profile.end(), '\n'), 92);
    EXPECT_NE(profile.find("<area1 partition=\"12\" zones=\"345\" messages=\"Front door\"/>\r\n"),
              std::string::npos);
    EXPECT_NE(profile.find("<area64 partition=\"07\" zones=\"012\" "
                           "messages=\"\xC7\xB0\xC3\xC5 &amp; &lt;&gt;\"/>\r\n"),
              std::string::npos)
        << "texts stay in the device's code page";
    EXPECT_NE(profile.find("<edt_passcode>5820</edt_passcode>"), std::string::npos)
        << "settings as the forms start";

    std::vector<std::string> expected = {"versioninf receive completes"};
    for (int step = 1; step <= 64; ++step)
        expected.push_back("sms read " + std::to_string(step) + "/64");
    expected.push_back("areainf read receive completes");
    EXPECT_EQ(errLines(), expected);
}

TEST_F(Commands, ReadToAFileWritesWhatStdoutWouldShow)
{
    sim::HostOptions options;
    options.stateFile = presetState();
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());

    ASSERT_EQ(run({"-p", device.port(), "read", "--settings-only"}), kExitDone) << err.str();
    const std::string printed = out.str();
    EXPECT_NE(printed.find("<edt_newpin>654321</edt_newpin>"), std::string::npos);
    EXPECT_NE(printed.find("<alarmtype1>255</alarmtype1>"), std::string::npos);

    const std::string file = tempPath("read.xml");
    writeTemp("read.xml", "old content");
    ASSERT_EQ(run({"-q", "-p", device.port(), "read", "--settings-only", "-o", file}), kExitDone);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "") << "quiet";
    const Expected<Bytes> written = profile::readFile(file);
    ASSERT_TRUE(test::succeeded(written));
    EXPECT_EQ(*written, printed);

    // An output that cannot be written is said before the port opens.
    const std::string nowhere = tempPath("no/such/dir/read.xml");
    EXPECT_EQ(run({"-p", device.port(), "read", "--settings-only", "-o", nowhere}),
              kExitFailed);
    // The file's own error, its path said once.
    EXPECT_EQ(err.str(), "cidctl: cannot create a temporary file beside " + nowhere +
                             ": No such file or directory\n");
}

// "-" is stdin for a FILE read and stdout for -o: never a file of that name.
TEST_F(Commands, ADashReadsStdinAndWritesStdout)
{
    const test::ScratchFolder here;
    ASSERT_TRUE(here.ok());
    const test::CurrentFolder inside(here.path());
    sim::HostOptions options;
    options.stateFile = presetState({{3, "12", "345", "Back door"}});
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());

    const struct {
        std::vector<std::string> args;
        const char *starts;  // what stdout starts with
    } outputs[] = {
        {{"read", "--settings-only", "-o", "-"}, "<?xml"},
        {{"sms", "export", "-o", "-"}, "entry,partition,zone,text\r\n"},
    };
    for (const auto &c : outputs) {
        std::vector<std::string> args = {"-q", "-p", device.port()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(run(args), kExitDone) << err.str();
        EXPECT_TRUE(out.str().starts_with(c.starts)) << out.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_FALSE(std::filesystem::exists("-"));
    }
    EXPECT_NE(out.str().find("03,12,345,Back door\r\n"), std::string::npos) << out.str();

    std::istringstream profile(
        profileWith([](HeadlessForms &f) { f.setText(SettingsBox::edt_g_apn, "cmnet"); }));
    host.in = &profile;
    ASSERT_EQ(run({"-q", "-p", device.port(), "write", "-", "--settings-only"}), kExitDone)
        << err.str();
    std::istringstream csv("entry,partition,zone,text\n05,07,012,Gate\n");
    host.in = &csv;
    ASSERT_EQ(run({"-q", "-p", device.port(), "sms", "import", "-"}), kExitDone) << err.str();
    // A refusal names stdin, and nothing is sent.
    std::istringstream bad("entry,partition,zone,text\n05,7777,012,Gate\n");
    host.in = &bad;
    EXPECT_EQ(run({"-p", device.port(), "sms", "import", "-"}), kExitRefused);
    EXPECT_NE(err.str().find("cidctl: stdin refused: line 2: "), std::string::npos) << err.str();
    host.in = nullptr;

    const sim::DeviceModel &model = device.stop();
    EXPECT_EQ(model.record().substr(84, 6), "cmnet\xFF");
    EXPECT_EQ(model.entry(5).message, "Gate");
    EXPECT_EQ(model.entry(5).zone, "012");
    EXPECT_EQ(model.entry(3).message, "") << "an entry the CSV does not list is written empty";
}

TEST_F(Commands, MonitorPrintsEachDebugLineWithoutAskingTheDeviceAnything)
{
    // 你好 in GBK, then a line the other way, in one burst, again and again.
    test::ScriptedDevice device({}, 150, "RecGprs=4:\xC4\xE3\xBA\xC3\r\nSendGprs=3:abc\r\n");
    ASSERT_TRUE(device.ok());

    ASSERT_EQ(run({"-p", device.port(), "monitor", "--seconds", "1"}), kExitDone) << err.str();
    std::istringstream lines(out.str());
    int received = 0, sent = 0;
    // Each line after its local time: 2026-12-13T11:20:00.123+01:00.
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, stamp, std::regex_constants::match_continuous)) {
            ADD_FAILURE() << "no time stamp: " << line;
            continue;
        }
        line.erase(0, m.length());
        if (line == "recv :你好")
            ++received;
        else if (line == "sent :abc")
            ++sent;
        else
            ADD_FAILURE() << "unexpected line: " << line;
    }
    EXPECT_GE(received, 1);
    EXPECT_GE(sent, 1);
    // A burst cut by the open or by the end may lose one of its two lines.
    EXPECT_LE(std::abs(received - sent), 1);
    EXPECT_TRUE(device.requests().empty()) << "no version read, nothing sent";
    EXPECT_EQ(err.str(), "");
}

TEST_F(Commands, TheSafetyLimitEndsAWaitTheEngineWouldNotEnd)
{
    sim::HostOptions options;
    options.timing.latencyMs = 5000;
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());
    host.limits.commandMs = 300;
    EXPECT_EQ(run({"-p", device.port(), "info"}), kExitFailed);
    EXPECT_NE(err.str().find("gave up waiting for the device (version read)"), std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
}

// The limit is for a wait that sees nothing happen: a transfer that takes longer as a whole
// (a slow unit, resends of its own) but finishes entry after entry runs to its end.
TEST_F(Commands, TheSafetyLimitCountsFromTheLastEntryNotFromTheStart)
{
    sim::HostOptions options;
    options.timing.latencyMs = 60;  // 64 entries: well over the limit below, as a whole
    test::SimThread device(options);
    ASSERT_TRUE(device.ok());
    host.limits.transferMs = 2000;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run({"-p", device.port(), "sms", "export", "-q"}), kExitDone) << err.str();
    EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000))
        << "the transfer as a whole outlasted the limit";
    const std::string csv = out.str();
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 65) << csv;
}

TEST_F(Commands, AStopSignalEndsACommandAndReleasesThePort)
{
    ASSERT_TRUE(pump.stopOnSignals({SIGUSR1}));
    // A device that never answers; the user gives up as soon as the request is out.
    test::ScriptedDevice device([](const Bytes &) {
        ::kill(::getpid(), SIGUSR1);
        return Bytes();
    });
    ASSERT_TRUE(device.ok());
    EXPECT_EQ(run({"-p", device.port(), "info"}), kExitFailed);
    EXPECT_EQ(err.str(), "cidctl: interrupted\n");
    EXPECT_EQ(device.requests().size(), 1u) << "no resend after the stop";
    test::PortHolder next(device.port());
    EXPECT_TRUE(next.holds()) << "the port was closed on the way out";
}

// Two names of one device (a link and its target, as /dev/serial/by-id has them) are refused
// before either is opened, instead of the second finding the port held by ourselves.
TEST_F(Commands, OnePortNamedTwiceUnderTwoNamesIsRefusedBeforeOpening)
{
    const test::ScratchFolder here;
    ASSERT_TRUE(here.ok());
    test::ScriptedDevice device([](const Bytes &) { return Bytes(); });
    ASSERT_TRUE(device.ok());
    const std::string link = here.pathOf("by-id-link");
    ASSERT_EQ(::symlink(device.port().c_str(), link.c_str()), 0);
    const std::string file = writeTemp("twice.xml", profileWith([](HeadlessForms &) {}));
    EXPECT_EQ(run({"-p", device.port(), "-p", link, "write", file}), kExitUsage);
    EXPECT_EQ(err.str(), "cidctl: " + device.port() + " and " + link +
                             " are the same port; name each unit's port once\n");
    EXPECT_TRUE(device.requests().empty());
}

TEST_F(Commands, APortInUseIsNotOpenedAndTheReasonIsSaid)
{
    test::SimThread device;
    ASSERT_TRUE(device.ok());
    // Someone else holds the port: our own link, opened first.
    test::PortHolder holder(device.port());
    ASSERT_TRUE(holder.holds());
    EXPECT_EQ(run({"-p", device.port(), "info"}), kExitPortNotOpened);
    // The holders, as /proc names them: the simulator's thread and the holder are both this
    // process.
    std::string self;
    std::getline(std::ifstream("/proc/self/comm"), self);
    EXPECT_EQ(err.str(), "cidctl: cannot open " + device.port() +
                             ": Error opening serial port: in use\n" + "cidctl: " + device.port() +
                             " is in use by " + self + " (pid " + std::to_string(::getpid()) +
                             "). Close that program and try again.\n");
}

TEST_F(Commands, FramingErrorsOnTheLineAreSaidOnStderrWithTheLikelyCause)
{
    // The simulated device on its pty, behind a driver that counts three framing errors from
    // its third look on.
    test::SimThread device;
    ASSERT_TRUE(device.ok());
    test::setLineTrouble(test::framingErrors(3));
    host.sys = &test::troubledLine();
    EXPECT_EQ(run({"-p", device.port(), "info"}), kExitDone) << err.str();
    host.sys = nullptr;
    const std::vector<std::string> lines = errLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "cidctl: 3 framing errors: wrong speed or a noisy cable?"),
              1)
        << err.str();
}

TEST_F(Commands, ChoosesTheNamedPortThenTheEnvironmentThenTheConfigFileThenTheOnlyAdapter)
{
    const struct {
        std::optional<std::string> option, environment, fromFile;
        std::vector<std::string> listed;    // every port of the machine
        std::vector<std::string> adapters;  // its USB and ACM adapters
        std::optional<std::string> chosen;
        const char *says;
    } cases[] = {
        {"/dev/a", "/dev/b", "/dev/f", {"/dev/c"}, {"/dev/c"}, "/dev/a", ""},
        {std::nullopt, "/dev/b", "/dev/f", {"/dev/c"}, {"/dev/c"}, "/dev/b", ""},
        {std::nullopt, std::nullopt, "/dev/f", {"/dev/c"}, {"/dev/c"}, "/dev/f", ""},
        {std::nullopt, std::nullopt, std::nullopt, {"/dev/c"}, {"/dev/c"}, "/dev/c", ""},
        // A built-in UART is only used when named, even as the only port there is.
        {std::nullopt,
         std::nullopt,
         std::nullopt,
         {"/dev/ttyUSB0", "/dev/ttyS0"},
         {"/dev/ttyUSB0"},
         "/dev/ttyUSB0",
         ""},
        {std::nullopt,
         std::nullopt,
         std::nullopt,
         {"/dev/ttyS0", "/dev/ttyS1"},
         {},
         std::nullopt,
         "no USB or ACM adapter found (built-in ports, used only when named: /dev/ttyS0, "
         "/dev/ttyS1); name a port with -p PORT or CIDCTL_PORT"},
        {std::nullopt,
         std::nullopt,
         std::nullopt,
         {},
         {},
         std::nullopt,
         "no USB or ACM adapter found; name a port"},
        {std::nullopt,
         std::nullopt,
         std::nullopt,
         {"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"},
         {"/dev/ttyUSB0", "/dev/ttyACM0"},
         std::nullopt,
         "several serial ports (/dev/ttyUSB0, /dev/ttyACM0); choose one"},
        // A relative name is a path, as any file name is; a bare name that names nothing here
        // is the device of that name.
        {"fifo1", std::nullopt, std::nullopt, {}, {}, "./fifo1", ""},
        {std::nullopt, "fifo1", std::nullopt, {}, {}, "./fifo1", ""},
        {std::nullopt, std::nullopt, "fifo1", {}, {}, "./fifo1", ""},
        {"ttyS9", std::nullopt, std::nullopt, {}, {}, "/dev/ttyS9", ""},
        {std::nullopt, "ttyS9", std::nullopt, {}, {}, "/dev/ttyS9", ""},
        {"lk/2", std::nullopt, std::nullopt, {}, {}, "lk/2", ""},
    };
    // The current folder holds a file named fifo1, and nothing named ttyS9.
    const test::ScratchFolder here;
    ASSERT_TRUE(here.ok());
    test::writeTempFile(here.pathOf("fifo1"), "");
    const test::CurrentFolder inside(here.path());
    const auto listOf = [](const std::vector<std::string> &paths) {
        std::vector<SerialPort> ports;
        for (const std::string &path : paths)
            ports.push_back({path, {}, {}});
        return ports;
    };
    for (const auto &c : cases) {
        Options options;
        options.port = c.option;
        options.portFromFile = c.fromFile;
        host.portFromEnvironment = c.environment;
        host.listPorts = [&] { return listOf(c.listed); };
        host.listAdapters = [&] { return listOf(c.adapters); };
        std::string error;
        EXPECT_EQ(choosePort(options, host, error), c.chosen);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }

    // One line a port: the path first, then what is known of it, tab-separated.
    host.listPorts = [] {
        return std::vector<SerialPort>{
            {"/dev/c", {}, {}},
            {"/dev/ttyUSB0", "FT232R USB UART (A50285BI)",
             "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
            {"/dev/ttyACM0", "", "/dev/serial/by-id/usb-1234_5678-if00"},
            {"/dev/ttyUSB1", "USB 1a86:7523", ""}};
    };
    host.listAdapters = [&] {
        std::vector<SerialPort> adapters = host.listPorts();
        adapters.erase(adapters.begin());
        return adapters;
    };
    host.portFromEnvironment.reset();
    EXPECT_EQ(run({"info"}), kExitUsage);
    EXPECT_NE(err.str().find("several serial ports (/dev/ttyUSB0, /dev/ttyACM0, /dev/ttyUSB1)"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(run({"ports"}), kExitDone);
    EXPECT_EQ(out.str(),
              "/dev/c\n"
              "/dev/ttyUSB0\tFT232R USB UART (A50285BI)\t"
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
              "/dev/ttyACM0\t\t/dev/serial/by-id/usb-1234_5678-if00\n"
              "/dev/ttyUSB1\tUSB 1a86:7523\n");
}

TEST_F(Commands, UsageHelpVersionAndCodePage)
{
    EXPECT_EQ(run({"info", "--bogus"}), kExitUsage);
    EXPECT_EQ(err.str(), "cidctl: unknown option '--bogus'\nTry 'cidctl --help'.\n");
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(run({"--help"}), kExitDone);
    EXPECT_EQ(out.str().rfind("usage: cidctl ports\n", 0), 0u);

    EXPECT_EQ(run({"--version"}), kExitDone);
    EXPECT_EQ(out.str(), "cidctl " CIDCONF_VERSION "\n");

    // A reader that leaves after the first line of the help (cidctl --help | head -1) takes
    // nothing from what the user asked; one that leaves during a command's output does.
    std::ostream gone(nullptr);
    Host closedOut{pump, post, timer, gone, err};
    closedOut.outReaderLeft = [] { return true; };
    closedOut.listPorts = [] { return std::vector<SerialPort>{{"/dev/c", {}, {}}}; };
    for (const auto &[args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--help"}, kExitDone}, {{"--version"}, kExitDone}, {{"ports"}, kExitFailed}}) {
        err.str({});
        EXPECT_EQ(runCidctl(args, closedOut), status) << args[0];
        EXPECT_EQ(err.str(), status == kExitDone ? ""
                                                 : "cidctl: cannot write the output: the reader "
                                                   "went away or the disk is full\n");
    }

    EXPECT_EQ(run({"-p", "/dev/null", "info", "--codepage", "NO-SUCH-PAGE"}), kExitUsage);
    EXPECT_NE(err.str().find("unknown code page 'NO-SUCH-PAGE'"), std::string::npos);
}

}  // namespace
}  // namespace cid::cli
