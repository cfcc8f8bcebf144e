// The SMS grid to and from a CSV file through the Tools menu: the file is the one cidctl writes
// for the same table, it comes back into the grid unchanged, and a file that is refused leaves
// the grid as it was and says which line is at fault.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/files.h"
#include "profile/smscsv.h"
#include "qtbridge/qttranslation.h"
#include "support/expected.h"
#include "support/recorders.h"
#include "support/sampleforms.h"
#include "support/testdata.h"
#include "support/scratch.h"
#include "ui/configurator.h"
#include "ui/gridcells.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class SmsCsvInTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = std::string();
        o.show = false;
        // Each call records the dialog mode and the proposed file name, then answers with
        // m_chosen; an empty optional stands for a dialog the user cancelled.
        o.chooseFile = [this](Configurator::FileMode mode, const QString &,
                              const QString &proposed) -> std::optional<QString> {
            m_asked.push_back(mode);
            m_proposed = proposed;
            return m_chosen;
        };
        m_app = std::make_unique<Configurator>(o);
    }
    // Destroys the Configurator at the end of each test, while the message box it points at and
    // the scratch folder still exist.
    void TearDown() override { m_app.reset(); }

    MainWindow &window() { return m_app->mainWindow(); }
    SmsPage &grid() { return window().smsPage(); }
    // The Tools menu's item, triggered as a click on it does.
    void trigger(const char *name)
    {
        // The menu is found by its object name, not its title, so the lookup still works when the
        // title is translated.
        auto *tools = window().menuBar()->findChild<QMenu *>("toolsMenu");
        ASSERT_NE(tools, nullptr);
        QAction *item = nullptr;
        // The loop does not stop at a match, so if two items shared a name the last one would be
        // the one triggered.
        for (QAction *a : tools->actions()) {
            if (a->objectName() == QLatin1String(name))
                item = a;
        }
        // A fatal assertion inside a void helper returns only from the helper; the calling test
        // then carries on and fails on its later checks.
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }
    void choose(const std::string &path) { m_chosen = QString::fromStdString(path); }
    // areaPosition maps an entry number to a cell, and partition, zone and text sit in three
    // adjacent columns from there; each value goes through the app's codec before reaching the
    // grid.
    void setEntry(int entry, const QString &partition, const QString &zone, const QString &text)
    {
        const AreaPosition at = areaPosition(entry);
        grid().setCell(at.column, at.row, fromQt(m_app->codec(), partition));
        grid().setCell(at.column + 1, at.row, fromQt(m_app->codec(), zone));
        grid().setCell(at.column + 2, at.row, fromQt(m_app->codec(), text));
    }

    // Each test gets its own folder, and ACancelledChoiceDoesNothing relies on it starting empty.
    test::ScratchFolder m_scratch{"cid_smscsv_"};
    test::RecordingMessageBox m_box;
    std::unique_ptr<Configurator> m_app;
    std::optional<QString> m_chosen;
    std::vector<Configurator::FileMode> m_asked;
    QString m_proposed;
};

TEST_F(SmsCsvInTheWindow, TheToolsMenuOffersExportAndImport)
{
    auto *tools = window().menuBar()->findChild<QMenu *>("toolsMenu");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->title(), "&Tools");
    QStringList items;
    for (QAction *a : tools->actions())
        items << withoutMnemonic(a->text());
    EXPECT_TRUE(items.contains(QString::fromUtf8("Export SMS Table to CSV…")))
        << items.join('|').toStdString();
    EXPECT_TRUE(items.contains(QString::fromUtf8("Import SMS Table from CSV…")))
        << items.join('|').toStdString();
}

