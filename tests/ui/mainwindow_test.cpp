// The main window end to end against the simulated converter over a real pty: the window's own
// buttons and menu items, message boxes answered by the test, profiles through a stub dialog.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <thread>

#include "link/linkhost.h"
#include "profile/profile.h"
#include "protocol/headlessforms.h"
#include "protocol/engine.h"
#include "protocol/pageactions.h"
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
#include "ui/watchwindow.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;
using test::SimThread;

class WindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A unit whose SMS table already holds entries 00, 24, 25 and 63.
        const Bytes unit = test::simState({{0, "01", "001", "Front door"},
                                           {24, "02", "024", "Hall"},
                                           {25, "03", "025", "Garage"},
                                           {63, "BC", "123", "\xB7\xC0\xC7\xF8 alarm"}});
        ASSERT_TRUE(
            test::succeeded(sim::writeFileAtomically((m_folder / "unit.state").string(), unit)));
        sim::HostOptions options;
        options.stateFile = (m_folder / "unit.state").string();
        options.timing.latencyMs = 5;
        m_sim = std::make_unique<SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());

        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = m_sim->port();
        o.chooseFile = [this](Configurator::FileMode, const QString &, const QString &proposed) {
            m_proposed = proposed;
            return m_chosen;
        };
        m_app = std::make_unique<Configurator>(o);
    }
    void TearDown() override
    {
        m_app.reset();
        m_sim.reset();
    }

    // Waits until the engine has shown `text` (the test answers every box at once).
    bool waitForMessage(const std::string &text, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                return std::find(m_box.shown.begin(), m_box.shown.end(), text) != m_box.shown.end();
            },
            timeoutMs);
    }
    MainWindow &window() { return m_app->mainWindow(); }
    template <typename T>
    T *find(const char *name)
    {
        return window().findChild<T *>(name);
    }
    void click(const char *name)
    {
        auto *b = find<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void trigger(const char *name)
    {
        auto *a = window().findChild<QAction *>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }

    test::ScratchFolder m_scratch{"cid_ui_"};
    const fs::path &m_folder = m_scratch.path();
    test::RecordingMessageBox m_box;
    std::unique_ptr<SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
    std::optional<QString> m_chosen;
    QString m_proposed;
};

