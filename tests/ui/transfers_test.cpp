// No transfer ends unseen and no click loses work: the window against a simulated unit on a
// real pty, plugged in as a USB adapter of a made-up /sys and /dev that the window watches. A
// command given while another runs asks first; Stop and Esc end a transfer; a transfer that
// ends early says once what the unit now holds, checked against the unit's own table; a
// confirmed factory reset is read back; edits neither written nor saved are asked for.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "protocol/engine.h"
#include "protocol/grid.h"
#include "protocol/headlessforms.h"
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

namespace cid::ui {
namespace {

namespace fs = std::filesystem;
using test::SimThread;

constexpr int kWaitMs = 30000;

std::string two(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}
std::string three(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}
std::string range(int first, int last)
{
    return first == last ? two(first) : two(first) + "\u2013" + two(last);
}

// What the unit holds before the test and what the grid then sends it, entry by entry.
struct Entry {
    Bytes partition;
    Bytes zone;
    Bytes message;
};
Entry oldEntry(int n)
{
    return {"01", three(n), "Entry " + two(n)};
}
Entry newEntry(int n)
{
    return {"02", three(n + 100), "New " + two(n)};
}

// An SMS table write or delete stopped on entry `k`: "SMS entries 00–(k-1) written, k not
// confirmed, (k+1)–63 unchanged", said as the window says it.
std::string tableLeft(int k, const std::string &done)
{
    return "the unit now holds: SMS entries " +
           (k > 0 ? range(0, k - 1) + " " + done + ", " : std::string()) + two(k) +
           " not confirmed" + (k < 63 ? ", " + range(k + 1, 63) + " unchanged" : std::string());
}

class Ends : public EngineObserver {
public:
    void ended(const Outcome &o) override { outcomes.push_back(o); }
    std::vector<Outcome> outcomes;
};

class WindowTransfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_root / "dev");
        fs::create_directories(m_root / "sys/devices/pnp0/00:05");
        addTty("ttyS0", m_root / "sys/devices/pnp0/00:05");
        std::ofstream(m_root / "sys/class/tty/ttyS0/type") << "4\n";
        std::ofstream(m_root / "dev/ttyS0").flush();
    }
    void TearDown() override
    {
        m_app.reset();
        m_sim.reset();
    }

    static sim::LineTiming quick()
    {
        sim::LineTiming timing;
        timing.latencyMs = 5;
        return timing;
    }

    // A unit holding every entry as oldEntry() on the adapter ttyUSB0, and the window over the
    // made-up system, afresh: whatever an earlier start left is gone.
    void start(sim::LineTiming timing = quick(), bool ignoreWrites = false)
    {
        m_app.reset();
        m_sim.reset();
        unplug("ttyUSB0");
        m_box = test::RecordingMessageBox{};
        m_ends.outcomes.clear();
        m_quits = 0;
        m_choices = 0;

        test::SimEntries entries;
        for (int n = 0; n < 64; ++n) {
            const Entry e = oldEntry(n);
            entries.emplace_back(n, e.partition, e.zone, e.message);
        }
        entries.insert(entries.end(), m_unitAlsoHolds.begin(), m_unitAlsoHolds.end());
        const std::string state = (m_root / "unit.state").string();
        ASSERT_TRUE(test::succeeded(sim::writeFileAtomically(state, test::simState(entries))));
        sim::HostOptions options;
        options.stateFile = state;
        options.timing = timing;
        options.ignoreWrites = ignoreWrites;
        m_sim = std::make_unique<SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());
        plug("ttyUSB0", m_sim->port());

        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = std::string();
        o.portRoots = {(m_root / "sys/class/tty").string(), (m_root / "dev").string(),
                       (m_root / "dev/serial/by-id").string()};
        o.chooseFile = [this](Configurator::FileMode, const QString &, const QString &) {
            ++m_choices;
            return m_chosen;
        };
        o.quit = [this] { ++m_quits; };
        m_app = std::make_unique<Configurator>(o);
        m_app->engine().addObserver(&m_ends);
        ASSERT_EQ(window().portName(), dev("ttyUSB0"));
    }

    void addTty(const std::string &name, const fs::path &device)
    {
        fs::create_directories(m_root / "sys/class/tty" / name);
        fs::create_directory_symlink(device, m_root / "sys/class/tty" / name / "device");
    }
    // A usb-serial adapter as the kernel and udev show it, its node a link to the unit's pty.
    void plug(const std::string &name, const std::string &node)
    {
        const fs::path usb = m_root / "sys/devices/usb1" / name;
        fs::create_directories(usb / "1-1:1.0" / name);
        std::ofstream(usb / "idVendor") << "0403\n";
        std::ofstream(usb / "idProduct") << "6001\n";
        std::ofstream(usb / "product") << "FT232R USB UART\n";
        std::ofstream(usb / "serial") << "A50285BI\n";
        addTty(name, usb / "1-1:1.0" / name);
        fs::create_symlink(node, m_root / "dev" / name);
    }
    void unplug(const std::string &name)
    {
        fs::remove(m_root / "dev" / name);
        fs::remove_all(m_root / "sys/class/tty" / name);
        fs::remove_all(m_root / "sys/devices/usb1" / name);
    }
    std::string dev(const std::string &name) const { return (m_root / "dev" / name).string(); }

    MainWindow &window() { return m_app->mainWindow(); }
    tmonitor &engine() { return m_app->engine(); }
    void click(const char *name)
    {
        auto *b = window().findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    void trigger(const char *name)
    {
        auto *a = window().findChild<QAction *>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    std::size_t countOf(const std::string &text) const
    {
        return static_cast<std::size_t>(std::count(m_box.shown.begin(), m_box.shown.end(), text));
    }
    bool waitForCount(const std::string &text, std::size_t count)
    {
        return QTest::qWaitFor([&] { return countOf(text) >= count; }, kWaitMs);
    }
    void open()
    {
        const std::size_t before = countOf("versioninf receive completes");
        click("btn_opencom");
        ASSERT_TRUE(waitForCount("versioninf receive completes", before + 1));
    }
    // Waits until the transfer under way has sent the request of its step `index`.
    void waitForStep(int index)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return engine().operation() != Operation::None &&
                       engine().lastStep().index >= index;
            },
            kWaitMs));
    }
    // The grid holds newEntry() for every entry.
    void fillGridWithNewEntries()
    {
        SmsPage &sms = window().smsPage();
        for (int n = 0; n < 64; ++n) {
            const AreaPosition at = areaPosition(n);
            const Entry e = newEntry(n);
            sms.setCell(at.column, at.row, e.partition);
            sms.setCell(at.column + 1, at.row, e.zone);
            sms.setCell(at.column + 2, at.row, e.message);
        }
    }
    // The unit's table after a write or delete left entry `k` unconfirmed: the entries before
    // it hold what was sent, the entries after it what they held.
    void expectUnitTableLeftAt(int k, bool cleared)
    {
        window().openButton()->click();
        const sim::DeviceModel &unit = m_sim->stop();
        for (int n = 0; n < 64; ++n) {
            SCOPED_TRACE("entry " + two(n));
            const sim::SmsEntry held = unit.entry(n);
            if (n < k && cleared) {
                EXPECT_TRUE(held.isBlank());
            } else if (n != k) {
                const Entry e = n < k ? newEntry(n) : oldEntry(n);
                EXPECT_EQ(held, (sim::SmsEntry{e.partition, e.zone, e.message}));
            }
        }
    }
    // The grid after a read ended before entry `k`: the entries before it as the unit holds
    // them, none after.
    void expectGridReadUpTo(int k)
    {
        SmsPage &sms = window().smsPage();
        for (int n = 0; n < 64; ++n) {
            SCOPED_TRACE("entry " + two(n));
            const AreaPosition at = areaPosition(n);
            EXPECT_EQ(sms.cell(at.column + 2, at.row), n < k ? oldEntry(n).message : Bytes());
        }
    }
    const Outcome *lastEnd(Operation op) const
    {
        const auto at = std::find_if(m_ends.outcomes.rbegin(), m_ends.outcomes.rend(),
                                     [op](const Outcome &o) { return o.operation == op; });
        return at == m_ends.outcomes.rend() ? nullptr : &*at;
    }

    test::ScratchFolder m_scratch{"cid_transfers_"};
    const fs::path &m_root = m_scratch.path();
    test::RecordingMessageBox m_box;
    Ends m_ends;
    std::optional<QString> m_chosen;
    int m_choices = 0;
    // Entries the unit holds in place of oldEntry()'s, as start() finds it.
    test::SimEntries m_unitAlsoHolds;
    int m_quits = 0;
    std::unique_ptr<SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
};