// Entries 0 and 63 are the first and last; entry 24's text has a comma and quotes, and entry 49's
// text keeps spaces at both ends, so quoting and trimming are both exercised on the way out and
// back.
TEST_F(SmsCsvInTheWindow, AnExportedGridImportedAgainIsTheSameGrid)
{
    setEntry(0, "01", "001", QString::fromUtf8("前门"));
    setEntry(24, "02", "024", QString::fromUtf8("后窗, \"北\" 侧"));
    setEntry(25, "BC", "123", QString::fromUtf8("车库 alarm"));
    setEntry(49, "3", "4", QString::fromUtf8("  空格在两端  "));
    setEntry(63, "12", "345", QString::fromUtf8("最后一条"));
    const QStringList exported = gridOf(grid());
    // A picture of the settings page taken before the import, so the test can check that the
    // import changes only the SMS grid.
    const test::FormsPicture settingsBefore = test::pictureOf(window().settingsPage(), grid());
    const std::string file = m_scratch.pathOf("table.csv");

    choose(file);
    trigger("smsCsvExport");
    EXPECT_EQ(m_box.shown, std::vector<std::string>{"export complete"});
    EXPECT_TRUE(m_proposed.startsWith("smstable") && m_proposed.endsWith(".csv"))
        << m_proposed.toStdString();
    const Expected<Bytes> written = readFile(file);
    ASSERT_TRUE(test::succeeded(written));
    // The file must be the byte order mark followed by exactly what profile::smsTableToCsv makes
    // of the grid's table, so the window and the library cannot drift apart.
    EXPECT_EQ(*written,
              "\xEF\xBB\xBF" + profile::smsTableToCsv(profile::smsTableOf(grid()), m_app->codec()))
        << "the file cidctl's sms export --bom writes for the same table";
    // The entry number is written with two digits, the field holding a comma is quoted with its
    // inner quotes doubled, and lines end in CRLF.
    EXPECT_NE(written->find("\r\n24,02,024,\"后窗, \"\"北\"\" 侧\"\r\n"), std::string::npos);

    // Another table in the grid, then the file back.
    for (int entry = 0; entry < profile::kSmsEntries; ++entry)
        setEntry(entry, "5", "55", QStringLiteral("other %1").arg(entry));
    m_box.shown.clear();
    trigger("smsCsvImport");
    EXPECT_EQ(gridOf(grid()), exported);
    EXPECT_EQ(test::differences(settingsBefore, test::pictureOf(window().settingsPage(), grid())),
              "");
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0],
              "import complete: \"Save Settings\" on the SMS page sends the table "
              "to the device.\n" +
                  file + " read as UTF-8, comma-separated");
    // The hook saw exactly two dialogs, Save for the export and then Open for the import.
    EXPECT_EQ(m_asked, (std::vector{Configurator::FileMode::Save, Configurator::FileMode::Open}));
}

TEST_F(SmsCsvInTheWindow, ACharacterTheCodePageLacksIsExportedAsShownButNotImported)
{
    setEntry(9, "1", "2", QString::fromUtf8("ok"));
    const AreaPosition at = areaPosition(9);
    // Typed into the grid, where the text is held as the user typed it.
    grid().grid()->item(at.row - 1, at.column + 2)->setText(QString::fromUtf8("łąka"));
    const std::string file = m_scratch.pathOf("polish.csv");
    choose(file);
    trigger("smsCsvExport");
    const Expected<Bytes> written = readFile(file);
    ASSERT_TRUE(test::succeeded(written));
    // The export still writes the character as it appears, encoded as UTF-8.
    EXPECT_NE(written->find("\r\n09,1,2,łąka\r\n"), std::string::npos) << *written;

    const QStringList before = gridOf(grid());
    m_box.shown.clear();
    trigger("smsCsvImport");
    EXPECT_EQ(gridOf(grid()), before);
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0], file +
                                  " was not imported: line 11: entry 09 text holds 'ł' "
                                  "(U+0142), which code page GBK cannot hold. The SMS table "
                                  "was left as it was.");
}

// Excel takes a CSV file without a byte order mark for the system's legacy code page: the
// window writes one unless told not to.
TEST_F(SmsCsvInTheWindow, TheExportCarriesAByteOrderMarkUntilItsItemIsUnticked)
{
    QAction *mark = window().csvByteOrderMarkAction();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(withoutMnemonic(mark->text()), "Add a Byte Order Mark to Exported CSV (for Excel)");
    EXPECT_TRUE(mark->isCheckable());
    EXPECT_TRUE(mark->isChecked()) << "on from the start";
    setEntry(3, "1", "2", QString::fromUtf8("前门"));
    const std::string table = profile::smsTableToCsv(profile::smsTableOf(grid()), m_app->codec());
    // The same table is exported twice, first with the item ticked and then unticked, and the two
    // files must differ only in the three-byte prefix.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "ticked" : "unticked");
        mark->setChecked(on);
        const std::string file = m_scratch.pathOf(on ? "marked.csv" : "plain.csv");
        choose(file);
        trigger("smsCsvExport");
        const Expected<Bytes> written = readFile(file);
        ASSERT_TRUE(test::succeeded(written));
        EXPECT_EQ(*written, (on ? "\xEF\xBB\xBF" : "") + table);
    }
}

