// The window against units that fail on a real pty: a line that goes dead in the middle of a
// settings write or an SMS transfer, and units that answer noise, twice, with debug lines inside
// their replies, or in slow bursts. The window reports what the engine reports, keeps running,
// does not spin, and works again once a sound unit is plugged back in under the same name.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QLabel>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "qtbridge/qttranslation.h"
#include "sim/devicemodel.h"
#include "sim/ptyhost.h"
#include "sim/statefile.h"
#include "support/expected.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/simstate.h"
#include "support/simthread.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;
using test::SimThread;

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The unit is reached through a link in a scratch folder, the way a USB adapter keeps its
// device name when it is plugged in again: each new simulator is linked under the same name.
class LineFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_port = (m_folder / "ttyUNIT").string();
        // Entries 00..63 all filled, so a transfer cut short shows where it stopped.
        test::SimEntries entries;
        for (int n = 0; n < 64; ++n) {
            char zone[8];
            char message[16];
            std::snprintf(zone, sizeof zone, "%03d", n);
            std::snprintf(message, sizeof message, "Entry %02d", n);
            entries.emplace_back(n, "01", zone, message);
        }
        ASSERT_TRUE(
            test::succeeded(sim::writeFileAtomically(statePath(), test::simState(entries))));
    }
    void TearDown() override
    {
        m_app.reset();
        m_sim.reset();
    }

    std::string statePath() const { return (m_folder / "unit.state").string(); }

    // Plugs in a unit behaving as `timing` says, under the one port name.
    void plugIn(sim::LineTiming timing)
    {
        m_sim.reset();
        sim::HostOptions options;
        options.stateFile = statePath();
        options.timing = timing;
        m_sim = std::make_unique<SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());
        fs::remove(m_port);
        fs::create_symlink(m_sim->port(), m_port);
        if (!m_app) {
            Configurator::Options o;
            o.messageBox = &m_box;
            o.extraPorts = m_port;
            m_app = std::make_unique<Configurator>(o);
        }
    }

    bool waitForMessageCount(const std::string &text, std::size_t count, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                return static_cast<std::size_t>(
                           std::count(m_box.shown.begin(), m_box.shown.end(), text)) >= count;
            },
            timeoutMs);
    }
    void click(const char *name)
    {
        auto *b = window().findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void open()
    {
        ASSERT_EQ(withoutMnemonic(window().openButton()->text()).toLower(), "open com");
        const std::size_t before = countOf("versioninf receive completes");
        window().portCombo()->setEditText(QString::fromStdString(m_port));
        click("btn_opencom");
        ASSERT_EQ(withoutMnemonic(window().openButton()->text()), "Close Com");
        ASSERT_TRUE(waitForMessageCount("versioninf receive completes", before + 1));
    }
    void close()
    {
        click("btn_opencom");
        ASSERT_EQ(window().linkPicture(), LinkPicture::Closed);
    }
    // The hang-up closed the port: the unplugged picture, "Open Com", and why in the status bar.
    // The port box still names the port; what the labels said of the unit is gone.
    void expectUnplugged()
    {
        EXPECT_EQ(withoutMnemonic(window().openButton()->text()), "Open Com");
        EXPECT_EQ(window().linkPicture(), LinkPicture::Closed);
        EXPECT_TRUE(window().progressPanel()->text().startsWith("The line is gone"))
            << window().progressPanel()->text().toStdString();
        EXPECT_EQ(window().portName(), m_port);
        for (const char *label : {"lbl_v_1", "lbl_V_2", "lbl_v_3"})
            EXPECT_EQ(window().findChild<QLabel *>(label)->text(), "") << label;
    }
    // The boxes shown since the last open, the version read's own left out.
    std::vector<std::string> shownAfterOpen() const
    {
        const auto last = std::find(m_box.shown.rbegin(), m_box.shown.rend(),
                                    std::string("versioninf receive completes"));
        return std::vector<std::string>(last.base(), m_box.shown.end());
    }
    std::size_t countOf(const std::string &text) const
    {
        return static_cast<std::size_t>(std::count(m_box.shown.begin(), m_box.shown.end(), text));
    }
    // The share of one core the whole process used while the window sat for a second with
    // nothing to do. A worker spinning on a dead line would show here as ~100 %.
    double idleLoad()
    {
        const double before = cpuSeconds();
        QTest::qWait(1000);
        return cpuSeconds() - before;
    }
    MainWindow &window() { return m_app->mainWindow(); }

    test::ScratchFolder m_scratch{"cid_linefaults_"};
    const fs::path &m_folder = m_scratch.path();
    std::string m_port;
    test::RecordingMessageBox m_box;
    std::unique_ptr<SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
};