// A command given while a transfer runs asks first, No being the default answer. No: the
// transfer goes on to its end. Yes: it is stopped, the one message says what the unit now
// holds, which the unit's own table bears out, and the new command runs.
TEST_F(WindowTransfers, ACommandGivenWhileATransferRunsAsksAndSaysWhatTheUnitHolds)
{
    struct Case {
        const char *name;
        const char *transfer;  // the button that starts it
        Operation operation;
        std::string what;  // as a sentence names it
        const char *next;  // the button pressed while it runs
        std::string asks;  // the question after "(entry NN of 64). "
        bool answer;
        std::string nextDone;  // the new command's own message
    };
    const Case cases[] = {
        {"SMS write, kept running", "btn_area_w", Operation::SmsWrite, "The SMS table write",
         "btn1", "Stop it and read the settings?", false, "areainf write receive completes"},
        {"SMS write, stopped for a settings read", "btn_area_w", Operation::SmsWrite,
         "The SMS table write", "btn1", "Stop it and read the settings?", true,
         "sysinf read receive completes"},
        {"SMS read, stopped for a version read", "btn_area_r", Operation::SmsRead,
         "The SMS table read", "btn_rmac", "Stop it and read the version?", true,
         "versioninf receive completes"},
        {"SMS delete, stopped for a settings write", "btn_area_allclr", Operation::SmsClear,
         "The SMS table delete", "btn2", "Stop it and write the settings?", true,
         "sysinf write completes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        open();
        fillGridWithNewEntries();
        m_box.answer = true;  // the delete asks before it starts
        click(c.transfer);
        waitForStep(6);
        m_box.answer = c.answer;
        m_box.asked.clear();
        const int entry = engine().lastStep().index - 1;
        const std::size_t doneBefore = countOf(c.nextDone);
        click(c.next);
        EXPECT_EQ(m_box.asked, std::vector<std::string>{c.what + " is running (entry " +
                                                        two(entry) + " of 64). " + c.asks});

        if (!c.answer) {
            EXPECT_EQ(engine().operation(), c.operation) << "it runs on";
            ASSERT_TRUE(waitForCount(c.nextDone, doneBefore + 1));
            EXPECT_EQ(lastEnd(Operation::SettingsRead), nullptr) << "nothing else was started";
            expectUnitTableLeftAt(64, false);
            continue;
        }
        // Stopped where it was when the question was answered; the new command runs.
        const Outcome *end = lastEnd(c.operation);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->result, Result::Replaced);
        EXPECT_EQ(end->lastStep.index - 1, entry);
        const std::string left =
            c.operation == Operation::SmsRead
                ? "SMS entries " + range(0, entry - 1) + " were read; " + range(entry, 63) +
                      " did not come"
                : tableLeft(entry, c.operation == Operation::SmsClear ? "cleared" : "written");
        const std::string said = c.what + " was stopped for the next command.\n" + left;
        EXPECT_EQ(end->message, said);
        ASSERT_TRUE(waitForCount(c.nextDone, doneBefore + 1));
        EXPECT_EQ(countOf(said), 1u) << "said once";
        if (c.operation == Operation::SmsRead)
            expectGridReadUpTo(entry);
        else
            expectUnitTableLeftAt(entry, c.operation == Operation::SmsClear);
    }
}

