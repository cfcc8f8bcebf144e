// The "SMS Message" page on real widgets: the edit rule typed through the grid's own editor,
// how the cells are painted, the grid's geometry, and the cells as the engine reads them.

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/codec.h"
#include "base/unitlimits.h"
#include "protocol/grid.h"
#include "support/recorders.h"
#include "ui/gridcells.h"
#include "ui/smspage.h"
#include "ui/textcodec.h"
#include "ui/mnemonics.h"

// Readable failure messages for the Qt values compared below.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}
static void PrintTo(const QSize &s, std::ostream *os)
{
    *os << s.width() << " x " << s.height();
}
static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.width() << " x " << r.height() << " at (" << r.x() << ", " << r.y() << ')';
}

namespace cid::ui {
namespace {

const QColor kSilver(192, 192, 192);

// One page, shown and active, with the window's 11-pixel base font.
struct Rig {
    Rig()
    {
        QFont font = page.font();
        font.setPixelSize(11);
        page.setFont(font);
        page.show();
        QApplication::setActiveWindow(&page);
        grid()->setFocus();
    }

    QTableWidget *grid() const { return page.grid(); }
    QString text(int column, int row) const { return toQt(codec, page.cell(column, row)); }
    void setText(int column, int row, const QString &text)
    {
        page.setCell(column, row, fromQt(codec, text));
    }
    void goTo(int column, int row) { grid()->setCurrentCell(row - 1, column); }
    int currentColumn() const { return grid()->currentColumn(); }
    int currentRow() const { return grid()->currentRow() + 1; }
    QLineEdit *editor() const
    {
        return qobject_cast<QLineEdit *>(grid()->indexWidget(grid()->currentIndex()));
    }
    bool editing(int column, int row) const
    {
        return grid()->indexWidget(grid()->model()->index(row - 1, column)) != nullptr;
    }

    // Each character goes to whatever has the focus, as a keyboard would send it: the first one
    // to the grid, which opens the editor, the next ones to the editor, or to the grid again
    // after the edit rule has moved on. "\t" is the Tab key.
    void type(const QString &text)
    {
        for (const char32_t c : text.toUcs4()) {
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            const Qt::Key key = c == '\t' ? Qt::Key_Tab
                                : c >= 0x20 && c < 0x7f
                                    ? static_cast<Qt::Key>(QChar(c).toUpper().unicode())
                                    : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, target, key, QString::fromUcs4(&c, 1),
                                Qt::NoModifier);
        }
    }
    void press(Qt::Key key)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
        // The item delegate commits on Enter through a queued call.
        QCoreApplication::processEvents();
    }

    void pressControl(Qt::Key key)
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, Qt::ControlModifier);
    }

    QImage cells() const { return grid()->viewport()->grab().toImage(); }
    QRect cellRect(int column, int row) const
    {
        return grid()->visualRect(grid()->model()->index(row - 1, column));
    }

    Codec codec;
    test::RecordingMessageBox box;
    SmsPage page{codec, box};
};

std::vector<std::string> illegalInput(int times)
{
    return std::vector<std::string>(static_cast<std::size_t>(times), "illegal input");
}

TEST(SmsPageEditRule, TypedKeysInPartitionZoneAndOtherColumns)
{
    const QString longMessage =
        QStringLiteral("Intruder in the warehouse, zone 12 back door, call the guard now!!");
    ASSERT_GT(longMessage.size(), 59);
    struct Case {
        int column;
        QString keys;
        QString cell;       // what the cell holds afterwards
        int messages;       // "illegal input" boxes shown
        int currentColumn;  // where the cursor is afterwards
    };
    const Case cases[] = {
        // partitions: two characters move on to the zone
        {1, "12", "12", 0, 2},
        {5, "x", "", 1, 5},
        {9, "1x", "1", 1, 10},
        {1, "7", "7", 0, 1},
        // zones: three characters move on to the message
        {2, "123", "123", 0, 3},
        {6, "12", "12", 0, 6},
        {10, "1A", "1", 1, 10},
        {10, "1b", "1b", 0, 10},
        {6, "12A", "12", 1, 7},
        {2, "1Bf", "1Bf", 0, 3},
        // the accepted characters, one at a time
        {1, "0", "0", 0, 1},
        {1, "9", "9", 0, 1},
        {5, "B", "B", 0, 5},
        {5, "F", "F", 0, 5},
        {9, "b", "b", 0, 9},
        {9, "f", "f", 0, 9},
        {2, "A", "", 1, 2},
        {2, "a", "", 1, 2},
        {6, "G", "", 1, 6},
        {6, "g", "", 1, 6},
        {10, " ", "", 1, 10},
        {1, QStringLiteral("区"), "", 1, 1},
        // no rule on the message columns (the SN columns take no typing at all)
        {3, longMessage, longMessage, 0, 3},
        {11, "Gate open", "Gate open", 0, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("column %1, keys \"%2\"").arg(c.column).arg(c.keys).toStdString());
        Rig rig;
        rig.goTo(c.column, 7);
        rig.type(c.keys);
        EXPECT_EQ(rig.text(c.column, 7), c.cell);
        EXPECT_EQ(rig.box.shown, illegalInput(c.messages));
        EXPECT_EQ(rig.currentColumn(), c.currentColumn);
        EXPECT_EQ(rig.currentRow(), 7);
        if (c.currentColumn == c.column) {
            // Still editing: the editor shows what the rule left in the cell.
            ASSERT_NE(rig.editor(), nullptr);
            EXPECT_EQ(rig.editor()->text(), c.cell);
        } else {
            EXPECT_FALSE(rig.editing(c.column, 7));
        }
    }
}