TEST_F(LineFaults, APortThatWillNotOpenSaysWhyInTheStatusBarUntilTheNextCommand)
{
    plugIn(sim::LineTiming{});
    const auto tryOpen = [&] {
        click("btn_opencom");
        EXPECT_EQ(withoutMnemonic(window().openButton()->text()), "Open Com");
        EXPECT_EQ(window().linkPicture(), LinkPicture::Closed);
        return window().progressPanel()->text().toStdString();
    };

    // The adapter is not plugged in under the name chosen.
    const std::string absent = (m_folder / "ttyABSENT").string();
    window().portCombo()->setEditText(QString::fromStdString(absent));
    EXPECT_EQ(tryOpen(), absent +
                             " is not there: the adapter is unplugged or the name is wrong. Plug "
                             "it in and choose the port again.");

    // Another program has the unit's port locked: here this very process, which /proc names.
    std::string self;
    std::getline(std::ifstream("/proc/self/comm"), self);
    const int holder = ::open(m_port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    window().portCombo()->setEditText(QString::fromStdString(m_port));
    EXPECT_EQ(tryOpen(), m_port + " is in use by " + self + " (pid " + std::to_string(::getpid()) +
                             "). Close that program and try again.");
    EXPECT_TRUE(m_box.shown.empty()) << "no box for a port that will not open";

    // Once the port is free, the next press opens it and the version read takes the panel: it
    // ends saying it completed.
    ::close(holder);
    open();
    EXPECT_EQ(window().progressPanel()->text(), "versioninf receive completes");
    EXPECT_EQ(m_box.shown, std::vector<std::string>{"versioninf receive completes"});
    close();
}

TEST_F(LineFaults, LineGoingDeadDuringASettingsWriteIsReportedAndAReplugWorks)
{
    // Request 1 is the version read on opening; request 2, the write, is never answered and
    // the unit hangs up as soon as it has it.
    sim::LineTiming dying;
    dying.latencyMs = 5;
    dying.ignoreEvery = 2;
    dying.hangupAfter = 2;
    plugIn(dying);
    open();

    window().settingsPage().setText(SettingsBox::edt_g_apn, "internet");
    click("btn2");
    // One message, which says the line went and what the unit may now hold.
    const std::string gone =
        "The settings write ended: the line is gone; the adapter was unplugged or the unit lost "
        "power.\nthe unit now holds: the settings as sent or as before (the record went out "
        "without its acknowledgement)";
    ASSERT_TRUE(waitForMessageCount(gone, 1));
    EXPECT_EQ(shownAfterOpen(), std::vector<std::string>{gone});
    EXPECT_EQ(countOf("No Response"), 0u);
    EXPECT_TRUE(m_sim->finished()) << "the unit really hung up";
    EXPECT_EQ(countOf("sysinf write completes"), 0u);
    expectUnplugged();
    EXPECT_LT(idleLoad(), 0.1);
    EXPECT_EQ(window().settingsPage().text(SettingsBox::edt_g_apn), "internet")
        << "the page keeps what the user typed";

    plugIn(sim::LineTiming{});
    open();
    click("btn2");
    ASSERT_TRUE(waitForMessageCount("sysinf write completes", 1));
    click("btn1");
    ASSERT_TRUE(waitForMessageCount("sysinf read receive completes", 1));
    // Read back as it was typed: the field's 0xFF padding is not part of the text.
    EXPECT_EQ(window().settingsPage().text(SettingsBox::edt_g_apn), "internet");
    close();
    EXPECT_LT(idleLoad(), 0.1);
}

TEST_F(LineFaults, LineGoingDeadDuringAnSmsReadKeepsWhatWasReadAndAReplugReadsAll)
{
    // The version read, then entries 00..19 answered, then the line drops.
    sim::LineTiming dying;
    dying.latencyMs = 5;
    dying.hangupAfter = 1 + 20;
    plugIn(dying);
    open();

    window().pages()->setCurrentIndex(1);
    click("btn_area_r");
    const std::string gone =
        "The SMS table read ended: the line is gone; the adapter was "
        "unplugged or the unit lost power.\n";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !shownAfterOpen().empty() && shownAfterOpen()[0].starts_with(gone); }, 30000));
    EXPECT_EQ(countOf("areainf read receive completes"), 0u);
    SmsPage &sms = window().smsPage();
    EXPECT_EQ(sms.cell(3, 1), "Entry 00");
    EXPECT_EQ(sms.cell(3, 19), "Entry 18");
    // Entry 19's answer and the hang-up come together: the end of the line is not waited out
    // for it, so it is there or not at all.
    EXPECT_TRUE(sms.cell(3, 20) == "Entry 19" || sms.cell(3, 20) == "") << sms.cell(3, 20);
    EXPECT_EQ(sms.cell(3, 21), "") << "entry 20 was never answered";
    // The one message says which entries came, as the page shows them.
    const bool nineteen = sms.cell(3, 20) == "Entry 19";
    EXPECT_EQ(shownAfterOpen(),
              std::vector<std::string>{gone + (nineteen ? "SMS entries 00\u201319 were read; "
                                                          "20\u201363 did not come"
                                                        : "SMS entries 00\u201318 were read; "
                                                          "19\u201363 did not come")});
    EXPECT_EQ(countOf("No Response"), 0u);
    expectUnplugged();
    EXPECT_LT(idleLoad(), 0.1);

    plugIn(sim::LineTiming{});
    open();
    click("btn_area_r");
    ASSERT_TRUE(waitForMessageCount("areainf read receive completes", 1, 60000));
    EXPECT_EQ(sms.cell(3, 21), "Entry 20");
    EXPECT_EQ(sms.cell(11, 14), "Entry 63");
    close();
}