// What Excel saves on a Chinese Windows (GBK, no byte order mark) and as "Unicode text" (UTF-16
// LE, tabs): each fills the grid, and the window says how it read the file.
TEST_F(SmsCsvInTheWindow, ASpreadsheetsFileInGbkOrUtf16IsImportedAndSaysHow)
{
    // One case is a semicolon-separated file with a mixed-case header and no byte order mark; the
    // other is UTF-16 text separated by tabs. Both list only entries 05 and 63.
    const struct {
        const char *name;
        std::string content;
        const char *how;
    } cases[] = {
        {"gbk.csv", "Entry;Partition;Zone;Text\r\n05;1;23;\xC7\xB0\xC3\xC5\r\n63;12;345;last\r\n",
         "read as GBK, semicolon-separated"},
        {"unicode.txt",
         test::utf16File(
             u"entry\tpartition\tzone\ttext\r\n05\t1\t23\t前门\r\n63\t12\t345\tlast\r\n", true),
         "read as UTF-16 LE, tab-separated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int entry = 0; entry < profile::kSmsEntries; ++entry)
            setEntry(entry, "5", "55", QStringLiteral("other"));
        const std::string file = test::writeTempFile(m_scratch.pathOf(c.name), c.content);
        choose(file);
        m_box.shown.clear();
        trigger("smsCsvImport");
        ASSERT_EQ(m_box.shown.size(), 1u);
        // The last line of the message names the file and how it was read: its encoding and its
        // separator.
        EXPECT_TRUE(m_box.shown[0].ends_with("\n" + file + " " + c.how)) << m_box.shown[0];
        const AreaPosition five = areaPosition(5), last = areaPosition(63), empty = areaPosition(6);
        EXPECT_EQ(grid().cellText(five.column + 2, five.row), QString::fromUtf8("前门"));
        EXPECT_EQ(grid().cellText(five.column + 1, five.row), "23");
        EXPECT_EQ(grid().cellText(last.column + 2, last.row), "last");
        EXPECT_EQ(grid().cellText(empty.column + 2, empty.row), "") << "an entry not listed";
    }
}

// Each row is checked twice: against the reader called directly, and then through the window's
// import of the same bytes.
TEST_F(SmsCsvInTheWindow, ARefusedFileLeavesTheGridAsItWasAndSaysWhereAndWhy)
{
    // Each reason the reader gives, in the same words as cidctl's.
    using P = profile::CsvProblem;
    const std::string header = "entry,partition,zone,text\r\n";
    const struct {
        P problem;
        std::string csv;
        int line;
    } cases[] = {
        {P::QuoteNeverClosed, header + "1,1,2,x\r\n2,1,2,\"open\r\n", 3},
        {P::TextAfterClosingQuote, header + "1,1,2,\"x\"y\r\n", 2},
        {P::QuoteInsideField, header + "1,1,2,say \"hi\"\r\n", 2},
        {P::NoHeader, "\r\n\r\n", 0},
        {P::NotUtf8, "\xEF\xBB\xBF" + header + "1,1,2,\xC7\xB0\xC3\xC5\r\n", 2},
        {P::NotUtf16, test::utf16File(u"entry,partition,zone,text\r\n1,1,2,\xDC00\r\n", true), 2},
        {P::NotUtf8NorCodePage, header + "1,1,2,\xC7\xB0\xC3\xC5\xFF\r\n", 2},
        {P::ZeroByte, header + "1,1,2,x\0y\r\n"s, 2},
        {P::UnknownColumn, "entry,partition,zone,text,note\r\n", 1},
        {P::ColumnTwice, "entry,zone,partition,zone,text\r\n", 1},
        {P::NoColumn, "entry,partition,zone\r\n", 1},
        {P::FieldCount, header + "1,2\r\n", 2},
        {P::NotAnEntryNumber, header + "64,1,2,x\r\n", 2},
        {P::EntryTwice, header + "05,1,2,前门\r\n06,1,2,y\r\n5,1,2,z\r\n", 4},
        {P::PartitionCharacter, header + "\r\n\r\n07,A1,2,x\r\n", 4},
        {P::ZoneCharacter, header + "3,1,\xEF\xBC\x91,x\r\n", 2},
        {P::PartitionTooLong, header + "3,123,2,x\r\n", 2},
        {P::ZoneTooLong, header + "3,1,1234,x\r\n", 2},
        {P::NotInCodePage, header + "3,1,2,\xC5\x82\r\n", 2},
        {P::ControlCharacter, header + "01,1,2,\"a\nb\"\r\n", 2},
        {P::NoPartition, header + "3,,2,x\r\n", 2},
        {P::NoZone, header + "3,1,,x\r\n", 2},
        {P::NoText, header + "3,1,2,\r\n", 2},
    };
    setEntry(0, "01", "001", QString::fromUtf8("前门"));
    setEntry(63, "12", "345", QStringLiteral("last"));
    const QStringList before = gridOf(grid());
    const std::string file = m_scratch.pathOf("bad.csv");
    choose(file);
    for (const auto &c : cases) {
        // The reader's own refusal gives the expected problem, line and message, which the
        // window's message must then wrap word for word.
        const auto read = profile::smsTableFromCsv(c.csv, m_app->codec());
        ASSERT_FALSE(read.ok());
        const profile::CsvRefusal &refused = read.error();
        SCOPED_TRACE(refused.message);
        ASSERT_EQ(refused.problem, c.problem);
        ASSERT_EQ(refused.line, c.line);
        // Each case overwrites the same file, so the path the chooser returns stays the same
        // throughout.
        test::writeTempFile(file, c.csv);
        m_box.shown.clear();
        trigger("smsCsvImport");
        EXPECT_EQ(gridOf(grid()), before);
        // The window adds the "line N: " prefix only when the refusal names a line.
        const std::string where = c.line > 0 ? "line " + std::to_string(c.line) + ": " : "";
        EXPECT_EQ(m_box.shown,
                  std::vector<std::string>{file + " was not imported: " + where + refused.message +
                                           ". The SMS table was left as it was."});
    }
}

TEST_F(SmsCsvInTheWindow, AFileThatIsNotARegularFileOfAtMost16MiBIsNotRead)
{
    const struct {
        const char *name;
        std::function<std::string()> make;  // the path to choose
        const char *says;
    } cases[] = {
        {"a folder",
         [&] {
             // A folder given a .csv name, so the name alone cannot pass it off as a file.
             fs::create_directory(m_scratch.path() / "folder.csv");
             return m_scratch.pathOf("folder.csv");
         },
         "is a folder, not a regular file"},
        {"larger than 16 MiB",
         [&] {
             const std::string big = m_scratch.pathOf("big.csv");
             test::writeTempFile(big, "entry,partition,zone,text\r\n");
             // Grown to 16 * 1024 * 1024 + 1 = 16777217 bytes, one byte over the limit; only the
             // header is real content, so the file is refused on its size alone.
             fs::resize_file(big, 16 * 1024 * 1024 + 1);
             return big;
         },
         "is larger than"},
    };
    setEntry(0, "01", "001", QString::fromUtf8("前门"));
    const QStringList before = gridOf(grid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.make());
        m_box.shown.clear();
        trigger("smsCsvImport");
        EXPECT_EQ(gridOf(grid()), before);
        ASSERT_EQ(m_box.shown.size(), 1u);
        // Only part of the message is checked, since the full text includes the path and the
        // limit.
        EXPECT_NE(m_box.shown[0].find(c.says), std::string::npos) << m_box.shown[0];
    }
}