TEST_F(WindowEndToEnd, OpeningReadsTheVersionAndTheButtonsDriveTheDevice)
{
    // The simulator's port is listed first, so it is selected.
    EXPECT_EQ(window().portCombo()->currentText().toStdString(), m_sim->port());
    EXPECT_EQ(window().linkPicture(), LinkPicture::Closed);
    EXPECT_EQ(withoutMnemonic(window().openButton()->text()), "Open Com");

    click("btn_opencom");
    ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    EXPECT_EQ(withoutMnemonic(window().openButton()->text()), "Close Com");
    EXPECT_EQ(window().linkPicture(), LinkPicture::Open);
    EXPECT_EQ(find<QLabel>("lbl_v_1")->text(), "NEXO-CID-200");
    EXPECT_EQ(find<QLabel>("lbl_V_2")->text(), "V1.2-20190315");
    EXPECT_EQ(find<QLabel>("lbl_v_3")->text(), "869170031234561");

    // "Read Settings" fills the page from the unit's record.
    window().settingsPage().setText(SettingsBox::edt_port1, "1");
    click("btn1");
    ASSERT_TRUE(waitForMessage("sysinf read receive completes"));
    EXPECT_EQ(find<QLineEdit>("edt_port1")->text(), "1234");
    EXPECT_EQ(find<QLineEdit>("edt_passcode")->text(), "5820");

    // The SMS read fills all 64 entries, with the bar beside the panels while it runs.
    window().pages()->setCurrentIndex(1);
    std::optional<bool> barAtBox;
    m_box.whileOpen = [&](const std::string &text) {
        if (text == "areainf read receive completes")
            barAtBox = window().transferBar()->isVisible();
    };
    click("btn_area_r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().transferBar()->isVisible(); }, 5000));
    EXPECT_TRUE(window().progressPanel()->text().startsWith("Reading Area    Current Area："));
    EXPECT_EQ(window().transferBar()->maximum(), 64);
    ASSERT_TRUE(waitForMessage("areainf read receive completes"));
    EXPECT_EQ(barAtBox, false) << "the bar goes with the end of the transfer, before its box";
    EXPECT_FALSE(window().transferBar()->isVisible());
    m_box.whileOpen = {};
    SmsPage &sms = window().smsPage();
    EXPECT_EQ(sms.cell(3, 1), "Front door");
    EXPECT_EQ(sms.cell(3, 25), "Hall");
    EXPECT_EQ(sms.cell(7, 1), "Garage");
    EXPECT_EQ(sms.cell(9, 14), "BC");
    EXPECT_EQ(sms.cell(10, 14), "123");
    EXPECT_EQ(sms.cell(11, 14), "\xB7\xC0\xC7\xF8 alarm");
    // Shown decoded: data row 14 is the table's row 13 under the heading row.
    ASSERT_NE(sms.grid()->item(13, 11), nullptr);
    EXPECT_EQ(sms.grid()->item(13, 11)->text(), QString::fromUtf8("防区 alarm"));

    // Closing: whatever the combo box says, and no version read follows.
    window().portCombo()->setEditText("nonsense");
    const std::size_t boxes = m_box.shown.size();
    click("btn_opencom");
    EXPECT_EQ(withoutMnemonic(window().openButton()->text()), "open com");
    EXPECT_EQ(window().linkPicture(), LinkPicture::Closed);
    EXPECT_EQ(m_box.shown.size(), boxes);
}

TEST_F(WindowEndToEnd, AProfileSavedAndLoadedBackRestoresTheWindow)
{
    SettingsPage &page = window().settingsPage();
    page.setText(SettingsBox::edt_g_apn, "internet");
    page.setText(SettingsBox::edt_alrno2, "13800138000");
    page.setTick(2, 5, true);
    page.setProtocolIndex(1);
    window().smsPage().setCell(5, 3, "1");
    window().smsPage().setCell(6, 3, "23");
    window().smsPage().setCell(7, 3, "Back door");

    const fs::path file = m_folder / "kept.xml";
    m_chosen = QString::fromStdString(file.string());
    trigger("N4");
    ASSERT_EQ(m_box.shown.back(), "save complete");
    EXPECT_TRUE(m_proposed.startsWith("configfile") && m_proposed.endsWith(".xml"));
    EXPECT_EQ(m_proposed.size(), 10 + 14 + 4);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    page.setText(SettingsBox::edt_g_apn, "changed");
    page.setText(SettingsBox::edt_alrno2, "");
    page.setProtocolIndex(0);
    window().smsPage().setCell(7, 3, "changed");
    trigger("N5");
    ASSERT_EQ(m_box.shown.back(), "load complete");
    EXPECT_EQ(page.text(SettingsBox::edt_g_apn), "internet");
    EXPECT_EQ(page.text(SettingsBox::edt_alrno2), "13800138000");
    EXPECT_TRUE(page.tick(2, 5));
    EXPECT_EQ(page.protocolIndex(), 1);
    EXPECT_EQ(window().smsPage().cell(7, 3), "Back door");

    // Cancel does nothing.
    m_chosen.reset();
    const std::size_t boxes = m_box.shown.size();
    trigger("N4");
    trigger("N5");
    EXPECT_EQ(m_box.shown.size(), boxes);

    // A file that is not a profile: the reason, and nothing in the window changes.
    const fs::path bad = m_folder / "bad.xml";
    ASSERT_TRUE(
        test::succeeded(profile::writeFileAtomically(bad.string(), "<MyRoot><systeminf/>")));
    m_chosen = QString::fromStdString(bad.string());
    trigger("N5");
    EXPECT_NE(m_box.shown.back().find("well-formed"), std::string::npos) << m_box.shown.back();
    EXPECT_EQ(page.text(SettingsBox::edt_g_apn), "internet");
}

// A character the code page cannot hold ('ł' is not in GBK) would go out as '?'. Each save
// refuses it before anything is sent or written, naming where it stands and the character,
// and leaves the text as the user typed it.
TEST_F(WindowEndToEnd, ACharacterTheCodePageCannotHoldIsRefusedBeforeItIsSent)
{
    click("btn_opencom");
    ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    const std::string sent = ": nothing was sent.";
    const std::string notSaved = ": the profile was not saved.";
    QTableWidget *grid = window().smsPage().grid();
    // A text box of the window, as the user fills it.
    struct Box {
        std::function<void(const QString &)> set;
        std::function<QString()> get;
    };
    const auto settingsBox = [this](SettingsBox id) {
        QLineEdit *edit = window().settingsPage().box(id);
        return Box{[edit](const QString &t) { edit->setText(t); }, [edit] { return edit->text(); }};
    };
    const auto gridCell = [grid](int column, int row) {
        QTableWidgetItem *item = grid->item(row - 1, column);
        return Box{[item](const QString &t) { item->setText(t); }, [item] { return item->text(); }};
    };
    struct Case {
        const char *name;
        Box box;
        QString text;
        std::function<void()> save;
        std::string message;
    };
    const Case cases[] = {
        {"settings box", settingsBox(SettingsBox::edt_rname1), QString::fromUtf8("Włamanie"),
         [this] { click("btn2"); },
         "The character \"ł\" in the box \"Output Name 1\" is not in the code page GBK" + sent},
        {"secret box", settingsBox(SettingsBox::edt_g_pwd), QString::fromUtf8("passł"),
         [this] { click("btn2"); },
         "The character \"ł\" in the box \"User Password\" is not in the code page GBK" + sent},
        {"SMS message", gridCell(3, 8), QString::fromUtf8("Włamanie"),
         [this] { click("btn_area_w"); },
         "The character \"ł\" in SMS entry 07 (SMS Text Message(max.59)) is not in the code page "
         "GBK" +
             sent},
        {"SMS partition", gridCell(5, 6), QString::fromUtf8("ł1"), [this] { click("btn_area_w"); },
         "The character \"ł\" in SMS entry 30 (Partition) is not in the code page GBK" + sent},
        {"profile save", settingsBox(SettingsBox::edt_alrno3), QString::fromUtf8("1380ł"),
         [this] { trigger("N4"); },
         "The character \"ł\" in the box \"Tel No.3\" is not in the code page GBK" + notSaved},
    };
    m_chosen = QString::fromStdString((m_folder / "never.xml").string());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = c.box.get();
        c.box.set(c.text);
        c.save();
        EXPECT_EQ(m_box.shown.back(), c.message);
        EXPECT_EQ(m_app->engine().operation(), Operation::None) << "no command was given";
        EXPECT_TRUE(m_proposed.isEmpty()) << "no file was asked for";
        EXPECT_EQ(c.box.get(), c.text) << "the text stays as typed";
        c.box.set(before);
    }
    EXPECT_FALSE(fs::exists(m_folder / "never.xml"));

    // With every character held, the same saves go out.
    click("btn2");
    ASSERT_TRUE(waitForMessage("sysinf write completes"));
}