// "Stop" beside the transfer bar, and Esc in the window, end the transfer under way without
// asking; the one message says what the unit holds, as its table bears out.
TEST_F(WindowTransfers, StopAndEscEndATransferAndSayWhatTheUnitHolds)
{
    const struct {
        const char *name;
        std::function<void()> stop;
    } cases[] = {
        {"the Stop button", [this] { QTest::mouseClick(window().stopButton(), Qt::LeftButton); }},
        {"Esc",
         [this] {
             window().activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
             QTest::keyClick(&window(), Qt::Key_Escape);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        EXPECT_FALSE(window().stopButton()->isVisible()) << "nothing runs";
        open();
        fillGridWithNewEntries();
        click("btn_area_w");
        waitForStep(6);
        EXPECT_TRUE(window().stopButton()->isVisible());
        c.stop();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return engine().operation() == Operation::None; }, kWaitMs));
        EXPECT_TRUE(m_box.asked.empty()) << "a stop is asked for by itself";
        EXPECT_FALSE(window().stopButton()->isVisible());
        EXPECT_FALSE(window().transferBar()->isVisible());
        const Outcome *end = lastEnd(Operation::SmsWrite);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->result, Result::Stopped);
        const int entry = end->lastStep.index - 1;
        const std::string said = "The SMS table write was stopped.\n" + tableLeft(entry, "written");
        EXPECT_EQ(m_box.shown.back(), said);
        EXPECT_EQ(countOf(said), 1u);
        expectUnitTableLeftAt(entry, false);
    }
}