TEST_F(LineFaults, MisbehavingUnitsNeverStopTheWindow)
{
    struct Case {
        const char *name;
        std::function<void(sim::LineTiming &)> setUp;
        // Its answers can be told from what surrounds them: every command completes. Noise for
        // answers is no answer at all: every command ends saying so, and nothing is taken.
        bool answers = true;
    };
    const std::vector<Case> cases = {
        {"noise", [](sim::LineTiming &t) { t.garbage = true; }, false},
        {"answers twice", [](sim::LineTiming &t) { t.repeatGapMs = 300; }},
        {"debug line inside every reply", [](sim::LineTiming &t) { t.chatterInReplies = true; }},
        {"bursts 150 ms apart",
         [](sim::LineTiming &t) {
             t.splitGapMs = 150;
             t.bursts = 4;
         }},
    };
    // How many ends said the unit's answer could not be taken, in the window's words.
    const auto wrongAnswers = [this](std::size_t count) {
        return QTest::qWaitFor(
            [&] {
                return static_cast<std::size_t>(std::count_if(
                           m_box.shown.begin(), m_box.shown.end(), [](const std::string &t) {
                               return t.find("the unit's answer was not the one asked for") !=
                                      std::string::npos;
                           })) >= count;
            },
            30000);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::LineTiming timing;
        timing.latencyMs = 5;
        c.setUp(timing);
        plugIn(timing);
        m_box.shown.clear();
        SettingsPage &page = window().settingsPage();
        page.setText(SettingsBox::edt_port1, "7001");
        page.setText(SettingsBox::edt_port2, "7002");
        page.setText(SettingsBox::Edit1, "1234");
        if (!c.answers) {
            window().portCombo()->setEditText(QString::fromStdString(m_port));
            click("btn_opencom");
            ASSERT_TRUE(wrongAnswers(1)) << testing::PrintToString(m_box.shown);
            click("btn2");
            ASSERT_TRUE(wrongAnswers(2)) << testing::PrintToString(m_box.shown);
            click("btn1");
            ASSERT_TRUE(wrongAnswers(3)) << testing::PrintToString(m_box.shown);
            EXPECT_EQ(page.text(SettingsBox::edt_port1), "7001") << "nothing of the noise taken";
            close();
            EXPECT_LT(idleLoad(), 0.1);
            continue;
        }
        open();
        // Each answer completes its exchange. The write goes first: a read fills the page with
        // whatever came back, numbers included.
        click("btn2");
        ASSERT_TRUE(waitForMessageCount("sysinf write completes", 1));
        click("btn1");
        ASSERT_TRUE(waitForMessageCount("sysinf read receive completes", 1));
        EXPECT_EQ(countOf("No Response"), 0u);
        close();
        // Whatever the unit still had queued goes nowhere once the port is closed.
        EXPECT_LT(idleLoad(), 0.1);
    }
    // And a sound unit reads back what the last write sent.
    plugIn(sim::LineTiming{});
    m_box.shown.clear();
    SettingsPage &page = window().settingsPage();
    page.setText(SettingsBox::edt_port1, "7001");
    page.setText(SettingsBox::edt_port2, "7002");
    page.setText(SettingsBox::Edit1, "1234");
    page.setText(SettingsBox::edt_g_apn, "apn.after.faults");
    open();
    click("btn2");
    ASSERT_TRUE(waitForMessageCount("sysinf write completes", 1));
    window().settingsPage().setText(SettingsBox::edt_g_apn, "");
    click("btn1");
    ASSERT_TRUE(waitForMessageCount("sysinf read receive completes", 1));
    EXPECT_EQ(window().settingsPage().text(SettingsBox::edt_g_apn).substr(0, 16),
              "apn.after.faults");
    close();
}

