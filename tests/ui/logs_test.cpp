// The Tools menu's logs for support, against the simulated converter over a real pty: "Trace to
// File…" traces the window's traffic with the secrets masked until it is unticked, and "Save
// Debug Log…" keeps the GPRS Debug page's two memos in a text file. Files come through the
// window's file-dialog seam, answered by the test.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/files.h"
#include "protocol/codecs.h"
#include "support/expected.h"
#include "support/faultguard.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/secrets.h"
#include "support/simthread.h"
#include "support/tracereader.h"
#include "ui/configurator.h"
#include "ui/debugpage.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

// Fixture for the Tools menu tests: a simulated unit on a pty, a window whose message boxes are
// recorded in m_box, and a file dialog answered from m_chosen, with each question it gets kept in
// m_asked.
class WindowLogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file these tests write goes in this folder, and some tests check its names(), so
        // without it nothing else can run.
        ASSERT_TRUE(m_scratch.ok());
        sim::HostOptions options;
        options.timing.latencyMs = 5;
        // Replies carry debug lines, so the trace test can show that stripping them with
        // withoutDebugLines still leaves whole answers.
        options.timing.chatterInReplies = true;
        options.chatterMs = 100;
        m_sim = std::make_unique<test::SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());
        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = m_sim->port();
        // The dialog seam records the mode and the proposed name, ignores the second argument, and
        // returns m_chosen; an empty optional is how a test stands for the user cancelling.
        o.chooseFile = [this](Configurator::FileMode mode, const QString &,
                              const QString &proposed) {
            m_asked.push_back({mode, proposed});
            return m_chosen;
        };
        m_app = std::make_unique<Configurator>(o);
    }
    // The window is destroyed before the simulator, so it never outlives the unit it may still be
    // talking to.
    void TearDown() override
    {
        m_app.reset();
        m_sim.reset();
    }

    MainWindow &window() { return m_app->mainWindow(); }
    // Finds a Tools menu item by objectName. If the menu or the item is missing it records a
    // non-fatal failure and returns nullptr, which callers then ASSERT against.
    QAction *action(const char *name)
    {
        auto *tools = window().findChild<QMenu *>("toolsMenu");
        EXPECT_NE(tools, nullptr);
        if (!tools)
            return nullptr;
        const auto actions = tools->actions();
        const auto found = std::find_if(actions.begin(), actions.end(),
                                        [&](QAction *a) { return a->objectName() == name; });
        EXPECT_NE(found, actions.end()) << name;
        return found == actions.end() ? nullptr : *found;
    }
    void click(const char *name)
    {
        QTest::mouseClick(window().findChild<QPushButton *>(name), Qt::LeftButton);
    }
    // Waits up to 20 s for the text to have been shown at least `times` times. Counting lets a
    // test wait for the second box with the same words.
    bool shown(const std::string &text, std::size_t times = 1)
    {
        return QTest::qWaitFor([&] { return timesShown(text) >= times; }, 20000);
    }
    std::size_t timesShown(const std::string &text) const
    {
        return static_cast<std::size_t>(std::count(m_box.shown.begin(), m_box.shown.end(), text));
    }
    // A failed read is recorded and yields empty bytes, so the comparisons that follow fail rather
    // than crash.
    Bytes contentOf(const std::string &path)
    {
        const Expected<Bytes> content = readFile(path);
        EXPECT_TRUE(test::succeeded(content));
        return content.valueOr(Bytes());
    }

    // One request made to the file dialog.
    struct Asked {
        Configurator::FileMode mode;
        QString proposed;
    };
    test::ScratchFolder m_scratch{"cid_ui_logs_"};
    test::RecordingMessageBox m_box;
    std::unique_ptr<test::SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
    // The dialog's next answer; nullopt means cancelled.
    std::optional<QString> m_chosen;
    std::vector<Asked> m_asked;
};