// The unit goes in the middle of a read and of a write: one message says the line went and
// what came or what the unit holds; the port box goes on naming the unplugged port, marked
// gone, instead of jumping to the machine's own UART; the labels no longer name the unit.
TEST_F(WindowTransfers, AnUnpluggedUnitIsOneMessageAndThePortBoxKeepsItsName)
{
    const struct {
        const char *name;
        const char *transfer;
        Operation operation;
    } cases[] = {
        {"read", "btn_area_r", Operation::SmsRead},
        {"write", "btn_area_w", Operation::SmsWrite},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The version read, 12 entries, then the line drops.
        sim::LineTiming dying = quick();
        dying.hangupAfter = 1 + 12;
        start(dying);
        open();
        EXPECT_EQ(window().findChild<QLabel *>("lbl_v_1")->text(), "NEXO-CID-200");
        fillGridWithNewEntries();
        m_box.shown.clear();
        click(c.transfer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_box.shown.empty(); }, kWaitMs));
        // The system takes the adapter's node away after the hang-up.
        unplug("ttyUSB0");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window().portCombo()->currentText().endsWith(" (gone)"); }, kWaitMs))
            << window().portCombo()->currentText().toStdString();
        EXPECT_EQ(window().portCombo()->currentText(),
                  QString::fromUtf8("ttyUSB0 \u2014 FT232R USB UART (A50285BI) (gone)"));
        EXPECT_EQ(window().portName(), dev("ttyUSB0"));
        for (const char *label : {"lbl_v_1", "lbl_V_2", "lbl_v_3"})
            EXPECT_EQ(window().findChild<QLabel *>(label)->text(), "") << label;
        EXPECT_TRUE(window().progressPanel()->text().startsWith("The line is gone"));

        const Outcome *end = lastEnd(c.operation);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->unanswered, Unanswered::LineGone);
        const int entry = end->lastStep.index - 1;
        const std::string how =
            c.operation == Operation::SmsRead ? "The SMS table read" : "The SMS table write";
        const std::string left = c.operation == Operation::SmsRead
                                     ? "SMS entries " + range(0, entry - 1) + " were read; " +
                                           range(entry, 63) + " did not come"
                                     : tableLeft(entry, "written");
        EXPECT_EQ(m_box.shown, std::vector<std::string>{
                                   how +
                                   " ended: the line is gone; the adapter was unplugged or the "
                                   "unit lost power.\n" +
                                   left});
        if (c.operation == Operation::SmsRead) {
            expectGridReadUpTo(entry);
        } else {
            const sim::DeviceModel &unit = m_sim->stop();
            for (int n = 0; n < 64; ++n) {
                const Entry e = n < entry ? newEntry(n) : oldEntry(n);
                if (n != entry) {
                    EXPECT_EQ(unit.entry(n), (sim::SmsEntry{e.partition, e.zone, e.message}))
                        << "entry " << n;
                }
            }
        }
    }
}