TEST(SmsCsvInChinese, TheMenuAndARefusalReadInTheUsersLanguage)
{
    // The translations have to be installed before the Configurator is built so its menus are
    // created in Chinese.
    Translations translations;
    std::string error;
    ASSERT_TRUE(translations.install("zh_CN", error)) << error;
    test::ScratchFolder scratch{"cid_smscsv_zh_"};
    const std::string file =
        test::writeTempFile(scratch.pathOf("bad.csv"),
                            "entry,partition,zone,text\r\n05,1,2,x\r\n06,1,2,y\r\n5,1,2,z\r\n");
    test::RecordingMessageBox box;
    Configurator::Options o;
    o.messageBox = &box;
    o.extraPorts = std::string();
    o.show = false;
    // Unlike the fixture's hook, this one ignores the mode and always returns the prepared file.
    o.chooseFile = [&](Configurator::FileMode, const QString &, const QString &) {
        return std::optional<QString>(QString::fromStdString(file));
    };
    Configurator app(o);
    auto *tools = app.mainWindow().menuBar()->findChild<QMenu *>("toolsMenu");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->title(), QString::fromUtf8("工具(&T)"));
    QStringList items;
    for (QAction *a : tools->actions())
        items << withoutMnemonic(a->text());
    EXPECT_TRUE(items.contains(QString::fromUtf8("从 CSV 导入短信表…")))
        << items.join('|').toStdString();

    app.importSmsCsv();
    EXPECT_EQ(box.shown,
              std::vector<std::string>{file + " 未导入：第 4 行：条目 05 出现了两次（另见第 2 "
                                              "行）。短信表保持不变。"});
}

TEST_F(SmsCsvInTheWindow, ACancelledChoiceDoesNothing)
{
    setEntry(3, "1", "2", QStringLiteral("x"));
    const QStringList before = gridOf(grid());
    // With no choice set, the hook returns an empty optional for both dialogs, as if each were
    // cancelled.
    m_chosen.reset();
    trigger("smsCsvExport");
    trigger("smsCsvImport");
    EXPECT_EQ(gridOf(grid()), before);
    EXPECT_TRUE(m_box.shown.empty());
    // Neither the export nor the import wrote anything into the scratch folder.
    EXPECT_EQ(m_scratch.names(), std::set<std::string>{});
}

}  // namespace
}  // namespace cid::ui
