// The window for a user who never touches the mouse: every menu item and button has an access
// key, unique where it can be pressed, in each language; the usual keys load, save, read, write
// and quit; a whole read, edit and write goes by keys alone.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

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
#include "ui/mnemonics.h"
#include "ui/smspage.h"
#include "ui/watchwindow.h"

namespace cid::ui {
namespace {

// Who carries which access key among the things that can be pressed at one time.
class KeyOwners {
public:
    explicit KeyOwners(std::string where) : m_where(std::move(where)) {}

    void add(const QString &text)
    {
        if (text.isEmpty())
            return;
        const QChar key = mnemonicOf(text);
        if (key.isNull()) {
            ADD_FAILURE() << m_where << ": \"" << text.toStdString() << "\" has no access key";
            return;
        }
        const auto [at, added] = m_owners.emplace(key, text);
        if (!added) {
            ADD_FAILURE() << m_where << ": \"" << text.toStdString() << "\" and \""
                          << at->second.toStdString() << "\" share Alt+"
                          << QString(key).toStdString();
        }
    }

    void addButtons(const QWidget &root)
    {
        for (const QAbstractButton *b : root.findChildren<QAbstractButton *>()) {
            if (b->isVisible())
                add(b->text());
        }
    }

private:
    std::string m_where;
    std::map<QChar, QString> m_owners;
};

void checkMenu(const QMenu &menu)
{
    KeyOwners owners("menu " + withoutMnemonic(menu.title()).toStdString());
    for (const QAction *a : menu.actions()) {
        if (!a->isSeparator())
            owners.add(a->text());
    }
}

TEST(WindowKeys, EveryMenuItemAndButtonHasAnAccessKeyUniqueWhereItCanBePressed)
{
    for (const std::string language : {"en", "zh_CN"}) {
        SCOPED_TRACE(language);
        Translations translations;
        std::string error;
        ASSERT_TRUE(translations.install(language, error)) << error;
        test::RecordingMessageBox box;
        Configurator::Options options;
        options.messageBox = &box;
        Configurator app(options);
        MainWindow &w = app.mainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

        // The menu bar, the page tabs and the buttons outside the pages are always there; each
        // page's buttons join them while it is in view.
        for (int page = 0; page < w.pages()->count(); ++page) {
            w.pages()->setCurrentIndex(page);
            QCoreApplication::processEvents();
            KeyOwners owners(language + ", page " + std::to_string(page));
            for (const QAction *a : w.menuBar()->actions())
                owners.add(a->text());
            for (int tab = 0; tab < w.pages()->count(); ++tab)
                owners.add(w.pages()->tabText(tab));
            owners.addButtons(w);
        }
        // The Stop button shows while a command runs: with it, on the busiest page.
        w.pages()->setCurrentIndex(1);
        w.stopButton()->show();
        {
            KeyOwners owners(language + ", while a command runs");
            for (const QAction *a : w.menuBar()->actions())
                owners.add(a->text());
            owners.addButtons(w);
        }
        w.stopButton()->hide();

        const QList<QMenu *> menus = w.findChildren<QMenu *>();
        EXPECT_GE(menus.size(), 4);
        for (const QMenu *menu : menus) {
            if (menu->objectName() != QLatin1String("recentProfiles"))
                checkMenu(*menu);
        }

        WatchWindow &watch = app.watchWindow();
        watch.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&watch));
        KeyOwners console(language + ", serial console");
        console.addButtons(watch);
        watch.hide();
    }
}

TEST(WindowKeys, AccessKeysComeInTheTextOrAfterItInBrackets)
{
    struct Case {
        const char *caption;
        char key;
        const char *marked;
        const char *reads;  // without its key
    };
    const Case cases[] = {
        {"Read Settings", 'R', "&Read Settings", "Read Settings"},
        {"Clear Sent Data", 'D', "Clear Sent &Data",
         "Clear Sent Data"},                            // a word's first letter first
        {"Close Com", 'O', "Cl&ose Com", "Close Com"},  // else the letter's first place
        {"读取设置", 'R', "读取设置(&R)", "读取设置"},
        {"从 CSV 导入短信表…", 'I', "从 CSV 导入短信表(&I)…", "从 CSV 导入短信表…"},
        {"Save && Quit", 'Q', "Save && &Quit", "Save & Quit"},
        {"&Open", 'X', "&Open", "Open"},  // a caption keeps the key it has
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        const QString marked = withMnemonic(QString::fromUtf8(c.caption), c.key);
        EXPECT_EQ(marked, QString::fromUtf8(c.marked));
        EXPECT_EQ(withoutMnemonic(marked), QString::fromUtf8(c.reads));
        EXPECT_EQ(mnemonicOf(marked), QChar::fromLatin1(c.key == 'X' ? 'O' : c.key));
    }
    EXPECT_TRUE(mnemonicOf("Save && Quit").isNull());
}