TEST(SmsPageEditRule, TypingGoesOnInTheCellTheRuleMovedTo)
{
    Rig rig;
    rig.goTo(5, 3);
    rig.type("1x234Hello");
    EXPECT_EQ(rig.text(5, 3), "1");
    EXPECT_EQ(rig.text(6, 3), "234");
    EXPECT_EQ(rig.text(7, 3), "Hello");
    EXPECT_EQ(rig.box.shown, illegalInput(1));
    EXPECT_EQ(rig.currentColumn(), 7);
}

// Only the last character is tested, and the cursor stays where the user put it: storing each
// keystroke in the cell must not rewrite the editor's text under it.
TEST(SmsPageEditRule, EditingInsideExistingText)
{
    struct Case {
        int column;
        QString before;
        Qt::Key place;  // where the cursor goes after F2 selected the whole text
        QString keys;
        QString cell;
        int currentColumn;
    };
    const Case cases[] = {
        {3, "Hello", Qt::Key_Home, "AB", "ABHello", 3},
        {2, "12", Qt::Key_Home, "x", "x12", 3},  // a bad character in front is not caught
        {1, "12", Qt::Key_End, "3", "12", 1},    // a partition takes no third character
        {9, "1", Qt::Key_End, "g", "1", 10},     // refused, yet two characters were typed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("column %1, \"%2\" + \"%3\"")
                         .arg(c.column)
                         .arg(c.before, c.keys)
                         .toStdString());
        Rig rig;
        rig.setText(c.column, 4, c.before);
        rig.goTo(c.column, 4);
        rig.press(Qt::Key_F2);
        ASSERT_NE(rig.editor(), nullptr);
        rig.press(c.place);
        rig.type(c.keys);
        EXPECT_EQ(rig.text(c.column, 4), c.cell);
        EXPECT_EQ(rig.currentColumn(), c.currentColumn);
    }
}

// Leaving a cell whose editor was open runs the rule on the final text, so a cell filled by a
// transfer or a profile is checked too when the user merely opens and closes it.
TEST(SmsPageEditRule, ClosingTheEditorRunsTheRuleOnTheFinalText)
{
    struct Case {
        int column;
        QString before;
        QString cell;
        int messages;
        int currentColumn;
    };
    const Case cases[] = {
        {1, "1G", "1", 1, 2},       {5, "12", "12", 0, 6},     {6, "12", "12", 0, 6},
        {10, "1234", "123", 0, 11}, {11, "xyz", "xyz", 0, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("column %1, \"%2\"").arg(c.column).arg(c.before).toStdString());
        Rig rig;
        rig.setText(c.column, 9, c.before);
        rig.goTo(c.column, 9);
        rig.press(Qt::Key_F2);
        ASSERT_NE(rig.editor(), nullptr);
        EXPECT_TRUE(rig.box.shown.empty()) << "opening the editor is no edit";
        rig.press(Qt::Key_Return);
        EXPECT_FALSE(rig.editing(c.column, 9));
        EXPECT_EQ(rig.text(c.column, 9), c.cell);
        EXPECT_EQ(rig.box.shown, illegalInput(c.messages));
        EXPECT_EQ(rig.currentColumn(), c.currentColumn);
    }
}

// A message box takes the focus while it is open. The editor under it must stay open: closed
// there, it would be deleted while its own key press is still being handled. Once the box is
// gone the user types on in the same editor, and the rule has run once.
TEST(SmsPageEditRule, MessageBoxTakingTheFocusLeavesTheEditorOpen)
{
    Rig rig;
    QMessageBox realBox(QMessageBox::Warning, QString(), QStringLiteral("illegal input"));
    QPointer<QLineEdit> editorDuringBox;
    bool editorHadLostFocus = false;
    rig.box.whileOpen = [&](const std::string &) {
        editorDuringBox = rig.editor();
        realBox.show();
        QApplication::setActiveWindow(&realBox);
        QCoreApplication::processEvents();
        editorHadLostFocus = editorDuringBox && !editorDuringBox->hasFocus();
        realBox.hide();
        QApplication::setActiveWindow(&rig.page);
        QCoreApplication::processEvents();
    };
    rig.goTo(9, 2);
    rig.type("x");
    ASSERT_NE(editorDuringBox, nullptr);
    EXPECT_TRUE(editorHadLostFocus);
    EXPECT_EQ(rig.box.shown, illegalInput(1));
    EXPECT_TRUE(rig.editing(9, 2));
    EXPECT_EQ(rig.editor(), editorDuringBox.data());
    EXPECT_EQ(editorDuringBox->text(), "");

    rig.type("4c");
    EXPECT_EQ(rig.text(9, 2), "4c");
    EXPECT_EQ(rig.box.shown, illegalInput(1));
    EXPECT_EQ(rig.currentColumn(), 10);
}