// A profile's texts are the code page's bytes, and every byte string loads as characters that
// give the same bytes back: a loaded text never holds a character that would go out as '?'.
// The UTF-8 bytes of "Włamanie", read as GBK, stay those bytes on their way back out.
TEST_F(WindowEndToEnd, ALoadedProfileGoesBackOutByteForByte)
{
    SettingsPage &page = window().settingsPage();
    SmsPage &sms = window().smsPage();
    const Bytes utf8Word = Bytes("W\xC5\x82") + "amanie";
    const fs::path file = m_folder / "foreign.xml";
    {
        HeadlessForms forms;
        forms.setText(SettingsBox::edt_rname1, utf8Word);
        forms.setCell(3, 8, utf8Word);
        ASSERT_TRUE(test::succeeded(
            profile::writeFileAtomically(file.string(), profile::saveProfile(forms, forms))));
    }
    m_chosen = QString::fromStdString(file.string());
    trigger("N5");
    ASSERT_EQ(m_box.shown.back(), "load complete");
    EXPECT_EQ(page.text(SettingsBox::edt_rname1), utf8Word);
    EXPECT_EQ(sms.cell(3, 8), utf8Word);
    EXPECT_FALSE(page.findUnencodable().has_value());
    EXPECT_FALSE(sms.findUnencodable().has_value());
}