TEST_F(WindowLogs, TraceToFileTracesTheTrafficWithSecretsMaskedUntilUnticked)
{
    // Values typed into the four secret fields; none may appear in the raw file, the sent bytes or
    // the received bytes.
    const Bytes password = "7391", oldPin = "482615", newPin = "593704",
                gprsPassword = "Qx8eapbVS7s9qC7h";
    const std::vector<Bytes> secrets = {password, oldPin, newPin, gprsPassword};
    QAction *trace = action("traceToFile");
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(trace->isCheckable());
    EXPECT_EQ(withoutMnemonic(trace->text()), "Trace to File…");

    // Cancelled, and a file that cannot be opened: no trace, the item stays unticked.
    m_chosen.reset();
    // Cancelled: the item stays unticked, tracing stays off and no box is shown.
    trace->trigger();
    EXPECT_FALSE(trace->isChecked());
    EXPECT_FALSE(m_app->tracing());
    EXPECT_TRUE(m_box.shown.empty());
    // The folder does not exist, so opening fails with ENOENT and one box carries its strerror
    // text.
    m_chosen = QString::fromStdString(m_scratch.pathOf("no-such-folder/trace.log"));
    trace->trigger();
    EXPECT_FALSE(trace->isChecked());
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown.back(), "cannot open " + m_scratch.pathOf("no-such-folder/trace.log") +
                                      ": No such file or directory");

    const std::string path = m_scratch.pathOf("trace.log");
    m_chosen = QString::fromStdString(path);
    trace->trigger();
    ASSERT_TRUE(trace->isChecked());
    ASSERT_FALSE(m_asked.empty());
    EXPECT_EQ(m_asked.back().mode, Configurator::FileMode::SaveLog);
    // Ticking creates the file at once, readable only by its owner (mode 0600).
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    SettingsPage &page = window().settingsPage();
    page.setText(SettingsBox::edt_passcode, password);
    page.setText(SettingsBox::edt_oldpin, oldPin);
    page.setText(SettingsBox::edt_newpin, newPin);
    page.setText(SettingsBox::edt_g_pwd, gprsPassword);
    page.setText(SettingsBox::edt_port1, "7001");
    page.setText(SettingsBox::edt_port2, "7002");
    click("btn_opencom");
    ASSERT_TRUE(shown("versioninf receive completes"));
    click("btn2");
    ASSERT_TRUE(shown("sysinf write completes"));
    // The field is cleared before the read, so its coming back filled proves the value went to the
    // unit and returned.
    page.setText(SettingsBox::edt_g_pwd, "");
    click("btn1");
    ASSERT_TRUE(shown("sysinf read receive completes"));
    ASSERT_EQ(page.text(SettingsBox::edt_g_pwd), gprsPassword) << "it went to the unit and back";

    trace->trigger();
    EXPECT_FALSE(trace->isChecked());
    EXPECT_FALSE(m_app->tracing());
    const Bytes text = contentOf(path);
    const test::ReadTrace read = test::readTrace(text);
    EXPECT_TRUE(read.faults.empty()) << read.faults.front();
    // Tracing started before any port was open, so the first note says so; the open and the stop
    // each add one note.
    EXPECT_EQ(read.notes,
              (std::vector<std::string>{"cidconf " CIDCONF_VERSION ": trace started; no port open",
                                        "port " + m_sim->port() + " opened", "trace stopped"}));
    const Bytes sent = read.sent(), received = read.received();
    for (const char *request : {"#RMAC\r\n", "#WSYS", "#RSYS\r\n"})
        EXPECT_NE(sent.find(request), Bytes::npos) << request;
    EXPECT_NE(received.find("RecGprs="), Bytes::npos);
    // The unit put debug lines inside its answers; without them the answers read whole.
    EXPECT_NE(proto::withoutDebugLines(received).find("OK\r\n"), Bytes::npos);
    // findSecret returns the secret it found, which the failure message prints.
    for (const Bytes *where : {&text, &sent, &received}) {
        const auto found = test::findSecret(*where, secrets);
        EXPECT_FALSE(found) << *found;
    }

    // Unticked: nothing more goes to the file.
    m_box.shown.clear();
    // After unticking, a fresh version read must leave the file exactly as it was.
    click("btn_rmac");
    ASSERT_TRUE(shown("versioninf receive completes"));
    EXPECT_EQ(contentOf(path), text);
}

