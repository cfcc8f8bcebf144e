// The status-bar progress as the engine refreshes it: the link host, the engine over headless
// forms and a scripted device, in virtual time. Every refresh is recorded, so a test sees what
// the panels showed at each send and each tick, not only at the end.

#include "protocol/statusbar.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/codec.h"
#include "link/deviceconnection.h"
#include "link/linkhost.h"
#include "protocol/engine.h"
#include "protocol/headlessforms.h"
#include "protocol/assembly.h"
#include "protocol/pageactions.h"
#include "support/postqueue.h"
#include "support/pty.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/secrets.h"
#include "support/virtualclock.h"

namespace cid {
namespace {

using test::VirtualClock;

// The full-width colon U+FF1A of the progress texts, in UTF-8.
const std::string kColon = "\xEF\xBC\x9A";

std::string readingArea(int step)
{
    return "Reading Area    Current Area" + kColon + std::to_string(step) + "    Missing" + kColon +
           "0";
}

// An open link whose far end is scripted by the test.
class ScriptedConnection : public DeviceConnection {
public:
    bool iscomopen() const override { return true; }
    void senddevice(BytesView text) override
    {
        sent.emplace_back(text);
        if (answer)
            answer(Bytes(text));
    }

    std::vector<Bytes> sent;
    std::function<void(const Bytes &request)> answer;
};

// Keeps every value the status bar was given, one entry per refresh in each list.
class RecordingStatusForms : public HeadlessForms {
public:
    void setProgressPanel(const std::string &utf8) override
    {
        HeadlessForms::setProgressPanel(utf8);
        progressHistory.push_back(utf8);
    }
    void setReplyPanel(BytesView text) override
    {
        HeadlessForms::setReplyPanel(text);
        replyHistory.emplace_back(text);
    }
    void setTimeLabel(const std::string &text) override
    {
        HeadlessForms::setTimeLabel(text);
        timeHistory.push_back(text);
    }
    void setTrueLabel(const std::string &text) override
    {
        HeadlessForms::setTrueLabel(text);
        trueHistory.push_back(text);
    }
    void forgetHistory()
    {
        progressHistory.clear();
        replyHistory.clear();
        timeHistory.clear();
        trueHistory.clear();
    }

    std::vector<std::string> progressHistory;
    std::vector<Bytes> replyHistory;
    std::vector<std::string> timeHistory;
    std::vector<std::string> trueHistory;
};

struct StatusRig {
    // The device's bytes reach the receive handler, all at `at`.
    void arrive(VirtualClock::Ms at, BytesView bytes)
    {
        const Bytes copy(bytes);
        clock.schedule(at, [this, copy] {
            for (char c : copy) {
                const auto byte = static_cast<std::uint8_t>(c);
                host.cm1ReceiveData(host.cm1(), &byte, 1);
            }
        });
    }
    // The device answers requests that start with `prefix` 20 ms after they are sent.
    void answer(const Bytes &prefix, std::function<Bytes(const Bytes &request)> reply)
    {
        connection.answer = [this, prefix, reply](const Bytes &request) {
            if (request.starts_with(prefix))
                arrive(clock.now() + 20, reply(request));
        };
    }
    void settle() { ASSERT_TRUE(clock.runUntilIdle(clock.now() + 60000)); }