// A loopback plug (or the wrong cable) sends every request straight back. The window does not
// stop at "No Response": its box and its status bar say what came instead, in the user's
// language.
TEST_F(LineFaults, AnEchoingLineIsNamedInTheNoResponseBoxAndTheStatusBarInEachLanguage)
{
    sim::LineTiming loopback;
    loopback.loopback = true;
    plugIn(loopback);
    window().portCombo()->setEditText(QString::fromStdString(m_port));
    click("btn_opencom");
    const std::string english =
        "The version read ended without a response from the unit: the line sent the requests "
        "straight back (a loopback plug or the wrong cable?).";
    ASSERT_TRUE(waitForMessageCount(english, 1)) << ::testing::PrintToString(m_box.shown);
    EXPECT_EQ(window().progressPanel()->text().toStdString(),
              "no response: the line sent the requests straight back (a loopback plug or the "
              "wrong cable?)");

    Translations chinese;
    std::string error;
    ASSERT_TRUE(chinese.install("zh_CN", error)) << error;
    const std::size_t before = m_box.shown.size();
    click("btn1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_box.shown.size() > before; }, 30000));
    const QString box = QString::fromStdString(m_box.shown.back());
    // The settings read, unanswered, because of a loopback plug, in Chinese.
    EXPECT_TRUE(box.contains(QStringLiteral("环回插头"))) << m_box.shown.back();
    EXPECT_TRUE(box.contains(QStringLiteral("读取设置"))) << m_box.shown.back();
    EXPECT_FALSE(box.contains(QStringLiteral("loopback"))) << m_box.shown.back();
    EXPECT_TRUE(window().progressPanel()->text().contains(QStringLiteral("环回插头")))
        << window().progressPanel()->text().toStdString();
    close();
}

}  // namespace
}  // namespace cid::ui