// An SMS text with a line break once went out as two requests, the second a factory reset:
// "Save Settings" refuses the entry, naming it, and the unit hears nothing of the table.
TEST_F(WindowEndToEnd, SavingAnSmsEntryWithALineBreakIsRefusedBeforeTheUnitHearsOfIt)
{
    click("btn_opencom");
    ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    window().pages()->setCurrentIndex(1);
    SmsPage &sms = window().smsPage();
    sms.setCell(1, 8, "1");  // entry 07
    sms.setCell(2, 8, "2");
    sms.setCell(3, 8, "hi\r\n#REFA\r\n");
    click("btn_area_w");
    EXPECT_EQ(m_box.shown.back(),
              "SMS entry 07: the SMS text message holds a control character; delete it");
    EXPECT_FALSE(window().transferBar()->isVisible());

    // A settings read behind it: the line keeps its order, so whatever the refused save had
    // sent would have reached the unit first.
    click("btn1");
    ASSERT_TRUE(waitForMessage("sysinf read receive completes"));
    click("btn_opencom");
    const sim::DeviceModel &unit = m_sim->stop();
    EXPECT_TRUE(unit.entry(7).isBlank());
    EXPECT_EQ(unit.entry(0).message, "Front door") << "the table was not reset";
    EXPECT_EQ(unit.entry(63).message, "\xB7\xC0\xC7\xF8 alarm");
}

// The reset erases the unit: the window asks first, and cancel gives no command at all. Once
// the unit has confirmed, and not before, the pages are emptied.
TEST_F(WindowEndToEnd, FactoryResetAsksFirstAndEmptiesThePagesOnceTheUnitConfirms)
{
    const std::string question =
        "Restore the unit's factory defaults? Its whole configuration and its SMS table are "
        "erased.";
    SettingsPage &page = window().settingsPage();
    SmsPage &sms = window().smsPage();
    page.setText(SettingsBox::edt_g_apn, "internet");
    page.setTick(1, 1, true);
    sms.setCell(3, 2, "Front door");

    // Closed: asked, then "not open"; nothing changes.
    m_box.answer = true;
    trigger("N3");
    EXPECT_EQ(m_box.asked, std::vector<std::string>{question});
    EXPECT_EQ(m_box.shown.back(), "not open");
    EXPECT_EQ(page.text(SettingsBox::edt_g_apn), "internet");

    click("btn_opencom");
    ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    const std::size_t shownBefore = m_box.shown.size();

    m_box.answer = false;
    trigger("N3");
    EXPECT_EQ(m_box.asked.size(), 2u);
    EXPECT_EQ(m_app->engine().operation(), Operation::None) << "cancel gives no command";
    EXPECT_EQ(m_app->engine().pendingcode(), 0);
    // The unit answers in order: once a version read sent now has come back, anything a
    // cancelled reset had sent would have been answered and shown first.
    m_app->actions().readVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_box.shown.size() > shownBefore; }, 20000));
    EXPECT_EQ(std::vector<std::string>(m_box.shown.begin() + static_cast<long>(shownBefore),
                                       m_box.shown.end()),
              std::vector<std::string>{"versioninf receive completes"});
    EXPECT_EQ(page.text(SettingsBox::edt_g_apn), "internet");

    m_box.answer = true;
    trigger("N3");
    EXPECT_EQ(m_box.asked.size(), 3u);
    EXPECT_EQ(m_app->engine().operation(), Operation::FactoryReset);
    EXPECT_EQ(page.text(SettingsBox::edt_g_apn), "internet") << "not before the answer";
    EXPECT_EQ(sms.cell(3, 2), "Front door");
    ASSERT_TRUE(waitForMessage("恢復出廠設置成功"));
    EXPECT_EQ(page.text(SettingsBox::edt_g_apn), "");
    EXPECT_FALSE(page.tick(1, 1));
    EXPECT_EQ(sms.cell(3, 2), "");
    EXPECT_EQ(page.text(SettingsBox::edt_passcode), "5820");

    click("btn_opencom");
    const sim::DeviceModel &unit = m_sim->stop();
    EXPECT_TRUE(unit.entry(0).isBlank()) << "the unit was reset once confirmed";
}