TEST_F(WindowLogs, ATraceThatCannotBeWrittenStopsAndSaysWhy)
{
    QAction *trace = action("traceToFile");
    ASSERT_NE(trace, nullptr);
    // /dev/full is a device, so it is refused before anything is written: one box, and no
    // question.
    m_chosen = QStringLiteral("/dev/full");
    trace->trigger();
    ASSERT_TRUE(shown("/dev/full is a device, not a regular file; nothing was written"));
    EXPECT_FALSE(trace->isChecked());
    EXPECT_FALSE(m_app->tracing());
    EXPECT_EQ(m_box.shown.size(), 1u) << "said once";
    EXPECT_TRUE(m_box.asked.empty()) << "no answer could make a device a trace file";

    // The next trace starts afresh.
    const std::string path = m_scratch.pathOf("trace.log");
    m_chosen = QString::fromStdString(path);
    trace->trigger();
    // A later trace to a regular file works, and holds the version request sent when the port
    // opens.
    EXPECT_TRUE(trace->isChecked());
    click("btn_opencom");
    ASSERT_TRUE(shown("versioninf receive completes"));
    trace->trigger();
    const test::ReadTrace read = test::readTrace(contentOf(path));
    EXPECT_TRUE(read.faults.empty()) << read.faults.front();
    EXPECT_NE(read.sent().find("#RMAC\r\n"), Bytes::npos);
}

// The trace's file fails under it while traffic flows: here it may not grow past what it holds
// when the port opens (a file size limit, which stops root too).
TEST_F(WindowLogs, ATraceThatFailsPartWayStopsUnticksAndSaysWhyOnce)
{
    QAction *trace = action("traceToFile");
    ASSERT_NE(trace, nullptr);
    const std::string path = m_scratch.pathOf("trace.log");
    m_chosen = QString::fromStdString(path);
    trace->trigger();
    ASSERT_TRUE(trace->isChecked());
    const Bytes started = contentOf(path);
    ASSERT_FALSE(started.empty()) << "the trace's first note is written at once";

    // EFBIG is the error a write gets when it goes past the process's file size limit.
    const std::string why = "cannot write " + path + ": " + std::strerror(EFBIG);
    {
        test::FaultGuard guard;
        guard.limitFileSize(started.size());
        // limitFileSize may have failed fatally; the rest of the block depends on the limit being
        // in place.
        ASSERT_FALSE(HasFatalFailure());
        click("btn_opencom");
        ASSERT_TRUE(shown(why));
        EXPECT_FALSE(trace->isChecked());
        EXPECT_FALSE(m_app->tracing());
        ASSERT_TRUE(shown("versioninf receive completes"));
        // More traffic: the stopped trace neither writes nor says it again.
        click("btn_rmac");
        // Waiting for the second version box proves the second read finished while the failure was
        // still shown only once.
        ASSERT_TRUE(shown("versioninf receive completes", 2));
        EXPECT_EQ(timesShown(why), 1u);
        EXPECT_TRUE(m_box.asked.empty());
    }
    // Once the guard's scope ends, the file holds exactly what it held before: no partial record
    // was left.
    EXPECT_EQ(contentOf(path), started);

    // The next trace starts afresh, after what the failed one wrote.
    m_box.shown.clear();
    trace->trigger();
    ASSERT_TRUE(trace->isChecked());
    click("btn_rmac");
    ASSERT_TRUE(shown("versioninf receive completes"));
    trace->trigger();
    EXPECT_FALSE(trace->isChecked());
    EXPECT_EQ(m_box.shown, std::vector<std::string>{"versioninf receive completes"});
    const Bytes text = contentOf(path);
    // The new trace appends after the failed one's bytes, so only the part after them is parsed;
    // the port was already open, so its first note names it.
    ASSERT_TRUE(text.starts_with(started));
    const test::ReadTrace read = test::readTrace(text.substr(started.size()));
    EXPECT_TRUE(read.faults.empty()) << read.faults.front();
    EXPECT_EQ(read.notes,
              (std::vector<std::string>{
                  "cidconf " CIDCONF_VERSION ": trace started; port " + m_sim->port() + " open",
                  "trace stopped"}));
    EXPECT_NE(read.sent().find("#RMAC\r\n"), Bytes::npos);
}

