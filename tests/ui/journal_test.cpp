// The window's side of the journal of every unit: a row per command that reached the unit,
// Tools > Journal… to look at them, and a journal that cannot take a row said, not swallowed.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "journal/journal.h"
#include "base/files.h"
#include "sim/ptyhost.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/simthread.h"
#include "ui/configurator.h"
#include "ui/journalwindow.h"
#include "ui/mainwindow.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;

// Fixture that runs a simulated unit on its own thread and a Configurator pointed at it, with
// message boxes recorded instead of shown and every file dialog answered from m_chosen.
class WindowJournalTest : public ::testing::Test {
protected:
    void start(const fs::path &journalFile)
    {
        // A new unit and app per call, so each test calls start() once, before any click.
        sim::HostOptions options;
        options.timing.latencyMs = 1;
        m_sim = std::make_unique<test::SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());
        Configurator::Options o;
        o.messageBox = &m_box;
        // The simulated unit's port joins the port list, so btn_opencom opens it.
        o.extraPorts = m_sim->port();
        o.journalFile = QString::fromStdString(journalFile.string());
        // The dialog's answer is read when the dialog is asked for, so a test sets m_chosen just
        // before the click that opens it.
        o.chooseFile = [this](Configurator::FileMode, const QString &, const QString &) {
            return m_chosen;
        };
        m_app = std::make_unique<Configurator>(o);
    }
    void TearDown() override
    {
        // The app is destroyed before the unit it talks to.
        m_app.reset();
        m_sim.reset();
    }
    MainWindow &window() { return m_app->mainWindow(); }
    // True once a shown message matches the text exactly; it gives up after 20 seconds and returns
    // false.
    bool waitForMessage(const std::string &text)
    {
        return QTest::qWaitFor(
            [&] {
                return std::find(m_box.shown.begin(), m_box.shown.end(), text) !=
                       m_box.shown.end();
            },
            20000);
    }
    void click(const char *name)
    {
        auto *b = window().findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Declared first, so the scratch folder outlives the journal file and the export written into
    // it.
    test::ScratchFolder m_scratch{"cid_journal_ui_"};
    test::RecordingMessageBox m_box;
    std::unique_ptr<test::SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
    std::optional<QString> m_chosen;
};

TEST_F(WindowJournalTest, EachCommandThatReachedTheUnitIsARowTheJournalWindowShowsAndExports)
{
    const fs::path file = m_scratch.path() / "journal.sqlite3";
    start(file);
    click("btn_opencom");
    ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    click("btn1");
    ASSERT_TRUE(waitForMessage("sysinf read receive completes"));
    const std::string imei = window().findChild<QLabel *>("lbl_v_3")->text().toStdString();
    ASSERT_FALSE(imei.empty());

    auto journal = journal::Journal::open(file.string(), journal::Access::Read);
    ASSERT_TRUE(journal.ok()) << journal.error().message;
    const auto rows = journal->rows();
    ASSERT_TRUE(rows.ok());
    // One row per command: "version read" comes from opening the port and "settings read" from
    // btn1.
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->at(0).command, "settings read");  // newest first
    EXPECT_EQ(rows->at(1).command, "version read");
    for (const journal::Row &row : *rows) {
        EXPECT_EQ(row.imei, imei);
        EXPECT_EQ(row.port, m_sim->port());
        EXPECT_EQ(row.result, "completed");
        EXPECT_EQ(row.exitCode, 0);
        EXPECT_FALSE(row.station.empty());
    }

    auto *item = window().findChild<QAction *>("journalAction");
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto *shown = window().findChild<JournalWindow *>("journalWindow");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    ASSERT_EQ(shown->table()->rowCount(), 2);
    // Column 1 holds the IMEI and column 2 the command; row 0 is the newest, as in the journal.
    EXPECT_EQ(shown->table()->item(0, 1)->text().toStdString(), imei);
    EXPECT_EQ(shown->table()->item(0, 2)->text(), "settings read");

    // The filter: failed runs only (none), then another unit's IMEI (none), then this one's.
    shown->failedOnly()->setChecked(true);
    // The check box filters at once, while the IMEI text below only takes effect on refresh().
    EXPECT_EQ(shown->table()->rowCount(), 0);
    shown->failedOnly()->setChecked(false);
    // An IMEI no row carries, so the table empties.
    shown->imeiFilter()->setText("860000000000000");
    shown->refresh();
    EXPECT_EQ(shown->table()->rowCount(), 0);
    shown->imeiFilter()->setText(QString::fromStdString(imei));
    shown->refresh();
    EXPECT_EQ(shown->table()->rowCount(), 2);

    // The export: the columns cidctl journal --csv has, a row per run shown.
    const fs::path csv = m_scratch.path() / "journal.csv";
    m_chosen = QString::fromStdString(csv.string());
    QTest::mouseClick(shown->findChild<QPushButton *>("journalExport"), Qt::LeftButton);
    ASSERT_TRUE(waitForMessage("Journal exported"));
    // readFile failing yields empty bytes, which then fail the checks below with the content
    // shown.
    const Bytes exported = readFile(csv.string()).valueOr(Bytes());
    EXPECT_NE(exported.find("time,utc_offset,station,user,port,port_by_id,imei,"),
              std::string::npos)
        << exported;
    // Three line ends: the header line plus one line for each of the two rows shown.
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3) << exported;
    EXPECT_NE(exported.find(",settings read,"), std::string::npos) << exported;
}

TEST_F(WindowJournalTest, AJournalThatCannotTakeARowIsSaid)
{
    // Its folder would have to be made inside a regular file.
    const fs::path blocker = m_scratch.path() / "not-a-folder";
    // Makes a regular file where the journal's folder would go, so the journal cannot be created
    // beneath it.
    std::ofstream(blocker) << "x";
    start(blocker / "journal.sqlite3");
    click("btn_opencom");
    // The version read must still complete, so the command runs even though its row cannot be
    // written.
    ASSERT_TRUE(waitForMessage("versioninf receive completes"));
    // Uses qWaitFor's default timeout; the message must begin with the fixed text and name the
    // blocking path.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(m_box.shown.begin(), m_box.shown.end(), [&](const std::string &s) {
            return s.starts_with("The journal could not record this command: ") &&
                   s.find(blocker.string()) != std::string::npos;
        });
    }));
}

}  // namespace
}  // namespace cid::ui