    VirtualClock clock;
    test::VirtualReplyTimer timer{clock};
    test::PostQueue post;
    test::RecordingWatchView watch;
    test::RecordingLinkView linkView;
    test::RecordingMessageBox box;
    RecordingStatusForms forms;
    Codec codec{"GBK"};
    ScriptedConnection connection;
    EngineAssembly parts{AssemblySeams{post, timer, box, watch, linkView, forms, forms, forms,
                                       forms, forms, codec, &connection, nullptr, &clock}};
    LinkHost &host = parts.link;
    ttstatusbar &statusbar = parts.statusbar;
    tmonitor &engine = parts.engine;
    PageActions &actions = parts.actions;
};

// A version read that ends: panel 0 said what it did while it ran and is empty after it.
void readVersion(StatusRig &rig)
{
    rig.answer("#RMAC", [](const Bytes &) {
        return "#RMAC:" + Bytes(12, 'v') + "|VERSION:|" + Bytes(13, 'v') + "|IMEI:|" +
               Bytes(15, 'v') + "\r\n";
    });
    rig.actions.readVersion();
    rig.settle();
    ASSERT_EQ(rig.box.shown, std::vector<std::string>{"versioninf receive completes"});
    ASSERT_EQ(rig.forms.progressHistory,
              (std::vector<std::string>{"Reading Version", "Reading Version", ""}));
    ASSERT_EQ(rig.engine.pendingcode(), 0);
    rig.connection.answer = nullptr;
    rig.box.shown.clear();
    rig.forms.forgetHistory();
}

TEST(StatusBar, UnaskedBytesEmptyPanel0AndShowInPanel1)
{
    StatusRig rig;
    readVersion(rig);

    rig.arrive(rig.clock.now() + 1000, "RecGprs=2:ok\r\n");
    rig.settle();
    EXPECT_EQ(rig.forms.progressHistory, std::vector<std::string>{""});
    EXPECT_EQ(rig.forms.replyHistory, std::vector<Bytes>{"RecGprs=2:ok "});
    EXPECT_EQ(rig.forms.timeLabel, "0");
    EXPECT_EQ(rig.forms.trueLabel, "0");  // the tick switched the timer off before the refresh
}

TEST(StatusBar, RetryCountAndTimerStateOfASilentVersionRead)
{
    StatusRig rig;
    rig.actions.readVersion();
    rig.settle();

    ASSERT_EQ(rig.box.shown, std::vector<std::string>{"No Response"});
    ASSERT_EQ(rig.connection.sent.size(), 3u);
    // send, tick, resend, tick, resend, tick; then the end of the command empties panel 0
    EXPECT_EQ(rig.forms.timeHistory, (std::vector<std::string>{"0", "0", "1", "1", "2", "2"}));
    EXPECT_EQ(rig.forms.trueHistory, (std::vector<std::string>{"1", "0", "1", "0", "1", "0"}));
    std::vector<std::string> progress(6, "Reading Version");
    progress.emplace_back();
    EXPECT_EQ(rig.forms.progressHistory, progress);
    EXPECT_EQ(rig.forms.replyHistory, std::vector<Bytes>(7, ""));
}

// Entry nn answers with partition 12, zone 345 and the text "entry nn".
Bytes areaReply(const Bytes &request)
{
    return "#RD12345entry " + request.substr(3, 2) + "\r\n";
}

TEST(StatusBar, SmsReadShowsTheStepWithoutLeadingZeros)
{
    StatusRig rig;
    rig.answer("#RD", areaReply);
    rig.actions.readSmsTable();
    rig.settle();
    ASSERT_EQ(rig.box.shown, std::vector<std::string>{"areainf read receive completes"});
    ASSERT_EQ(rig.connection.sent.size(), 64u);

    // Code 7's own refresh, then the send of step 1; then per step k the tick that handles
    // its reply (the request builder has left k - 1) and the send of step k + 1 from inside
    // that tick; the last tick shows 63, and the end of the read empties the panel.
    std::vector<std::string> progress{readingArea(0), readingArea(1)};
    std::vector<Bytes> reply{"", ""};
    for (int k = 1; k <= 64; ++k) {
        const Bytes entry = k - 1 < 10 ? "0" + std::to_string(k - 1) : std::to_string(k - 1);
        const Bytes shown = "#RD12345entry " + entry + " ";
        progress.push_back(readingArea(k - 1));
        reply.push_back(shown);
        if (k < 64) {
            progress.push_back(readingArea(k + 1));
            reply.push_back(shown);
        }
    }
    progress.emplace_back();
    reply.emplace_back();  // the end of the read lets the last reply go
    EXPECT_EQ(rig.forms.progressHistory, progress);
    EXPECT_EQ(rig.forms.replyHistory, reply);
    EXPECT_EQ(rig.forms.replyPanel, "");
    EXPECT_EQ(rig.forms.progressHistory.at(1),
              "Reading Area    Current Area\xEF\xBC\x9A"
              "1    Missing\xEF\xBC\x9A"
              "0");
    EXPECT_EQ(rig.forms.progressPanel, "");

    rig.forms.forgetHistory();
    rig.arrive(rig.clock.now() + 10, "x");
    rig.settle();
    EXPECT_EQ(rig.forms.progressHistory, std::vector<std::string>{""});
}

// Each command names itself while it runs, so nothing an earlier command said stands beside
// it, and the panel is empty again once it ends.
TEST(StatusBar, EveryCommandSaysWhatItDoesUntilItEnds)
{
    struct Case {
        const char *name;
        std::function<void(PageActions &)> click;
        std::uint8_t pending;
        std::vector<std::string> says;  // in the order first shown
    };
    const Case cases[] = {
        {"settings read", [](PageActions &a) { a.readSettings(); }, 1, {"Reading settings"}},
        {"settings write", [](PageActions &a) { a.writeSettings(); }, 2, {"Writing settings"}},
        {"SMS write",
         [](PageActions &a) { a.writeSmsTable(); },
         6,
         {"Writing SMS table    0/64", "Writing SMS table    1/64", "Writing SMS table    63/64"}},
        {"SMS clear",
         [](PageActions &a) { a.clearSmsTable(); },
         6,
         {"Clearing SMS table    0/64", "Clearing SMS table    1/64",
          "Clearing SMS table    63/64"}},
        {"factory reset",
         [](PageActions &a) { a.factoryReset(); },
         11,
         {"Restoring factory defaults"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusRig rig;
        readVersion(rig);
        // The SMS table is acknowledged entry by entry; everything else meets silence.
        rig.answer("#WD", [](const Bytes &) { return Bytes("OK\r\n"); });
        c.click(rig.actions);
        EXPECT_EQ(rig.engine.pendingcode(), c.pending);
        rig.settle();
        EXPECT_EQ(rig.engine.pendingcode(), 0);
        std::vector<std::string> shown = rig.forms.progressHistory;
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.back(), "") << "the end of the command";
        shown.pop_back();
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        for (const std::string &text : c.says)
            EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;
        EXPECT_EQ(shown.front(), c.says.front());
        EXPECT_EQ(std::find(shown.begin(), shown.end(), "Reading Version"), shown.end());
        EXPECT_EQ(std::find(shown.begin(), shown.end(), ""), shown.end());
    }
}

TEST(StatusBar, Panel1Holds150CharactersThenCrLfBecomesOneSpace)
{
    const Bytes zhong = "\xD6\xD0";  // GBK "中", one character in two bytes
    Bytes zhong150;
    for (int i = 0; i < 150; ++i)
        zhong150 += zhong;
    struct Case {
        const char *name;
        Bytes received;
        Bytes shown;
    };
    const Case cases[] = {
        {"pair", "abc\r\ndef", "abc def"},
        {"lone CR and LF", "a\rb\nc", "a\rb\nc"},
        {"LF CR LF CR", "\n\r\n\r", "\n \r"},
        {"CR CR LF LF", "\r\r\n\n", "\r \n"},
        {"long ASCII", Bytes(200, 'x'), Bytes(150, 'x')},
        {"pair cut in two", Bytes(149, 'x') + "\r\nyy", Bytes(149, 'x') + "\r"},
        {"pair inside the cut", Bytes(148, 'x') + "\r\nyy", Bytes(148, 'x') + " "},
        {"pairs only",
         [] {
             Bytes b;
             for (int i = 0; i < 100; ++i)
                 b += "\r\n";
             return b;
         }(),
         Bytes(75, ' ')},
        {"double-byte characters", zhong150 + "abc", zhong150},
        {"double-byte last", Bytes(149, 'a') + zhong + "b", Bytes(149, 'a') + zhong},
        {"byte not in the code page", Bytes(149, 'a') + "\xFF" + "b", Bytes(149, 'a') + "\xFF"},
        {"zero byte", std::string("ab\0cd", 5), std::string("ab\0cd", 5)},
    };
    for (const Case &c : cases) {
        StatusRig rig;
        rig.arrive(0, c.received);
        rig.settle();
        ASSERT_EQ(rig.forms.replyHistory.size(), 1u) << c.name;
        EXPECT_EQ(toHexDigits(rig.forms.replyPanel), toHexDigits(c.shown)) << c.name;
        EXPECT_EQ(rig.statusbar.replytext(), c.shown) << c.name;
    }
}

// A settings record in ASCII and 0x00 bytes, one character each, so that panel 1 shows exactly
// its first 150 bytes: the four secrets given, the other texts padded with dots.
Bytes asciiRecord(const Bytes &password, const Bytes &pin, const Bytes &newPin,
                  const Bytes &gprsPassword)
{
    const auto field = [](const Bytes &text, std::size_t width) {
        return text + Bytes(width - text.size(), '.');
    };
    Bytes record = field(password, 4) + field(pin, 6) + field(newPin, 6) +
                   field("cms.example.net", 32) + "90" + field("10.0.0.2", 32) + "90" +
                   field("cmnet", 16) + field("user", 16) + field(gprsPassword, 16) +
                   field("13800138000", 22) + field("", 88);
    record += Bytes(10, '\0') + field("Door", 60) + field("Exit", 60) + "\x01\x30\x12\xBC";
    return record;
}

// The record's secrets, where the page masks their boxes, as the status bar must show them.
Bytes withSecretsMasked(Bytes bytes)
{
    for (auto [offset, width] :
         {std::pair<std::size_t, std::size_t>{0, 4}, {4, 6}, {10, 6}, {116, 16}}) {
        if (offset < bytes.size())
            bytes.replace(offset, std::min(width, bytes.size() - offset),
                          std::min(width, bytes.size() - offset), '*');
    }
    return bytes;
}

TEST(StatusBar, ASettingsRecordShowsItsSecretsMasked)
{
    const Bytes password = "7391", pin = "482615", newPin = "593704",
                gprsPassword = "Qx7gprsPW9k2mZ4t";
    const Bytes record = asciiRecord(password, pin, newPin, gprsPassword);
    ASSERT_EQ(record.size(), 376u);
    struct Case {
        const char *name;
        Bytes reply;
        std::vector<Bytes> secrets;  // none of which may show
    };
    const Case cases[] = {
        {"the record", record, {password, pin, newPin, gprsPassword}},
        {"the record and more", record + "\r\nOK\r\n", {password, pin, newPin, gprsPassword}},
        // Shown where the page takes the record from, so the masks fall on the secrets.
        {"a debug line in front", "RecGprs=5:hello\r\n" + record,
         {password, pin, newPin, gprsPassword}},
        // Masked before CR LF pairs become one space, so nothing shifts into the open.
        {"CR LF inside the secrets",
         asciiRecord("Ab\r\n", "Pq\r\n\r\n", "\r\nKk", "Zz\r\nZz"),
         {"Ab", "Pq", "Kk", "Zz"}},
        {"double-byte password",
         asciiRecord("\xB7\xC0\xC7\xF8", "1", "2", "3"),
         {"\xB7\xC0\xC7\xF8"}},
        {"cut inside the new PIN", record.substr(0, 12), {password, pin, newPin.substr(0, 2)}},
        {"cut inside the GPRS password",
         record.substr(0, 120),
         {password, pin, newPin, gprsPassword.substr(0, 4)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusRig rig;
        rig.answer("#RSYS", [&c](const Bytes &) { return c.reply; });
        rig.actions.readSettings();
        rig.settle();
        // The first panel to show the reply shows it masked, and no panel ever shows a secret
        // (a reply too short for the record is shown while the engine waits for the rest).
        const Bytes shown = withSecretsMasked(proto::withoutDebugLines(c.reply)).substr(0, 150);
        bool seen = false;
        for (const Bytes &panel : rig.forms.replyHistory) {
            if (!panel.empty() && !seen) {
                EXPECT_EQ(toHexDigits(panel), toHexDigits(shown));
                seen = true;
            }
            const auto found = test::findSecret(panel, c.secrets);
            EXPECT_FALSE(found) << *found;
        }
        EXPECT_TRUE(seen);
        if (c.reply.size() >= 376) {
            ASSERT_EQ(rig.box.shown, std::vector<std::string>{"sysinf read receive completes"});
            // The boxes got the record as it came.
            EXPECT_EQ(rig.forms.text(SettingsBox::edt_passcode),
                      proto::withoutDebugLines(c.reply).substr(0, 4));
        } else {
            EXPECT_EQ(rig.box.shown, std::vector<std::string>{"No Response"});
        }
    }
}

// ---- a port that will not open ----

// The serial component's open, made to fail with the errno the test chooses (0: the real open).
int g_forcedOpenErrno = 0;

const SysApi &forcingApi()
{
    static const SysApi api = [] {
        SysApi a = SysApi::system();
        a.open = [](const char *path, int flags) {
            if (g_forcedOpenErrno != 0) {
                errno = g_forcedOpenErrno;
                return -1;
            }
            return SysApi::system().open(path, flags);
        };
        return a;
    }();
    return api;
}

// The engine on the real serial component, as the window has it.
struct OpenRig {
    ~OpenRig() { g_forcedOpenErrno = 0; }
    VirtualClock clock;
    test::VirtualReplyTimer timer{clock};
    test::PostQueue post;
    test::RecordingWatchView watch;
    test::RecordingLinkView linkView;
    test::RecordingMessageBox box;
    RecordingStatusForms forms;
    Codec codec{"GBK"};
    EngineAssembly parts{AssemblySeams{post, timer, box, watch, linkView, forms, forms, forms,
                                       forms, forms, codec, nullptr, &forcingApi(), &clock}};
};

TEST(StatusBar, AFailedOpenSaysWhyInPanel0AndShowsNoBox)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const std::string port = pty.slavePath();
    const test::ScratchFolder scratch("cid_openfailure_");
    ASSERT_TRUE(scratch.ok());
    const std::string plainFile = test::writeTempFile(scratch.pathOf("ttyFILE"), "not a tty");
    const std::string folder = scratch.pathOf("ttyFOLDER");
    std::filesystem::create_directory(folder);
    // Another program holds the port: the fake /proc lists it.
    const std::filesystem::path fakeProc = scratch.path() / "proc";
    std::filesystem::create_directories(fakeProc / "4242" / "fd");
    std::ofstream(fakeProc / "4242" / "comm") << "minicom\n";
    std::filesystem::create_symlink(port, fakeProc / "4242" / "fd" / "3");
    const std::filesystem::path emptyProc = scratch.path() / "emptyproc";
    std::filesystem::create_directories(emptyProc);

    // A group to join: dialout where there is one, else a group with no name.
    const group *dialout = ::getgrnam("dialout");
    const gid_t joinable = dialout ? dialout->gr_gid : 54321;
    const std::string joinableName = dialout ? "dialout" : "54321";

    struct Case {
        const char *name;
        std::string path;
        int err;                     // the open's errno; 0: what the path itself gives
        std::optional<gid_t> group;  // the device's group, mode 0660
        std::string procRoot = "/proc";
        std::string says;
    };
    const std::vector<Case> cases = {
        {"permission, a group to join", port, EACCES, joinable, "/proc",
         "Permission denied: " + port + " belongs to the group " + joinableName +
             ". Add yourself with sudo usermod -aG " + joinableName + " $USER, then log in again."},
        {"permission, the superuser's group", port, EACCES, 0, "/proc",
         "Permission denied: " + port +
             " is closed to you. Ask the administrator for read and write access."},
        {"in use, the holder listed", port, EBUSY, std::nullopt, fakeProc.string(),
         port + " is in use by minicom (pid 4242). Close that program and try again."},
        {"in use, the holder hidden", port, EBUSY, std::nullopt, emptyProc.string(),
         port + " is in use by another program, which cannot be told (it may run as another "
                "user). Close it and try again."},
        {"missing", "/dev/cidconf-no-such-port", 0, std::nullopt, "/proc",
         "/dev/cidconf-no-such-port is not there: the adapter is unplugged or the name is "
         "wrong. Plug it in and choose the port again."},
        {"adapter gone under its node", port, ENODEV, std::nullopt, "/proc",
         port + " is not there: the adapter is unplugged or the name is wrong. Plug it in and "
                "choose the port again."},
        {"regular file", plainFile, 0, std::nullopt, "/proc",
         plainFile + " is not a serial port. Choose the port of the adapter."},
        {"a device that is no terminal", "/dev/null", 0, std::nullopt, "/proc",
         "/dev/null is not a serial port. Choose the port of the adapter."},
        {"folder", folder, 0, std::nullopt, "/proc",
         folder + " is not a serial port. Choose the port of the adapter."},
        {"anything else", port, ENOMEM, std::nullopt, "/proc",
         "Cannot open " + port + ": " + std::strerror(ENOMEM)},
    };
    std::string unavailable;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.group) {
            if (::chown(port.c_str(), static_cast<uid_t>(-1), *c.group) != 0 ||
                ::chmod(port.c_str(), 0660) != 0) {
                unavailable += std::string(c.name) + ": " + std::strerror(errno) + "; ";
                continue;
            }
        }
        OpenRig rig;
        rig.parts.link.comtest().setProcRoot(c.procRoot);
        g_forcedOpenErrno = c.err;
        rig.forms.setProgressPanel("Reading Version");  // what the last command left
        rig.parts.actions.openOrClosePort(rig.parts.link.comtest(), c.path);
        EXPECT_FALSE(rig.parts.link.comtest().iscomopen());
        EXPECT_EQ(rig.forms.progressPanel, c.says);
        EXPECT_TRUE(rig.box.shown.empty()) << rig.box.shown.front();
        EXPECT_EQ(rig.linkView.caption, "Open Com");
        EXPECT_EQ(rig.linkView.picture, LinkPicture::Closed);
    }
    if (!unavailable.empty())
        GTEST_SKIP() << "not made on this machine: " << unavailable;
}

TEST(StatusBar, APortLockedByAProgramNamesItFromProcAndTheReasonGoesOnceAPortOpens)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const std::string port = pty.slavePath();
    std::string self;
    std::getline(std::ifstream("/proc/self/comm"), self);
    OpenRig rig;
    Tcomtest &com = rig.parts.link.comtest();
    {
        // This very process holds the port, the way another program's lock would.
        const int holder = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        com.togglecom(port);
        ::close(holder);
    }
    EXPECT_FALSE(com.iscomopen());
    EXPECT_EQ(rig.forms.progressPanel, port + " is in use by " + self + " (pid " +
                                           std::to_string(::getpid()) +
                                           "). Close that program and try again.");
    // The watch window's "open com" starts no command: the stale reason goes by itself.
    com.togglecom(port);
    ASSERT_TRUE(com.iscomopen());
    EXPECT_EQ(rig.forms.progressPanel, "");
    EXPECT_TRUE(rig.box.shown.empty());
}

}  // namespace
}  // namespace cid