class KeyboardOnly : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Bytes unit = test::simState({{0, "01", "001", "Front door"}});
        ASSERT_TRUE(
            test::succeeded(sim::writeFileAtomically((m_folder / "unit.state").string(), unit)));
        sim::HostOptions options;
        options.stateFile = (m_folder / "unit.state").string();
        options.timing.latencyMs = 1;
        m_sim = std::make_unique<test::SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());

        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = m_sim->port();
        // Load and save are cancelled in their dialogs; Exit is counted.
        o.chooseFile = [](Configurator::FileMode, const QString &, const QString &) {
            return std::optional<QString>();
        };
        o.quit = [this] { ++m_quits; };
        m_app = std::make_unique<Configurator>(o);
        QApplication::setActiveWindow(&window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    void TearDown() override
    {
        m_app.reset();
        m_sim.reset();
    }

    MainWindow &window() { return m_app->mainWindow(); }

    // A key as the user presses it: to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &window(), key, modifiers);
    }
    // Each key to whatever has the focus then: the first key into a grid cell opens its editor,
    // which takes the rest.
    void type(const char *text)
    {
        for (const QChar c : QString::fromUtf8(text)) {
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClicks(target, QString(c));
        }
    }
    // Tab until the focus reaches what `is` looks for, as a user would; false when it never does.
    bool tabTo(const std::function<bool(QWidget *)> &is)
    {
        for (int i = 0; i < 200; ++i) {
            if (QWidget *focus = QApplication::focusWidget(); focus && is(focus))
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }
    bool waitForMessage(const std::string &text)
    {
        return QTest::qWaitFor(
            [&] {
                return std::find(m_box.shown.begin(), m_box.shown.end(), text) != m_box.shown.end();
            },
            20000);
    }

    test::ScratchFolder m_scratch{"cid_keys_"};
    const std::filesystem::path &m_folder = m_scratch.path();
    test::RecordingMessageBox m_box;
    std::unique_ptr<test::SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
    int m_quits = 0;
};

TEST_F(KeyboardOnly, OpenReadEditAndWriteBothPagesWithKeysAlone)
{
    // Alt+O opens the port the list offers (the simulated unit's); the version read follows.
    press(Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    EXPECT_EQ(window().linkPicture(), LinkPicture::Open);

    // F5 reads the page in view, the settings.
    ASSERT_EQ(window().pages()->currentIndex(), 0);
    press(Qt::Key_F5);
    ASSERT_TRUE(waitForMessage("sysinf read receive completes"));
    ASSERT_TRUE(tabTo([](QWidget *w) { return w->objectName() == QLatin1String("edt_g_apn"); }));
    press(Qt::Key_A, Qt::ControlModifier);
    type("kbd.apn.test");
    // Ctrl+W writes it.
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(waitForMessage("sysinf write completes"));

    // Alt+M shows the SMS page; F5 reads the table; the grid is reached with Tab.
    press(Qt::Key_M, Qt::AltModifier);
    ASSERT_EQ(window().pages()->currentWidget(), &window().smsPage());
    press(Qt::Key_F5);
    ASSERT_TRUE(waitForMessage("areainf read receive completes"));
    QTableWidget *grid = window().smsPage().grid();
    ASSERT_TRUE(tabTo([grid](QWidget *w) { return w == grid; }));
    // To entry 01's partition: the top left, one down, one right.
    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    ASSERT_EQ(grid->currentRow(), 1);
    ASSERT_EQ(grid->currentColumn(), 1);
    type("02");
    press(Qt::Key_Tab);  // the full partition moved on already: this Tab is that move
    type("005");
    press(Qt::Key_Tab);
    type("Back door");
    press(Qt::Key_Return);
    EXPECT_EQ(window().smsPage().cell(1, 2), "02");
    EXPECT_EQ(window().smsPage().cell(2, 2), "005");
    EXPECT_EQ(window().smsPage().cell(3, 2), "Back door");
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(waitForMessage("areainf write receive completes"));

    // Alt+O again closes the port, so the unit can be looked at.
    press(Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().linkPicture() == LinkPicture::Closed; }));
    const sim::DeviceModel &unit = m_sim->stop();
    EXPECT_NE(unit.record().find("kbd.apn.test"), Bytes::npos);
    EXPECT_EQ(unit.entry(1).partition, "02");
    EXPECT_EQ(unit.entry(1).zone, "005");
    EXPECT_EQ(unit.entry(1).message, "Back door");
    EXPECT_EQ(unit.entry(0).message, "Front door");
}

// The usual keys reach their commands from anywhere in the window.
TEST_F(KeyboardOnly, TheUsualKeysReachTheirCommands)
{
    struct Case {
        const char *action;
        QKeySequence keys;
    };
    const Case cases[] = {
        {"N5", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"N4", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"N1", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"helpAction", QKeySequence(Qt::Key_F1)},
        {"readPageAction", QKeySequence(Qt::Key_F5)},
        {"writePageAction", QKeySequence(Qt::CTRL | Qt::Key_W)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        auto *action = window().findChild<QAction *>(c.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), c.keys);
        int triggered = 0;
        const auto connection =
            QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &window(),
                           c.keys);
        QObject::disconnect(connection);
        EXPECT_EQ(triggered, 1);
    }
    EXPECT_EQ(m_quits, 1);
}

}  // namespace
}  // namespace cid::ui