// A real box takes the window's focus while it is open, and the window gets it back only
// after the rule has moved on (the desktop reactivates it later). The keys must then go to the
// grid, on the cell the rule moved to, not to the page's first button.
TEST(SmsPageEditRule, AfterTheIllegalInputBoxTheKeysGoToTheGridOnTheNewCell)
{
    struct Case {
        int column;
        QString keys;
        int currentColumn;  // where the rule leaves the cursor
        bool editing;       // still in the same cell's editor
    };
    const Case cases[] = {
        {2, "12A", 3, false},  // a zone full after the refused character: on to the message
        {9, "1x", 10, false},  // a partition: on to the zone
        {5, "x", 5, true},     // nothing typed yet counts: the editor stays open
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("column %1, keys \"%2\"").arg(c.column).arg(c.keys).toStdString());
        Rig rig;
        QMessageBox realBox(QMessageBox::Warning, QString(), QStringLiteral("illegal input"));
        rig.box.whileOpen = [&](const std::string &) {
            realBox.show();
            QApplication::setActiveWindow(&realBox);
            QCoreApplication::processEvents();
            realBox.hide();
        };
        rig.goTo(c.column, 6);
        rig.type(c.keys);
        EXPECT_EQ(rig.box.shown, illegalInput(1));
        QCoreApplication::processEvents();
        QApplication::setActiveWindow(&rig.page);
        QCoreApplication::processEvents();

        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus == rig.grid() || rig.grid()->isAncestorOf(focus))
            << focus->metaObject()->className() << " " << focus->objectName().toStdString();
        EXPECT_EQ(rig.currentColumn(), c.currentColumn);
        EXPECT_EQ(rig.currentRow(), 6);
        EXPECT_EQ(rig.editor() != nullptr, c.editing);
        // The next key types into the cell the cursor is on.
        rig.type(QStringLiteral("4"));
        EXPECT_EQ(rig.text(c.currentColumn, 6), QStringLiteral("4"));
        EXPECT_EQ(rig.box.shown, illegalInput(1));
    }
}

TEST(SmsPageDrawing, SnCellsAreSilverWhateverTheSelection)
{
    Rig rig;
    sheet3plan(rig.page);
    // Select columns 0..1 of rows 1..2 as a range, with the mouse.
    QTest::mouseClick(rig.grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rig.cellRect(0, 1).center());
    QTest::mouseClick(rig.grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      rig.cellRect(1, 2).center());
    ASSERT_EQ(rig.grid()->selectedRanges().size(), 1);
    const QTableWidgetSelectionRange range = rig.grid()->selectedRanges().at(0);
    EXPECT_EQ(range.topRow(), 0);
    EXPECT_EQ(range.bottomRow(), 1);
    EXPECT_EQ(range.leftColumn(), 0);
    EXPECT_EQ(range.rightColumn(), 1);

    const QPalette palette = rig.grid()->palette();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    ASSERT_NE(highlight, kSilver);
    ASSERT_NE(base, kSilver);
    struct Case {
        int column;
        int row;
        QColor colour;
    };
    const Case cases[] = {
        {0, 1, kSilver},   {0, 2, kSilver},  // selected SN cells
        {4, 5, kSilver},   {8, 9, kSilver},  // unselected SN cells
        {8, 10, kSilver},                    // an SN cell without a label
        {1, 2, highlight},                   // selected partition
        {1, 5, base},      {3, 1, base},    {11, 9, base},
    };
    rig.page.setCell(8, 10, "");
    const QImage image = rig.cells();
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("column %1 row %2").arg(c.column).arg(c.row).toStdString());
        const QRect cell = rig.cellRect(c.column, c.row);
        ASSERT_TRUE(image.rect().contains(cell));
        // Beside the centred text and inside any focus frame.
        const QPoint probe(cell.left() + 5, cell.center().y());
        EXPECT_EQ(image.pixelColor(probe).rgb(), c.colour.rgb());
    }
}

