// "Compare with Profile…" in the window against the simulated converter over a real pty: the
// unit read through the pages, every differing box, tick and SMS cell marked, the differences
// listed with the secrets masked, and the marks gone once the user changes a field or the page
// is loaded or read again.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <variant>

#include "profile/profile.h"
#include "protocol/codecs.h"
#include "protocol/headlessforms.h"
#include "support/expected.h"
#include "support/sampleforms.h"
#include "sim/ptyhost.h"
#include "sim/statefile.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/simstate.h"
#include "support/simthread.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/profilecomparison.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"

namespace cid::ui {
namespace {

using test::setEntry;

namespace fs = std::filesystem;

// The one secret in the unit's settings: the listing shows it only as "****", and the first test
// checks that its raw bytes never appear there.
const Bytes kGprsPassword = "Qx7gprsPW9k2";

// The unit's configuration, as forms.
HeadlessForms unitForms()
{
    // The unit's baseline configuration: the simulator's memory is built from it, and each case
    // starts a profile from it and changes only the parts under test.
    HeadlessForms f;
    f.setText(SettingsBox::edt_g_apn, "cmnet");
    f.setText(SettingsBox::edt_g_pwd, kGprsPassword);
    f.setText(SettingsBox::edt_alrno3, "13800138000");
    f.setText(SettingsBox::edt_port1, "7001");
    f.setTick(2, 1, true);
    setEntry(f, 0, "01", "001", "Front door");
    setEntry(f, 17, "02", "017", "Hall");
    setEntry(f, 63, "BC", "123", "\xB7\xC0\xC7\xF8 alarm");  // GBK for "zone"
    return f;
}

// The same as a simulator's memory.
Bytes unitState()
{
    // The simulator's memory is derived from unitForms so that an unchanged profile matches the
    // unit; each box is copied in enum order, and flag bytes 1 to 5 go to indexes 0 to 4.
    const HeadlessForms f = unitForms();
    proto::SettingsValues values;
    for (int b = 0; b < kSettingsBoxCount; ++b)
        values.boxes[static_cast<std::size_t>(b)] = f.text(static_cast<SettingsBox>(b));
    for (int n = 1; n <= 5; ++n)
        values.flags[static_cast<std::size_t>(n - 1)] = profile::xmlalarmbyte(f, n);
    const auto record = proto::buildSettingsRecord(values);
    // EXPECT, not ASSERT, because gtest's fatal assertions only work in functions returning void;
    // if the record is an error, std::get below throws bad_variant_access.
    EXPECT_TRUE(std::holds_alternative<Bytes>(record));
    // These three entries must repeat the setEntry calls in unitForms, or the "equal" case would
    // find SMS marks.
    return test::simState(std::get<Bytes>(record), {{0, "01", "001", "Front door"},
                                                    {17, "02", "017", "Hall"},
                                                    {63, "BC", "123", "\xB7\xC0\xC7\xF8 alarm"}});
}

// Each test gets its own scratch folder, a state file, a simulator thread on a pty, and a
// Configurator whose extra port is that pty.
class WindowComparison : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state file is written before the simulator is made, so the simulator starts with the
        // unit's configuration.
        ASSERT_TRUE(test::succeeded(
            sim::writeFileAtomically((m_folder / "unit.state").string(), unitState())));
        sim::HostOptions options;
        options.stateFile = (m_folder / "unit.state").string();
        options.timing.latencyMs = 5;
        m_sim = std::make_unique<test::SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());

        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = m_sim->port();
        o.chooseFile = [this](Configurator::FileMode mode, const QString &, const QString &) {
            ++m_asked;
            EXPECT_EQ(mode, Configurator::FileMode::Open);
            return m_chosen;
        };
        m_app = std::make_unique<Configurator>(o);
    }
    void TearDown() override
    {
        // The window is destroyed before the simulator, while the pty it has open still exists.
        m_app.reset();
        m_sim.reset();
    }

    MainWindow &window() { return m_app->mainWindow(); }
    SettingsPage &settings() { return window().settingsPage(); }
    SmsPage &sms() { return window().smsPage(); }
    // Passes if the exact text appears anywhere among the boxes shown so far, not only as the last
    // one.
    bool waitForMessage(const std::string &text, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                return std::find(m_box.shown.begin(), m_box.shown.end(), text) != m_box.shown.end();
            },
            timeoutMs);
    }
    // The version read's completion box signals that the port is open and the unit answers.
    void open()
    {
        window().openButton()->click();
        ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    }
    // The File menu's item, as the user finds it.
    void compare(const HeadlessForms &profileForms)
    {
        const fs::path file = m_folder / "profile.xml";
        ASSERT_TRUE(test::succeeded(profile::writeFileAtomically(
            file.string(), profile::saveProfile(profileForms, profileForms))));
        m_chosen = QString::fromStdString(file.string());
        auto *menu = window().menuBar()->findChild<QMenu *>("fileMenu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), "&File");
        QAction *item = menu->findChild<QAction *>("compareWithProfile");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromUtf8("&Compare with Profile…"));
        // The compared signal sets a local flag. The connection is dropped afterwards because the
        // lambda holds `done` by reference, and a later emission would otherwise write to a dead
        // stack variable.
        bool done = false;
        const auto connection = QObject::connect(
            &m_app->profileComparison(), &ProfileComparison::compared, [&] { done = true; });
        item->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        QObject::disconnect(connection);
    }
    // Every marked control and cell, by name.
    std::vector<std::string> marks()
    {
        // Collects the names of marked settings widgets and marked SMS cells as "cell column,row".
        // Sorting is plain string order: "cell 11,14" comes before "cell 2,18" because '1' < '2',
        // and every "cell" entry precedes "chk_".
        std::vector<std::string> found;
        for (QWidget *w : settings().findChildren<QWidget *>()) {
            if (hasDifferenceMark(*w))
                found.push_back(w->objectName().toStdString());
        }
        // Rows are scanned from 1 to kGridRows-1, so a mark reported for row 0 would not be
        // collected.
        for (int row = 1; row < kGridRows; ++row) {
            for (int column = 0; column < kGridColumns; ++column) {
                if (sms().hasDifferenceMark(column, row))
                    found.push_back("cell " + std::to_string(column) + "," + std::to_string(row));
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    QString listed()
    {
        QDialog *list = m_app->profileComparison().listWindow();
        // An absent or hidden list reads as an empty string, which is what the "equal" case
        // expects.
        if (!list || !list->isVisible())
            return {};
        return list->findChild<QPlainTextEdit *>("profileDifferencesText")->toPlainText();
    }

    // m_scratch must be declared before m_folder: members are initialised in declaration order,
    // and m_folder binds to the scratch folder's path.
    test::ScratchFolder m_scratch{"cid_ui_compare_"};
    const fs::path &m_folder = m_scratch.path();
    test::RecordingMessageBox m_box;
    std::unique_ptr<test::SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
    std::optional<QString> m_chosen;
    int m_asked = 0;
};

TEST_F(WindowComparison, MarksAndListsWhatDiffersOrSaysTheUnitMatches)
{
    open();
    struct Case {
        const char *what;
        std::function<void(HeadlessForms &)> change;
        std::vector<std::string> marks;
        QString listed;
    };
    // Entry 17 stands in the first column group's row 18, entry 63 in the third group's row 14.
    const std::vector<Case> cases = {
        {"equal", [](HeadlessForms &) {}, {}, {}},
        {"one field of each kind",
         [](HeadlessForms &f) {
             // One difference of each kind: a plain text box, the masked password, a tick, an SMS
             // zone and an SMS text.
             f.setText(SettingsBox::edt_g_apn, "internet");
             f.setText(SettingsBox::edt_g_pwd, "other");
             f.setTick(2, 3, true);
             setEntry(f, 17, "02", "018", "Hall");
             setEntry(f, 63, "BC", "123", "\xB7\xC0\xC7\xF8 fire");
         },
         {"cell 11,14", "cell 2,18", "chk_del2_3", "edt_g_apn", "edt_g_pwd"},
         QString::fromUtf8("APN: unit \"cmnet\", profile \"internet\"\n"
                           "User Password: unit \"****\", profile \"****\"\n"
                           "Tel No.2 / Trouble: unit \"off\", profile \"on\"\n"
                           "SMS 17 zone: unit \"017\", profile \"018\"\n"
                           "SMS 63 text: unit \"防区 alarm\", profile \"防区 fire\"")},
    };
    // The recorded boxes are cleared for each case, so front() below is the first box of this
    // comparison.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_box.shown.clear();
        // What the page showed before is not the unit's: the comparison reads it afresh.
        settings().setTick(5, 5, true);
        // These local edits make the page differ from the unit; the checks at the end show that
        // the comparison's read replaced them.
        settings().setText(SettingsBox::edt_alrno3, "");
        HeadlessForms profile = unitForms();
        c.change(profile);
        compare(profile);
        EXPECT_EQ(marks(), c.marks);
        EXPECT_EQ(listed(), c.listed);
        // The password differs on both sides here, yet only "****" is listed.
        EXPECT_FALSE(listed().contains(QString::fromStdString(kGprsPassword)));
        const bool matched = std::find(m_box.shown.begin(), m_box.shown.end(),
                                       "The unit matches the profile.") != m_box.shown.end();
        // The match box appears exactly when nothing is marked.
        EXPECT_EQ(matched, c.marks.empty());
        // The settings read completes first, so the comparison read the unit before it judged
        // anything.
        EXPECT_EQ(m_box.shown.front(), "sysinf read receive completes");
        EXPECT_FALSE(settings().tick(5, 5));
        EXPECT_EQ(settings().text(SettingsBox::edt_alrno3), "13800138000");
    }
}

TEST_F(WindowComparison, AMarkGoesWhenTheUserChangesTheFieldOrThePageIsLoadedOrRead)
{
    open();
    HeadlessForms profile = unitForms();
    profile.setText(SettingsBox::edt_g_apn, "internet");
    profile.setText(SettingsBox::edt_alrno3, "110");
    profile.setTick(2, 3, true);
    profile.setTick(4, 4, true);
    // Protocol index 1 differs from the unit's, which marks the combo box "cbb1".
    profile.setProtocolIndex(1);
    setEntry(profile, 17, "02", "018", "Hall");
    setEntry(profile, 0, "01", "001", "Back door");
    compare(profile);
    // Seven marks, one per change: "cell 3,1" comes from entry 0's text "Back door", and "cell
    // 2,18" from entry 17's zone.
    ASSERT_EQ(marks(), (std::vector<std::string>{"cbb1", "cell 2,18", "cell 3,1", "chk_del2_3",
                                                 "chk_del4_4", "edt_alrno3", "edt_g_apn"}));

    // Typed into, clicked, chosen: each loses its own mark, the others keep theirs.
    QTest::keyClick(settings().box(SettingsBox::edt_g_apn), Qt::Key_X);
    QTest::mouseClick(settings().tickBox(2, 3), Qt::LeftButton);
    QComboBox *protocol = settings().protocolBox();
    // activated is the signal for a user's choice, so emitting it stands for picking item 0
    // without opening the popup.
    emit protocol->activated(0);
    EXPECT_EQ(marks(),
              (std::vector<std::string>{"cell 2,18", "cell 3,1", "chk_del4_4", "edt_alrno3"}));

    // A cell edited in the grid.
    QTableWidget *grid = sms().grid();
    // Grid row 17, column 2 is reported by marks() as "cell 2,18": the mark's row is one more than
    // the grid row.
    grid->setCurrentCell(17, 2);
    grid->editItem(grid->item(17, 2));
    auto *editor = grid->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // One Backspace in the cell editor counts as an edit, and that cell's mark goes.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(marks(), (std::vector<std::string>{"cell 3,1", "chk_del4_4", "edt_alrno3"}));

    // "Read Settings" takes the settings page's marks, the SMS read the grid's. The comparison
    // said the same words: each read is waited out, as the SMS read would otherwise ask before
    // stopping the settings read.
    m_box.shown.clear();
    // Read Settings clears only the settings page's marks; the SMS cell 3,1 keeps its mark.
    window().btn1Click();
    ASSERT_TRUE(waitForMessage("sysinf read receive completes"));
    EXPECT_EQ(marks(), (std::vector<std::string>{"cell 3,1"}));
    // The SMS read clears the grid's marks at once, before its completion box arrives.
    window().btn_area_rClick();
    EXPECT_EQ(marks(), std::vector<std::string>{});
    ASSERT_TRUE(waitForMessage("areainf read receive completes"));

    // Loading a profile takes them all.
    compare(profile);
    ASSERT_FALSE(marks().empty());
    m_chosen = QString::fromStdString((m_folder / "profile.xml").string());
    // N5 is the load action, which ends with "load complete"; loading the same profile clears
    // every mark.
    window().findChild<QAction *>("N5")->trigger();
    ASSERT_EQ(m_box.shown.back(), "load complete");
    EXPECT_EQ(marks(), std::vector<std::string>{});
}

TEST_F(WindowComparison, NeedsTheOpenPortAndAProfileItCanRead)
{
    // With the port closed: the window's own word for it, no file asked for.
    QAction *item = window().findChild<QAction *>("compareWithProfile");
    ASSERT_NE(item, nullptr);
    item->trigger();
    // With the port closed, only "not open" is shown, and m_asked stays 0, so no file was
    // requested.
    EXPECT_EQ(m_box.shown, std::vector<std::string>{"not open"});
    EXPECT_EQ(m_asked, 0);

    open();
    m_box.shown.clear();
    // Cancelled: nothing happens.
    m_chosen.reset();
    item->trigger();
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_box.shown.empty());

    // A file that is not a profile: the reason, and the unit is not read.
    const fs::path bad = m_folder / "bad.xml";
    ASSERT_TRUE(
        test::succeeded(profile::writeFileAtomically(bad.string(), "<MyRoot><systeminf/>")));
    m_chosen = QString::fromStdString(bad.string());
    // This typed text must survive, because a profile that cannot be read stops the comparison
    // before the unit is read.
    settings().setText(SettingsBox::edt_g_apn, "typed");
    item->trigger();
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_NE(m_box.shown.back().find("well-formed"), std::string::npos) << m_box.shown.back();
    // Runs any queued events first, so running() is checked after any deferred work has had its
    // turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_app->profileComparison().running());
    EXPECT_EQ(settings().text(SettingsBox::edt_g_apn), "typed");
}

}  // namespace
}  // namespace cid::ui