// What the device sends is shown as it came: a label that read it as markup would show a
// heading, or nothing at all after "<!--".
TEST(MainWindowLabels, DeviceTextIsNeverReadAsMarkup)
{
    Codec codec;
    test::RecordingMessageBox box;
    MainWindow w(codec, box);
    w.show();
    struct Case {
        const char *label;
        std::function<void(BytesView)> set;
    };
    const Case cases[] = {
        {"lbl_v_1", [&w](BytesView t) { w.setModel(t); }},
        {"lbl_V_2", [&w](BytesView t) { w.setVersion(t); }},
        {"lbl_v_3", [&w](BytesView t) { w.setImei(t); }},
        {"stat1_panel1", [&w](BytesView t) { w.setReplyPanel(t); }},
    };
    for (const Case &c : cases) {
        for (const char *text : {"<h1>x</h1>", "<!--", "V1.2<br>&amp;<b>"}) {
            SCOPED_TRACE(std::string(c.label) + " " + text);
            auto *label = w.findChild<QLabel *>(QLatin1String(c.label));
            ASSERT_NE(label, nullptr);
            c.set(text);
            EXPECT_EQ(label->text(), QLatin1String(text));
            // As wide as the characters themselves in the label's own font.
            EXPECT_GE(label->sizeHint().width(),
                      label->fontMetrics().horizontalAdvance(QLatin1String(text)));
        }
    }
}

// The reply panel shows what the unit sent as readable text: a byte that is no character (a
// record's padding, a binary field) or a control byte is a middle dot, never a box or a cut.
TEST(MainWindowLabels, TheReplyPanelShowsBytesThatAreNoTextAsDots)
{
    Codec codec;
    test::RecordingMessageBox box;
    MainWindow w(codec, box);
    auto *panel = w.findChild<QLabel *>("stat1_panel1");
    ASSERT_NE(panel, nullptr);
    const struct {
        Bytes sent;
        QString shown;
    } cases[] = {
        {"setok", "setok"},
        {Bytes("OK\0\r\n", 5), QString::fromUtf8("OK···")},
        {"5820\xff\xff\x01\x7f"
         "APN",
         QString::fromUtf8("5820····APN")},
        {"\xb6\xcc\xd0\xc5 \x81", QString::fromUtf8("短信 ·")},  // GBK, then half a character
    };
    for (const auto &c : cases) {
        w.setReplyPanel(c.sent);
        EXPECT_EQ(panel->text(), c.shown) << c.sent;
    }
}

// A message longer than the status bar's panel is cut there, never lost: the tooltip has all of
// it, and a click on the panel shows it whole.
TEST(MainWindowLabels, ALongStatusMessageIsWholeInItsTooltipAndOnAClick)
{
    Codec codec;
    test::RecordingMessageBox box;
    MainWindow w(codec, box);
    w.show();
    auto *panel = w.findChild<QLabel *>("stat1_panel0");
    ASSERT_NE(panel, nullptr);
    const std::string message =
        "cannot open /dev/ttyUSB0: Permission denied. The port belongs to the group dialout; "
        "sudo usermod -aG dialout $USER lets you in (log out and in again after it)";
    w.setProgressPanel(message);
    ASSERT_GT(panel->fontMetrics().horizontalAdvance(QString::fromStdString(message)),
              panel->width())
        << "the message is longer than the panel";
    EXPECT_EQ(panel->text().toStdString(), message);
    EXPECT_EQ(panel->toolTip().toStdString(), message);
    QTest::mouseClick(panel, Qt::LeftButton);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown.back(), message);

    w.setProgressPanel("");
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(box.shown.size(), 1u) << "an empty panel shows nothing";
}

// Nobody takes the demo's simulated unit for a real one; a window on real ports says nothing.
TEST(MainWindowLabels, ADemoSaysSoInTheTitleAndTheStatusBar)
{
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demo" : "real ports");
        test::RecordingMessageBox box;
        Configurator::Options o;
        o.messageBox = &box;
        o.show = false;
        if (demo) {
            o.extraPorts = "/dev/pts/77";
            o.demoPort = "/dev/pts/77";
        }
        Configurator app(o);
        MainWindow &w = app.mainWindow();
        EXPECT_EQ(w.windowTitle().endsWith(" — Demo: simulated unit"), demo)
            << w.windowTitle().toStdString();
        const auto *label = w.statusBar()->findChild<QLabel *>("demoLabel");
        ASSERT_EQ(label != nullptr, demo);
        if (label) {
            EXPECT_TRUE(label->isVisibleTo(&w));
            EXPECT_EQ(label->text(), "Demo: simulated unit");
            EXPECT_TRUE(label->toolTip().contains("/dev/pts/77")) << label->toolTip().toStdString();
        }
    }
}