// The box around the pixels that differ from the cell's background.
QRect ink(const QImage &image, const QRect &cell, const QColor &background)
{
    QRect box;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            if (image.pixelColor(x, y).rgb() != background.rgb())
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(SmsPageDrawing, TextIsCentredOnOneLineAndClipped)
{
    Rig rig;
    rig.grid()->clearFocus();  // no focus frame in the way of the ink
    const QColor base = rig.grid()->palette().color(QPalette::Active, QPalette::Base);
    rig.setText(3, 1, "8");
    rig.setText(0, 1, "W");
    rig.setText(11, 3, "1\n2");
    rig.setText(1, 5, "WWWWWWWWWWWWWWWWWWWW");
    const QImage image = rig.cells();

    struct Case {
        int column;
        int row;
        QColor background;
    };
    for (const Case &c : {Case{3, 1, base}, Case{0, 1, kSilver}, Case{11, 3, base}}) {
        SCOPED_TRACE(QStringLiteral("column %1 row %2").arg(c.column).arg(c.row).toStdString());
        const QRect cell = rig.cellRect(c.column, c.row);
        const QRect text = ink(image, cell, c.background);
        ASSERT_FALSE(text.isNull());
        EXPECT_LE(std::abs(text.center().x() - cell.center().x()), 2);
        EXPECT_LE(std::abs(text.center().y() - cell.center().y()), 2);
    }
    // "1\n2" is drawn as one line: both digits side by side, one digit high.
    const QRect twoDigits = ink(image, rig.cellRect(11, 3), base);
    const QRect oneDigit = ink(image, rig.cellRect(3, 1), base);
    EXPECT_GT(twoDigits.width(), oneDigit.width());
    EXPECT_LE(twoDigits.height(), oneDigit.height() + 1);

    // The long partition text starts at the cell's left edge and stays inside its cell.
    const QRect longText = ink(image, rig.cellRect(1, 5), base);
    ASSERT_FALSE(longText.isNull());
    EXPECT_LE(longText.left() - rig.cellRect(1, 5).left(), 4);
    EXPECT_TRUE(ink(image, rig.cellRect(0, 5), kSilver).isNull());
    EXPECT_TRUE(ink(image, rig.cellRect(2, 5), base).isNull());
}

// A text too long for its cell shows its start and ends in an ellipsis: two texts that differ
// only past what the cell shows are drawn alike. Its tooltip holds it whole, then the rule.
TEST(SmsPageDrawing, LongTextShowsItsStartAndWholeInItsTooltip)
{
    Rig rig;
    rig.grid()->clearFocus();
    const QColor base = rig.grid()->palette().color(QPalette::Active, QPalette::Base);
    const QString start = QStringLiteral("Front door opened in the night");
    rig.setText(3, 2, start + QStringLiteral(" by the guard"));
    rig.setText(3, 3, start + QStringLiteral(" by a stranger"));
    rig.setText(3, 4, QStringLiteral("Back") + start);
    const QImage image = rig.cells();
    const auto pixels = [&](int row) {
        const QRect cell = rig.cellRect(3, row);
        return image.copy(cell);
    };
    EXPECT_EQ(pixels(2), pixels(3));
    EXPECT_NE(pixels(2), pixels(4));
    EXPECT_LE(ink(image, rig.cellRect(3, 2), base).left() - rig.cellRect(3, 2).left(), 4);
    const QFontMetrics metrics(rig.grid()->font());
    ASSERT_GT(metrics.horizontalAdvance(start), rig.cellRect(3, 2).width());

    const auto tooltip = [&](int column, int row) {
        QToolTip::hideText();
        const QPoint at = rig.cellRect(column, row).center();
        QHelpEvent help(QEvent::ToolTip, at, rig.grid()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(rig.grid()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString rule = QString::fromStdString(smsCellRuleText(SmsCell::Text));
    EXPECT_EQ(tooltip(3, 2), start + " by the guard\n" + rule);
    rig.setText(3, 5, "Gate");
    EXPECT_EQ(tooltip(3, 5), rule);
    QToolTip::hideText();
}

TEST(SmsPageDrawing, HeadingsCentredAndNotClipped)
{
    Rig rig;
    sheet3plan(rig.page);
    QHeaderView *heading = rig.grid()->horizontalHeader();
    const QImage image = heading->grab().toImage();
    const QColor fill = heading->palette().color(QPalette::Button);
    for (int column = 0; column < kGridColumns; ++column) {
        SCOPED_TRACE(column);
        // The section less its grid lines on the right and at the bottom.
        const QRect cell(heading->sectionViewportPosition(column), 0,
                         heading->sectionSize(column) - 1, heading->height() - 1);
        const QRect text = ink(image, cell, fill);
        ASSERT_FALSE(text.isNull());
        EXPECT_LE(std::abs(text.center().x() - cell.center().x()), 2);
        EXPECT_LE(std::abs(text.center().y() - cell.center().y()), 2);
        // A clipped text would run into the cell's edges.
        EXPECT_GT(text.left(), cell.left());
        EXPECT_LT(text.right(), cell.right());
    }
}

TEST(SmsPageLayout, GridGeometry)
{
    Rig rig;
    QTableWidget *grid = rig.page.findChild<QTableWidget *>("strngrd1");
    ASSERT_EQ(grid, rig.grid());
    EXPECT_EQ(grid->columnCount(), kGridColumns);
    EXPECT_EQ(grid->rowCount() + 1, kGridRows);  // plus the heading row
    const int widths[kGridColumns] = {40, 52, 40, 148, 41, 51, 41, 146, 43, 50, 46, 156};
    for (int column = 0; column < kGridColumns; ++column)
        EXPECT_EQ(grid->columnWidth(column), widths[column]) << "column " << column;
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_EQ(grid->rowHeight(row), 26) << "row " << row + 1;
    EXPECT_EQ(grid->horizontalHeader()->height(), 26);
    EXPECT_FALSE(grid->verticalHeader()->isVisible());

    EXPECT_EQ(grid->mapTo(&rig.page, QPoint(0, 0)), QPoint(0, 110));
    EXPECT_EQ(grid->size(), QSize(897, 314));
    // All columns fit across; the rows scroll.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
    grid->scrollToBottom();
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    const int lastRowTop = grid->rowViewportPosition(grid->rowCount() - 1);
    EXPECT_GE(lastRowTop, 0);
    EXPECT_LE(lastRowTop + 26, grid->viewport()->height());

    QWidget *top = rig.page.findChild<QWidget *>("pnl11");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 903, 110));
}

TEST(SmsPageLayout, HelpTextInThreeLinesThatFit)
{
    Rig rig;
    auto *help = rig.page.findChild<QLabel *>("lbl_help");
    ASSERT_NE(help, nullptr);
    const QStringList lines = help->text().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "1. Partition and Zone Number must corresponding to Alarm Panel;");
    EXPECT_EQ(lines[1],
              "2. If you ticked Alarm to send SMS to alarm numbers in the Basic Information page, "
              "please rename the SMS Text Message, this message will send");
    EXPECT_EQ(lines[2],
              " to alarm numbers while alarm occurrence, if you don't rename it, will send default "
              "CID Code via SMS to alarm numbers.");
    EXPECT_EQ(help->pos(), QPoint(23, 48));
    const QFontMetrics metrics(help->font());
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), help->width()) << line.toStdString();
    EXPECT_LE(3 * metrics.lineSpacing(), help->height());
    EXPECT_LE(help->geometry().right(), rig.page.findChild<QWidget *>("pnl11")->width());
}