// Once the unit has confirmed a reset, the settings and then the SMS table are read back, so
// both pages, the account box among them, show what it holds, and hold nothing unsaved.
TEST_F(WindowTransfers, AConfirmedFactoryResetIsReadBackIntoBothPages)
{
    start();
    open();
    SettingsPage &page = window().settingsPage();
    QTest::keyClicks(page.box(SettingsBox::edt_g_apn), "internet");
    QTest::keyClicks(page.box(SettingsBox::Edit1), "1234");
    QTest::mouseClick(page.tickBox(2, 3), Qt::LeftButton);
    click("btn2");
    ASSERT_TRUE(waitForCount("sysinf write completes", 1));
    page.box(SettingsBox::edt_g_apn)->clear();
    QTest::keyClicks(page.box(SettingsBox::edt_g_apn), "typed, not written");
    EXPECT_TRUE(window().settingsEdited());

    m_box.answer = true;
    m_ends.outcomes.clear();
    trigger("N3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastEnd(Operation::SmsRead) != nullptr; }, kWaitMs));
    std::vector<std::pair<Operation, Result>> ends;
    for (const Outcome &o : m_ends.outcomes)
        ends.emplace_back(o.operation, o.result);
    EXPECT_EQ(ends, (std::vector<std::pair<Operation, Result>>{
                        {Operation::FactoryReset, Result::Completed},
                        {Operation::SettingsRead, Result::Completed},
                        {Operation::SmsRead, Result::Completed}}));

    EXPECT_EQ(page.text(SettingsBox::edt_g_apn), "");
    EXPECT_EQ(page.text(SettingsBox::Edit1), "") << "the unit's account is unset";
    EXPECT_EQ(page.text(SettingsBox::edt_passcode), "5820");
    EXPECT_EQ(page.text(SettingsBox::edt_port1), "1234");
    EXPECT_FALSE(page.tick(2, 3));
    expectGridReadUpTo(0);
    EXPECT_FALSE(window().settingsEdited());
    EXPECT_FALSE(window().smsEdited());

    window().openButton()->click();
    const sim::DeviceModel &unit = m_sim->stop();
    EXPECT_EQ(unit.record(), sim::DeviceModel::factoryRecord());
    for (int n = 0; n < 64; ++n)
        EXPECT_TRUE(unit.entry(n).isBlank()) << n;
}

// "Delete Settings" on the SMS page asks first, as the reset does; Cancel is the default and
// sends nothing.
TEST_F(WindowTransfers, DeletingTheSmsTableAsksFirst)
{
    start();
    open();
    const std::string question =
        "Delete the unit's SMS table? All 64 entries are emptied, on the unit and on this page.";
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "yes" : "no");
        m_box.answer = answer;
        m_box.asked.clear();
        m_ends.outcomes.clear();
        click("btn_area_allclr");
        EXPECT_EQ(m_box.asked, std::vector<std::string>{question});
        EXPECT_EQ(engine().operation(), answer ? Operation::SmsClear : Operation::None);
    }
    ASSERT_TRUE(waitForCount("areainf write receive completes", 1));
    window().openButton()->click();
    const sim::DeviceModel &unit = m_sim->stop();
    EXPECT_TRUE(unit.entry(0).isBlank());
    EXPECT_TRUE(unit.entry(63).isBlank());
}