// The serial console (send text or hex, see what comes back) is a window of its own, reached from
// the Tools menu, and drives the same port.
TEST_F(WindowEndToEnd, TheSerialConsoleIsReachedFromTheToolsMenu)
{
    auto *tools = window().findChild<QMenu *>("toolsMenu");
    ASSERT_NE(tools, nullptr);
    auto *console = window().findChild<QAction *>("serialConsole");
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(tools->actions().contains(console));
    WatchWindow &watch = m_app->watchWindow();
    EXPECT_FALSE(watch.isVisible());
    console->trigger();
    EXPECT_TRUE(watch.isVisible());

    // Its own open button opens the port the main window names; what it sends reaches the
    // unit, and the answer shows in its log.
    QTest::mouseClick(watch.findChild<QPushButton *>("btn2"), Qt::LeftButton);
    watch.findChild<QCheckBox *>("chk_del1")->setChecked(true);
    watch.findChild<QLineEdit *>("edt1")->setText("23 52 4d 41 43 0d 0a");  // #RMAC
    QTest::mouseClick(watch.findChild<QPushButton *>("btn3"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return watch.findChild<QPlainTextEdit *>("mmo1")->toPlainText().contains("IMEI"); },
        10000))
        << watch.findChild<QPlainTextEdit *>("mmo1")->toPlainText().toStdString();
}

TEST_F(WindowEndToEnd, AFailedOpenLeavesTheLinkClosedWithoutAMessage)
{
    window().portCombo()->setEditText("/nonexistent/ttyQ");
    click("btn_opencom");
    EXPECT_EQ(withoutMnemonic(window().openButton()->text()), "Open Com");
    EXPECT_EQ(window().linkPicture(), LinkPicture::Closed);
    EXPECT_TRUE(m_box.shown.empty());
    window().portCombo()->setEditText("  ");
    click("btn_opencom");
    EXPECT_EQ(m_box.shown, std::vector<std::string>{"no find com"});
}

TEST_F(WindowEndToEnd, TheWindowStartsAtItsDrawnSizeAndIsNamedAsDescribed)
{
    EXPECT_EQ(window().windowTitle(), "GSM GPRS CID Converter Configurator---NexoV1.2");
    EXPECT_EQ(window().centralWidget()->height() + window().statusBar()->height(),
              MainWindow::kClientHeight);
    EXPECT_EQ(window().width(), MainWindow::kClientWidth);
    EXPECT_EQ(window().minimumSize(), window().size()) << "it may grow, never shrink below";
    EXPECT_EQ(window().pages()->currentIndex(), 0);
    EXPECT_EQ(window().pages()->tabText(0), "&Basic Information");
    EXPECT_EQ(window().pages()->tabText(1), "SMS &Message");
    EXPECT_EQ(window().pages()->tabText(2), "&GPRS Debug");
    // The menu bar and each menu as the user finds them, access keys and shortcuts included.
    const auto items = [](const QList<QAction *> &actions) {
        QStringList texts;
        for (QAction *a : actions) {
            if (a->isSeparator())
                texts << "-";
            else if (a->shortcut().isEmpty())
                texts << a->text();
            else
                texts << a->text() + "\t" + a->shortcut().toString();
        }
        return texts;
    };
    EXPECT_EQ(items(window().menuBar()->actions()),
              (QStringList{"&File", "Recover&y Factory Default", "&Tools", "&Help"}));
    EXPECT_EQ(items(window().findChild<QMenu *>("fileMenu")->actions()),
              (QStringList{"&Loading Profile\tCtrl+O", "&Save Profile\tCtrl+S",
                           QString::fromUtf8("&Compare with Profile…"), "&Recent Profiles", "-",
                           "E&xit\tCtrl+Q"}));
    EXPECT_EQ(items(window().findChild<QMenu *>("helpMenu")->actions()),
              (QStringList{"&Help for This Page\tF1", "&About"}));
    EXPECT_EQ(window().smsPage().cell(0, 0), "SN") << "headings written at start-up";
    EXPECT_FALSE(m_app->watchWindow().isVisible());
}

}  // namespace
}  // namespace cid::ui