TEST(SmsPageButtons, PlacedAndEmitting)
{
    Rig rig;
    struct Case {
        const char *name;
        const char *caption;
        int left;
        void (SmsPage::*signal)();
    };
    const Case cases[] = {
        {"btn_area_r", "Read Settings", 48, &SmsPage::readClicked},
        {"btn_area_w", "Save Settings", 166, &SmsPage::saveClicked},
        {"btn_area_allclr", "Delete Settings", 284, &SmsPage::deleteClicked},
        {"btn_clearmmo", "Clear Display", 402, &SmsPage::clearClicked},
    };
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const Case &c : cases)
        spies.push_back(std::make_unique<QSignalSpy>(&rig.page, c.signal));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto *button = rig.page.findChild<QPushButton *>(cases[i].name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(withoutMnemonic(button->text()), cases[i].caption);
        EXPECT_EQ(button->geometry(), QRect(cases[i].left, 16, 85, 25));
        QTest::mouseClick(button, Qt::LeftButton);
        for (std::size_t k = 0; k < spies.size(); ++k)
            EXPECT_EQ(spies[k]->count(), k <= i ? 1 : 0) << "signal " << k;
    }
}

TEST(SmsPageCells, BytesRoundTripInHeadingAndDataCells)
{
    Rig rig;
    const Bytes values[] = {
        "",
        "12",
        "\xb7\xc0\xc7\xf8",  // GBK for 防区
        std::string("\xff\xff\xff"),
        std::string("A\x00"
                    "B",
                    3),
        "\x81",      // a lead byte with nothing after it
        "\x80\xfe",  // bytes that do not decode
    };
    const std::pair<int, int> places[] = {{3, 0}, {0, 0}, {1, 1}, {4, 13}, {11, 25}};
    for (const auto &[column, row] : places) {
        for (const Bytes &value : values) {
            SCOPED_TRACE(testing::Message()
                         << "column " << column << " row " << row << " " << toHexDigits(value));
            rig.page.setCell(column, row, value);
            EXPECT_EQ(rig.page.cell(column, row), value);
        }
    }
    // Row 0 is the heading row, row 1 the grid's first data row.
    rig.page.setCell(7, 0, "Zone");
    rig.page.setCell(7, 1, "\xb7\xc0");
    EXPECT_EQ(rig.grid()->horizontalHeaderItem(7)->text(), "Zone");
    EXPECT_EQ(rig.grid()->item(0, 7)->text(), QStringLiteral("防"));
    // Places outside the grid hold nothing and take nothing.
    rig.page.setCell(12, 1, "x");
    rig.page.setCell(0, 26, "x");
    EXPECT_EQ(rig.page.cell(12, 1), "");
    EXPECT_EQ(rig.page.cell(-1, 0), "");
}

TEST(SmsPageCells, ClearDisplayKeepsHeadingsAndEntryNumbers)
{
    Rig rig;
    sheet3plan(rig.page);
    for (int group = 0; group < 3; ++group) {
        EXPECT_EQ(rig.page.cell(group * 4, 0), "SN");
        EXPECT_EQ(rig.page.cell(group * 4 + 1, 0), "Partition");
        EXPECT_EQ(rig.page.cell(group * 4 + 2, 0), "Zone");
        EXPECT_EQ(rig.page.cell(group * 4 + 3, 0), "SMS Text Message(max.59)");
    }
    EXPECT_EQ(rig.page.cell(0, 1), "00");
    EXPECT_EQ(rig.page.cell(0, 25), "24");
    EXPECT_EQ(rig.page.cell(4, 1), "25");
    EXPECT_EQ(rig.page.cell(4, 25), "49");
    EXPECT_EQ(rig.page.cell(8, 14), "63");
    EXPECT_EQ(rig.page.cell(8, 15), "");

    rig.setText(4, 3, "zz");
    for (int row = 1; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            if (column % 4 != 0)
                rig.page.setCell(column, row, "\xff");
        }
    }
    cleardisplay(rig.page);

    EXPECT_EQ(rig.page.cell(4, 3), "zz");
    EXPECT_EQ(rig.page.cell(0, 7), "06");
    EXPECT_EQ(rig.page.cell(8, 25), "");
    EXPECT_EQ(rig.page.cell(11, 0), "SMS Text Message(max.59)");
    for (int row = 1; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            if (column % 4 != 0) {
                EXPECT_EQ(rig.page.cell(column, row), "") << column << "," << row;
            }
        }
    }
}

// ----- what the unit can hold --------------------------------------------------------------