// A read-only file chosen for a trace or the debug log is written to only when the user says so
// (the trace appends, the log replaces), and then keeps its mode.
TEST_F(WindowLogs, AReadOnlyLogFileIsWrittenOnlyWhenTheUserSaysSo)
{
    // Trace cases keep the old text because the trace appends; debug log cases start with the
    // log's header because the log replaces the file.
    const struct {
        const char *action;
        bool answer;
        const char *question;    // %1: the file
        const char *startsWith;  // what the file holds afterwards, when written
    } cases[] = {
        {"traceToFile", false, "%1 is read-only. Append the trace to it anyway?", ""},
        {"traceToFile", true, "%1 is read-only. Append the trace to it anyway?", "old\n"},
        {"saveDebugLog", false, "%1 is read-only. Replace it anyway?", ""},
        {"saveDebugLog", true, "%1 is read-only. Replace it anyway?", "GPRS Received Data:\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.answer ? ", yes" : ", no"));
        QAction *item = action(c.action);
        ASSERT_NE(item, nullptr);
        const std::string path = m_scratch.pathOf("read-only.log");
        test::writeTempFile(path, "old\n");
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        m_box.asked.clear();
        m_box.answer = c.answer;
        m_chosen = QString::fromStdString(path);
        item->trigger();
        // Reset at once, so any later question in the same case would be answered no.
        m_box.answer = false;
        EXPECT_EQ(
            m_box.asked,
            std::vector<std::string>{
                QString::fromUtf8(c.question).arg(QString::fromStdString(path)).toStdString()});
        // Only the trace item is checkable, so tracing is on only after a yes for the trace.
        EXPECT_EQ(m_app->tracing(), c.answer && item->isCheckable());
        EXPECT_EQ(item->isChecked(), m_app->tracing());
        // Untick, so the trace is closed before its file is checked.
        if (m_app->tracing())
            item->trigger();
        EXPECT_TRUE(m_box.shown.empty()) << m_box.shown.front();
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // All permission bits, special ones included, must still read 0444 after the write.
        EXPECT_EQ(after.st_mode & 07777, 0444u);
        const Bytes content = contentOf(path);
        if (!c.answer) {
            EXPECT_EQ(content, "old\n");
            // Answering no leaves the file untouched: the same content and the same modification
            // time, to the nanosecond.
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        } else {
            EXPECT_TRUE(content.starts_with(c.startsWith)) << content;
            EXPECT_GT(content.size(), 4u);
        }
        // Nothing is left beside the file; it is removed so the next case starts from a new
        // "old\n".
        EXPECT_EQ(m_scratch.names(), std::set<std::string>{"read-only.log"});
        ::unlink(path.c_str());
    }
}

TEST_F(WindowLogs, SaveDebugLogKeepsBothMemosLabelledAsUtf8EachLineAfterItsTime)
{
    QAction *save = action("saveDebugLog");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(withoutMnemonic(save->text()), "Save Debug Log…");
    DebugPage &debug = window().debugPage();
    // Each line comes a second and a millisecond after the one before.
    const QDateTime start(QDate(2026, 12, 14), QTime(5, 1, 2, 345));
    int tick = 0;
    debug.setClock([&] { return start.addMSecs(1001LL * tick++); });
    debug.appendReceived(":\"ACK\"0001L0#1234[]");
    // The raw GBK bytes here appear in the saved file as UTF-8, as the expected content shows.
    debug.appendReceived(":\xB7\xC0\xC7\xF8 zone 1");  // GBK
    debug.appendSent(":\"NULL\"0002L0#1234[]");

    // Cancelled: nothing written, nothing said.
    m_chosen.reset();
    save->trigger();
    EXPECT_TRUE(m_box.shown.empty());
    EXPECT_TRUE(m_scratch.names().empty());

    const std::string path = m_scratch.pathOf("debug.txt");
    m_chosen = QString::fromStdString(path);
    save->trigger();
    ASSERT_FALSE(m_asked.empty());
    EXPECT_EQ(m_asked.back().mode, Configurator::FileMode::SaveLog);
    // The proposed name starts with cidconf-debug-.
    EXPECT_TRUE(m_asked.back().proposed.startsWith("cidconf-debug-"));
    EXPECT_TRUE(m_box.shown.empty()) << m_box.shown.front();
    // Received memo under its header, a blank line, then the sent memo under its own header, each
    // line after its time.
    EXPECT_EQ(contentOf(path),
              "GPRS Received Data:\n"
              "2026-12-14 05:01:02.345 :\"ACK\"0001L0#1234[]\n"
              "2026-12-14 05:01:03.346 :\xE9\x98\xB2\xE5\x8C\xBA zone 1\n"
              "\n"
              "GPRS Sent Out Data:\n"
              "2026-12-14 05:01:04.347 :\"NULL\"0002L0#1234[]\n");

    // A file that cannot be written is said as the window says other file errors.
    const std::string bad = m_scratch.pathOf("no-such-folder/debug.txt");
    m_chosen = QString::fromStdString(bad);
    // A missing folder gives one box that names the path.
    save->trigger();
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_NE(m_box.shown.front().find("no-such-folder"), std::string::npos) << m_box.shown.front();
}

}  // namespace
}  // namespace cid::ui