// "Check What Was Written" reads the table back after a write and compares: a unit that keeps
// what it acknowledged passes, one that acknowledges and keeps nothing is named entry by entry;
// the grid shows what was written either way. Unticked, a write is not read back.
TEST_F(WindowTransfers, CheckWhatWasWrittenReadsTheTableBackAndNamesWhatDiffers)
{
    for (const bool keepsNothing : {false, true}) {
        SCOPED_TRACE(keepsNothing ? "a unit that keeps nothing" : "a sound unit");
        start(quick(), keepsNothing);
        open();
        window().checkWrittenAction()->setChecked(true);
        fillGridWithNewEntries();
        click("btn_area_w");
        const std::string verdict =
            keepsNothing ? "Written, but the unit holds other values in SMS entries 00, 01, 02, "
                           "03, 04, 05, 06, 07, 08, 09, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, "
                           "20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, "
                           "37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, "
                           "54, 55, 56, 57, 58, 59, 60, 61, 62, 63. The grid shows what was "
                           "written."
                         : "Checked: the unit holds the SMS table as written.";
        ASSERT_TRUE(waitForCount(verdict, 1)) << (m_box.shown.empty() ? "" : m_box.shown.back());
        EXPECT_EQ(countOf("areainf read receive completes"), 1u) << "the read that checked it";
        SmsPage &sms = window().smsPage();
        for (int n : {0, 31, 63}) {
            const AreaPosition at = areaPosition(n);
            EXPECT_EQ(sms.cell(at.column + 2, at.row), newEntry(n).message) << n;
        }
    }

    start();
    open();
    fillGridWithNewEntries();
    click("btn_area_w");
    ASSERT_TRUE(waitForCount("areainf write receive completes", 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(countOf("areainf read receive completes"), 0u) << "not read back unless ticked";
}

// A text that reads as a debug line cannot be told from the unit's output: the read marks the
// entry's text and says why in the status bar.
TEST_F(WindowTransfers, AnSmsTextThatReadsAsADebugLineIsMarkedOnRead)
{
    m_unitAlsoHolds = {{9, "01", "004", "SendGprs=2:okay"}};
    start();
    open();
    click("btn_area_r");
    ASSERT_TRUE(waitForCount("areainf read receive completes", 1));
    SmsPage &sms = window().smsPage();
    const AreaPosition ninth = areaPosition(9);
    EXPECT_TRUE(sms.hasDifferenceMark(ninth.column + 2, ninth.row));
    const AreaPosition tenth = areaPosition(10);
    EXPECT_FALSE(sms.hasDifferenceMark(tenth.column + 2, tenth.row));
    EXPECT_TRUE(window().progressPanel()->text().startsWith(
        "a GPRS debug line came inside the text of SMS entry 09."))
        << window().progressPanel()->text().toStdString();
}

// Work that neither the unit nor a profile holds is asked for before a command would lose it,
// and so is a transfer under way; No keeps it. Where nothing would be lost, nothing asks.
TEST_F(WindowTransfers, WorkThatWouldBeLostIsAskedForFirst)
{
    const fs::path existing = m_root / "existing.xml";
    const fs::path profileFile = m_root / "profile.xml";
    const Bytes oldContent = "<old/>";
    const auto editSettings = [this] {
        QTest::keyClicks(window().settingsPage().box(SettingsBox::edt_g_apn), "typed");
    };
    const auto editSms = [this] {
        QTableWidget *grid = window().smsPage().grid();
        grid->setCurrentCell(4, 3);
        grid->editItem(grid->item(4, 3));
        auto *editor = grid->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "typed");
        grid->setCurrentCell(5, 3);  // the editor closes
    };
    const auto apn = [this] { return window().settingsPage().text(SettingsBox::edt_g_apn); };
    const std::string settingsLost =
        "The changes on the Basic Information page are neither written to the unit nor saved "
        "to a profile, and will be lost. ";
    const std::string smsLost =
        "The changes on the SMS Message page are neither written to the unit nor saved to a "
        "profile, and will be lost. ";
    const std::string bothLost =
        "The changes on the Basic Information and SMS Message pages are neither written to the "
        "unit nor saved to a profile, and will be lost. ";
    bool closed = false;

    struct Case {
        const char *name;
        std::function<void()> before;
        std::function<void()> act;
        std::function<std::string()> question;  // empty: nothing may ask
        bool answer;
        std::function<void()> check;
    };
    const auto none = [] { return std::string(); };
    const auto fixed = [](std::string text) { return [text] { return text; }; };
    const std::vector<Case> cases = {
        {"Save Profile over a file, kept",
         [&] {
             ASSERT_TRUE(
                 test::succeeded(profile::writeFileAtomically(existing.string(), oldContent)));
             m_chosen = QString::fromStdString(existing.string());
         },
         [&] { trigger("N4"); }, fixed(existing.string() + " already exists. Replace it?"), false,
         [&] {
             const Expected<Bytes> content = profile::readProfileFile(existing.string());
             ASSERT_TRUE(test::succeeded(content));
             EXPECT_EQ(*content, oldContent);
             EXPECT_EQ(countOf("save complete"), 0u);
         }},
        {"Save Profile over a file, replaced",
         [&] {
             ASSERT_TRUE(
                 test::succeeded(profile::writeFileAtomically(existing.string(), oldContent)));
             m_chosen = QString::fromStdString(existing.string());
         },
         [&] { trigger("N4"); }, fixed(existing.string() + " already exists. Replace it?"), true,
         [&] {
             const Expected<Bytes> content = profile::readProfileFile(existing.string());
             ASSERT_TRUE(test::succeeded(content));
             EXPECT_NE(*content, oldContent);
             EXPECT_EQ(m_box.shown.back(), "save complete");
         }},
        {"Save Profile to a new file",
         [&] {
             fs::remove(existing);
             m_chosen = QString::fromStdString(existing.string());
         },
         [&] { trigger("N4"); }, none, false,
         [&] {
             EXPECT_TRUE(fs::exists(existing));
             EXPECT_EQ(m_box.shown.back(), "save complete");
         }},
        {"Loading Profile over settings edits, kept", editSettings, [&] { trigger("N5"); },
         fixed(settingsLost + "Load a profile anyway?"), false,
         [&] {
             EXPECT_EQ(apn(), "typed");
             EXPECT_EQ(m_choices, 0) << "no file was asked for";
         }},
        {"Loading Profile over SMS edits, given up", editSms, [&] { trigger("N5"); },
         fixed(smsLost + "Load a profile anyway?"), true,
         [&] {
             EXPECT_EQ(m_box.shown.back(), "load complete");
             EXPECT_EQ(apn(), "from the profile");
         }},
        {"Loading Profile with nothing edited", [] {}, [&] { trigger("N5"); }, none, false,
         [&] { EXPECT_EQ(apn(), "from the profile"); }},
        {"Loading Profile after the edits were written to the unit",
         [&] {
             open();
             editSettings();
             click("btn2");
             ASSERT_TRUE(waitForCount("sysinf write completes", 1));
         },
         [&] { trigger("N5"); }, none, false, [&] { EXPECT_EQ(apn(), "from the profile"); }},
        {"Compare with Profile over both pages' edits, kept",
         [&] {
             open();
             editSettings();
             editSms();
         },
         [&] { trigger("compareWithProfile"); },
         fixed(bothLost + "Compare the unit with a profile anyway?"), false,
         [&] {
             EXPECT_EQ(m_choices, 0);
             EXPECT_EQ(engine().operation(), Operation::None);
             EXPECT_EQ(apn(), "typed");
         }},
        {"Exit over edits, kept", editSettings, [&] { trigger("N1"); },
         fixed(settingsLost + "Exit anyway?"), false, [&] { EXPECT_EQ(m_quits, 0); }},
        {"Exit over edits, given up", editSms, [&] { trigger("N1"); },
         fixed(smsLost + "Exit anyway?"), true, [&] { EXPECT_EQ(m_quits, 1); }},
        {"Exit after the edits were saved to a profile",
         [&] {
             editSettings();
             editSms();
             fs::remove(existing);
             m_chosen = QString::fromStdString(existing.string());
             trigger("N4");
             ASSERT_EQ(m_box.shown.back(), "save complete");
         },
         [&] { trigger("N1"); }, none, false, [&] { EXPECT_EQ(m_quits, 1); }},
        {"Exit while a transfer runs, given up",
         [&] {
             open();
             click("btn_area_r");
             waitForStep(4);
         },
         [&] { trigger("N1"); },
         [&] {
             return "The SMS table read is running (entry " + two(engine().lastStep().index - 1) +
                    " of 64). It will be stopped. Exit anyway?";
         },
         true,
         [&] {
             EXPECT_EQ(m_quits, 1);
             EXPECT_EQ(engine().operation(), Operation::None);
             const Outcome *end = lastEnd(Operation::SmsRead);
             ASSERT_NE(end, nullptr);
             EXPECT_EQ(end->result, Result::Stopped);
             EXPECT_TRUE(m_box.shown.back().starts_with("The SMS table read was stopped.\n"));
         }},
        {"closing the window over edits, kept", editSettings, [&] { closed = window().close(); },
         fixed(settingsLost + "Exit anyway?"), false,
         [&] {
             EXPECT_FALSE(closed);
             EXPECT_TRUE(window().isVisible());
         }},
        {"closing the window over edits, given up", editSettings,
         [&] { closed = window().close(); }, fixed(settingsLost + "Exit anyway?"), true,
         [&] { EXPECT_TRUE(closed); }},
        {"closing the window with nothing edited", [] {}, [&] { closed = window().close(); }, none,
         false, [&] { EXPECT_TRUE(closed); }},
    };

    {
        HeadlessForms forms;
        forms.setText(SettingsBox::edt_g_apn, "from the profile");
        ASSERT_TRUE(test::succeeded(profile::writeFileAtomically(
            profileFile.string(), profile::saveProfile(forms, forms))));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        m_chosen = QString::fromStdString(profileFile.string());
        c.before();
        ASSERT_FALSE(HasFatalFailure());
        m_box.asked.clear();
        m_box.answer = c.answer;
        const std::string question = c.question();
        c.act();
        if (question.empty())
            EXPECT_TRUE(m_box.asked.empty()) << m_box.asked.front();
        else
            EXPECT_EQ(m_box.asked, std::vector<std::string>{question});
        c.check();
    }
}

}  // namespace
}  // namespace cid::ui