// A cell's editor takes, typed or pasted, no more than the unit holds there: 72 bytes of text in
// the code page (a GBK character two, never cut in half), two characters of partition, three of
// zone. A paste that would not fit is refused whole.
TEST(SmsPageInput, EditorsTakeNoMoreThanTheUnitHoldsTypedOrPasted)
{
    const QString zone = QString::fromUtf8("防");
    const QString a = QStringLiteral("a");
    enum class Road { Typed, Pasted };
    struct Case {
        const char *what;
        int column;
        QString before;
        Road road;
        QString input;
        QString cell;       // what the cell holds afterwards
        int currentColumn;  // the rule moves on from a full partition or zone
    };
    const Case cases[] = {
        {"72 bytes typed", 3, "", Road::Typed, a.repeated(72), a.repeated(72), 3},
        {"a 73rd byte typed", 7, "", Road::Typed, a.repeated(73), a.repeated(72), 7},
        {"36 characters of two bytes", 11, "", Road::Typed, zone.repeated(36), zone.repeated(36),
         11},
        {"a 37th", 3, "", Road::Typed, zone.repeated(37), zone.repeated(36), 3},
        {"no room for half a character", 3, a.repeated(71), Road::Typed, zone, a.repeated(71), 3},
        {"72 bytes pasted", 3, "", Road::Pasted, a.repeated(72), a.repeated(72), 3},
        {"73 bytes pasted", 3, a, Road::Pasted, zone.repeated(36), a, 3},
        {"a partition's third character", 1, "12", Road::Typed, "3", "12", 1},
        {"three characters pasted into a partition", 5, "", Road::Pasted, "123", "", 5},
        {"two pasted into a partition", 5, "", Road::Pasted, "12", "12", 6},
        {"a zone's fourth character", 2, "123", Road::Typed, "4", "123", 2},
        {"four characters pasted into a zone", 10, "", Road::Pasted, "1234", "", 10},
        {"three pasted into a zone", 10, "", Road::Pasted, "123", "123", 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.setText(c.column, 5, c.before);
        rig.goTo(c.column, 5);
        rig.press(Qt::Key_F2);
        ASSERT_NE(rig.editor(), nullptr);
        rig.press(Qt::Key_End);
        if (c.road == Road::Typed) {
            rig.type(c.input);
        } else {
            QApplication::clipboard()->setText(c.input);
            QTest::keyClick(rig.editor(), Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(rig.text(c.column, 5), c.cell);
        EXPECT_EQ(rig.currentColumn(), c.currentColumn);
        EXPECT_TRUE(rig.box.shown.empty()) << "a refused edit shows no box";
    }
}

TEST(SmsPageInput, HeadingsAndCellsSayTheirColumnsRule)
{
    Rig rig;
    const std::string rules[] = {"", smsCellRuleText(SmsCell::Partition),
                                 smsCellRuleText(SmsCell::Zone), smsCellRuleText(SmsCell::Text)};
    for (int column = 0; column < kGridColumns; ++column) {
        SCOPED_TRACE(column);
        const std::string &rule = rules[column % 4];
        EXPECT_EQ(rig.grid()
                      ->model()
                      ->headerData(column, Qt::Horizontal, Qt::ToolTipRole)
                      .toString()
                      .toStdString(),
                  rule);
        for (int row : {1, 25})
            EXPECT_EQ(rig.grid()->item(row - 1, column)->toolTip().toStdString(), rule) << row;
    }
}

// ----- the keyboard on the grid ----------------------------------------------------------------

void selectBlock(Rig &rig, int left, int top, int right, int bottom)
{
    rig.goTo(left, top);
    rig.grid()->clearSelection();
    rig.grid()->setRangeSelected(QTableWidgetSelectionRange(top - 1, left, bottom - 1, right),
                                 true);
}

// A partition full at two characters and a zone at three move on by themselves; the Tab the
// user presses next out of habit is that move, not one more. Only the very next Tab, never
// Shift+Tab.
TEST(SmsPageKeys, TabAfterTheRuleMovedOnSkipsNoCell)
{
    struct Case {
        const char *what;
        QString partitionBefore;
        QString keys;  // "\t" is Tab
        bool shiftTabAfter;
        QStringList cells;  // partition, zone, text afterwards
        int currentColumn;
    };
    const Case cases[] = {
        {"Tab after each full cell", "", "01\t004\thello", false, {"01", "004", "hello"}, 7},
        {"no Tab", "", "01004hello", false, {"01", "004", "hello"}, 7},
        {"cells not full: each Tab moves", "", "1\t4\thi", false, {"1", "4", "hi"}, 7},
        {"a second Tab moves", "", "01\t\t", false, {"01", "", ""}, 7},
        {"Shift+Tab is no move taken", "", "01", true, {"01", "", ""}, 5},
        {"Tab closing an editor the rule moves on from", "12", "", false, {"12", "", ""}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.setText(5, 4, c.partitionBefore);
        rig.goTo(5, 4);
        if (!c.partitionBefore.isEmpty()) {
            rig.press(Qt::Key_F2);
            ASSERT_NE(rig.editor(), nullptr);
            rig.press(Qt::Key_Tab);
        }
        rig.type(c.keys);
        if (c.shiftTabAfter)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ((QStringList{rig.text(5, 4), rig.text(6, 4), rig.text(7, 4)}), c.cells);
        EXPECT_EQ(rig.currentColumn(), c.currentColumn);
        EXPECT_EQ(rig.currentRow(), 4);
    }
}

// Tab and Shift+Tab go row by row and pass over the entry numbers, from the grid and from an
// open editor alike; the arrow keys still reach them.
TEST(SmsPageKeys, TabAndShiftTabPassOverEntryNumbers)
{
    struct Case {
        int column, row;
        bool editing;
        Qt::Key key;
        int toColumn, toRow;
    };
    const Case cases[] = {
        {3, 6, false, Qt::Key_Tab, 5, 6},      {3, 6, true, Qt::Key_Tab, 5, 6},
        {11, 6, false, Qt::Key_Tab, 1, 7},     {11, 6, true, Qt::Key_Tab, 1, 7},
        {5, 6, false, Qt::Key_Backtab, 3, 6},  {5, 6, true, Qt::Key_Backtab, 3, 6},
        {1, 6, false, Qt::Key_Backtab, 11, 5}, {11, 25, false, Qt::Key_Tab, 1, 1},
        {5, 6, false, Qt::Key_Left, 4, 6},     {1, 6, false, Qt::Key_Left, 0, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row << " key "
                                        << c.key << (c.editing ? " in the editor" : ""));
        Rig rig;
        rig.goTo(c.column, c.row);
        if (c.editing) {
            rig.press(Qt::Key_F2);
            ASSERT_NE(rig.editor(), nullptr);
        }
        QTest::keyClick(QApplication::focusWidget(), c.key,
                        c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(rig.currentColumn(), c.toColumn);
        EXPECT_EQ(rig.currentRow(), c.toRow);
    }
}

// The entry numbers are the program's: no typing, double click, F2 or paste edits them, while
// the engine still writes them.
TEST(SmsPageKeys, EntryNumbersTakeNoEdit)
{
    Rig rig;
    sheet3plan(rig.page);
    QSignalSpy edited(&rig.page, &SmsPage::edited);
    const QStringList before = gridOf(rig.page);
    rig.goTo(4, 3);
    rig.type("x7q");
    rig.press(Qt::Key_F2);
    QTest::mouseDClick(rig.grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       rig.cellRect(4, 3).center());
    EXPECT_EQ(rig.editor(), nullptr);
    EXPECT_EQ(rig.currentColumn(), 4);
    EXPECT_EQ(rig.currentRow(), 3);
    QApplication::clipboard()->setText("99");
    rig.pressControl(Qt::Key_V);
    rig.press(Qt::Key_Delete);
    EXPECT_EQ(gridOf(rig.page), before);
    EXPECT_EQ(rig.text(4, 3), "27");
    EXPECT_EQ(edited.count(), 0);
    rig.page.setCell(4, 3, "x");
    EXPECT_EQ(rig.text(4, 3), "x");
}

// Five entries' partition, zone and text pasted as a block from a spreadsheet land in place;
// one Ctrl+Z takes the whole paste back.
TEST(SmsPageKeys, PastedBlockLandsAndOneUndoTakesItBack)
{
    Rig rig;
    sheet3plan(rig.page);
    rig.setText(5, 3, "F");
    rig.setText(7, 7, "old text");
    rig.page.setDifferenceMark(6, 4, true);
    const QStringList before = gridOf(rig.page);
    QSignalSpy edited(&rig.page, &SmsPage::edited);
    QApplication::clipboard()->setText(
        "1\t004\tFront door\r\n2\t5\t\"Say \"\"hi\"\"\"\r\n3\t\tWindow\r\nB\t1F\t\r\n"
        "12\t999\t防区 open\r\n");
    rig.goTo(5, 3);
    rig.pressControl(Qt::Key_V);
    const QStringList expected[] = {
        {"1", "004", "Front door"}, {"2", "5", "Say \"hi\""}, {"3", "", "Window"}, {"B", "1F", ""},
        {"12", "999", "防区 open"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((QStringList{rig.text(5, 3 + i), rig.text(6, 3 + i), rig.text(7, 3 + i)}),
                  expected[i]);
    }
    EXPECT_EQ(rig.text(4, 3), "27");
    EXPECT_EQ(rig.text(8, 3), "52");
    EXPECT_EQ(rig.text(5, 8), "");
    EXPECT_FALSE(rig.page.hasDifferenceMark(6, 4));
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(rig.box.shown.empty());

    rig.pressControl(Qt::Key_Z);
    EXPECT_EQ(gridOf(rig.page), before);
    EXPECT_EQ(edited.count(), 2);
    rig.pressControl(Qt::Key_Z);  // nothing more to undo
    EXPECT_EQ(gridOf(rig.page), before);
    EXPECT_EQ(edited.count(), 2);
}

// One value with several cells selected fills each the user may edit.
TEST(SmsPageKeys, OneValueFillsTheSelection)
{
    Rig rig;
    sheet3plan(rig.page);
    selectBlock(rig, 0, 2, 2, 3);
    QApplication::clipboard()->setText("7\n");
    rig.pressControl(Qt::Key_V);
    EXPECT_EQ((QStringList{rig.text(0, 2), rig.text(1, 2), rig.text(2, 2), rig.text(0, 3),
                           rig.text(1, 3), rig.text(2, 3), rig.text(3, 2)}),
              (QStringList{"01", "7", "7", "02", "7", "7", ""}));
}

// A paste that cannot go in whole changes nothing and says the first fault, naming the cell.
TEST(SmsPageKeys, RefusedPastesChangeNothingAndNameTheCell)
{
    const QString tooLong = QStringLiteral("x").repeated(73);
    struct Case {
        const char *what;
        int column, row;
        QString clipboard;
        QString message;
    };
    const Case cases[] = {
        {"past the bottom", 9, 24, "1\t2\n1\t2\n1\t2\n",
         "Nothing was pasted. row 24 (Partition), which holds no SMS entry: the block of 3 x 2 "
         "cells pasted there runs past the grid's edge"},
        {"past the right edge", 10, 7, "1\t2\t3\n",
         "Nothing was pasted. SMS entry 56 (Zone): the block of 1 x 3 cells pasted there runs "
         "past the grid's edge"},
        {"onto another entry number", 4, 7, "30\t1\t2\tx\n",
         "Nothing was pasted. SMS entry 31 (SN): \"30\" would replace the entry number \"31\""},
        {"a partition with a letter the panel has not", 1, 7, "1x\n",
         "Nothing was pasted. SMS entry 06 (Partition): \"1x\" holds \"x\", and the cell takes 1 "
         "or 2 of 0-9, B-F"},
        {"a partition of three", 1, 7, "123\n",
         "Nothing was pasted. SMS entry 06 (Partition): \"123\" is longer than the 2 characters "
         "the unit takes"},
        {"a zone of five, after a good row", 1, 6, "1\t2\ttext\n1\t12345\n",
         "Nothing was pasted. SMS entry 06 (Zone): \"12345\" is longer than the 3 characters the "
         "unit takes"},
        {"a text of 73 bytes", 3, 7, tooLong,
         "Nothing was pasted. SMS entry 06 (SMS Text Message(max.59)): \"" + tooLong +
             "\" breaks the cell's rule: at most 72 bytes (a Chinese character counts 2; 59 "
             "characters advised), no control characters"},
        {"a character the code page has not", 11, 7, QStringLiteral("ok \U0001F600"),
         QStringLiteral("Nothing was pasted. SMS entry 56 (SMS Text Message(max.59)): the "
                        "character \"\U0001F600\" is not in the code page GBK")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        sheet3plan(rig.page);
        const QStringList before = gridOf(rig.page);
        QSignalSpy edited(&rig.page, &SmsPage::edited);
        QApplication::clipboard()->setText(c.clipboard);
        rig.goTo(c.column, c.row);
        rig.pressControl(Qt::Key_V);
        EXPECT_EQ(gridOf(rig.page), before);
        EXPECT_EQ(edited.count(), 0);
        EXPECT_EQ(rig.box.shown, std::vector<std::string>{c.message.toStdString()});
    }
}

// Delete empties the selected cells the user may edit, as one step to undo; in an open editor
// Delete, copy and undo are the editor's own.
TEST(SmsPageKeys, DeleteEmptiesTheSelectionButNotTheEntryNumbers)
{
    Rig rig;
    sheet3plan(rig.page);
    for (int row : {2, 3}) {
        rig.setText(1, row, "1");
        rig.setText(2, row, "2");
        rig.setText(3, row, "text");
    }
    rig.page.setDifferenceMark(3, 3, true);
    const QStringList before = gridOf(rig.page);
    QSignalSpy edited(&rig.page, &SmsPage::edited);
    selectBlock(rig, 0, 2, 3, 3);
    rig.press(Qt::Key_Delete);
    EXPECT_EQ((QStringList{rig.text(0, 2), rig.text(1, 2), rig.text(2, 2), rig.text(3, 2),
                           rig.text(0, 3), rig.text(3, 3), rig.text(1, 4)}),
              (QStringList{"01", "", "", "", "02", "", ""}));
    EXPECT_FALSE(rig.page.hasDifferenceMark(3, 3));
    EXPECT_EQ(edited.count(), 1);
    rig.pressControl(Qt::Key_Z);
    EXPECT_EQ(gridOf(rig.page), before);

    rig.goTo(3, 2);
    rig.press(Qt::Key_F2);
    ASSERT_NE(rig.editor(), nullptr);
    QApplication::clipboard()->clear();
    rig.pressControl(Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), "text");
    rig.press(Qt::Key_Home);
    rig.press(Qt::Key_Delete);
    EXPECT_EQ(rig.text(3, 2), "ext");
    rig.pressControl(Qt::Key_Z);
    EXPECT_EQ(rig.editor()->text(), "text");
    EXPECT_EQ(rig.text(3, 3), "text");
}

// Copied cells go out as a spreadsheet takes them and come back in as they were: entry numbers
// and all, onto the same place.
TEST(SmsPageKeys, CopyThenPasteRoundTrips)
{
    Rig rig;
    sheet3plan(rig.page);
    rig.setText(1, 2, "1");
    rig.setText(2, 2, "004");
    rig.setText(3, 2, "Say \"hi\"");
    rig.setText(3, 3, "Gate\t");
    selectBlock(rig, 0, 2, 3, 3);
    rig.pressControl(Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "01\t1\t004\t\"Say \"\"hi\"\"\"\n02\t\t\t\"Gate\t\"\n");
    const QStringList copied = gridOf(rig.page);

    rig.press(Qt::Key_Delete);
    ASSERT_EQ(rig.text(3, 2), "");
    rig.goTo(0, 2);
    rig.pressControl(Qt::Key_V);
    EXPECT_EQ(gridOf(rig.page), copied);
    EXPECT_TRUE(rig.box.shown.empty());
}

// Each editor session, Delete and paste is one step; Ctrl+Z takes them back newest first. A
// session that changed nothing is no step, and what the engine writes ends the history.
TEST(SmsPageKeys, UndoGoesBackStepByStep)
{
    Rig rig;
    rig.setText(3, 2, "a");
    QSignalSpy edited(&rig.page, &SmsPage::edited);
    rig.goTo(3, 2);
    rig.type("bc");
    rig.press(Qt::Key_Return);  // "bc": typing replaced "a"
    rig.goTo(3, 2);
    rig.press(Qt::Key_Delete);  // ""
    QApplication::clipboard()->setText("pasted");
    rig.pressControl(Qt::Key_V);  // "pasted"
    rig.press(Qt::Key_F2);
    rig.press(Qt::Key_Return);  // no change, no step
    ASSERT_EQ(rig.text(3, 2), "pasted");
    const int edits = edited.count();

    const QString back[] = {"", "bc", "a", "a"};
    for (const QString &text : back) {
        rig.pressControl(Qt::Key_Z);
        EXPECT_EQ(rig.text(3, 2), text);
    }
    EXPECT_EQ(edited.count(), edits + 3);

    rig.type("x");
    rig.press(Qt::Key_Return);
    rig.page.setCell(11, 9, "from the unit");
    rig.pressControl(Qt::Key_Z);
    EXPECT_EQ(rig.text(3, 2), "x");
}

}  // namespace
}  // namespace cid::ui
