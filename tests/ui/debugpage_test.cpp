// The "GPRS Debug" page on real widgets: its controls, the monitor's lines in the two memos,
// the buttons' signals, and the bounded tail every memo keeps.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "ui/widgetchecks.h"

#include <cstring>
#include <string>

#include "ui/debugpage.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

// Whether a button shows its whole caption: the text clears the frame on either side.
using cid::ui::test::captionFits;

class DebugPageTest : public ::testing::Test {
protected:
    Codec codec{"GBK"};
    DebugPage page{codec};

    QPushButton *button(const char *name) const
    {
        return page.findChild<QPushButton *>(QString::fromUtf8(name));
    }
};

// The row at the top of the memo's view.
QString topRow(const QPlainTextEdit *memo)
{
    return memo->cursorForPosition(QPoint(5, 5)).block().text();
}

// The memo's text with the row breaks the memo put in taken out again.
QString joinedRows(const QPlainTextEdit *memo)
{
    return memo->toPlainText().remove(u'\n');
}

TEST_F(DebugPageTest, ControlsStandAtTheirPlacesWithTheirCaptions)
{
    struct Case {
        const char *name;
        QRect geometry;
        const char *caption;
    };
    const Case cases[] = {
        {"btn_c_r", {25, 15, 110, 25}, "Clear Received Data"},
        {"btn_c_s", {166, 15, 110, 25}, "Clear Sent Data"},
        {"btn_monitor", {307, 15, 110, 25}, "Start Debug"},
        {"btn_guard", {568, 16, 85, 25}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton *b = button(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->geometry(), c.geometry);
        if (c.caption != nullptr) {
            EXPECT_EQ(withoutMnemonic(b->text()), QString::fromUtf8(c.caption));
            // The caption fits: the font gave way, not the text.
            EXPECT_TRUE(captionFits(b));
        }
    }
    page.show();
    EXPECT_FALSE(button("btn_guard")->isVisible());

    const auto *mmo1 = page.findChild<QPlainTextEdit *>(QStringLiteral("mmo1"));
    const auto *mmo2 = page.findChild<QPlainTextEdit *>(QStringLiteral("mmo2"));
    ASSERT_EQ(mmo1, page.receivedMemo());
    ASSERT_EQ(mmo2, page.sentMemo());
    EXPECT_EQ(mmo1->geometry(), QRect(25, 123, 425, 290));
    EXPECT_EQ(mmo2->geometry(), QRect(477, 123, 401, 290));
    for (const QPlainTextEdit *memo : {mmo1, mmo2}) {
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(memo->isReadOnly());
    }

    struct LabelCase {
        QString text;
        QPoint at;
        int pixelSize;
    };
    const QString help = QStringLiteral(
        "*This windows is for engineer debuging the communication between the GSM Converter and "
        "CMS Server. The GSM Converter will create\n connection to Server and send blank data to "
        "server, if the Server has not response, both of the windows will not display anything. "
        "once\n the Server response, the sent and receiced data will display.");
    const LabelCase labels[] = {
        {QStringLiteral("GPRS Received Data:"), {25, 98}, 17},
        {QStringLiteral("GPRS Sent Out Data:"), {477, 98}, 17},
        {help, {41, 46}, 13},
    };
    const QList<QLabel *> all = page.findChildren<QLabel *>();
    for (const LabelCase &l : labels) {
        SCOPED_TRACE(l.text.toStdString());
        QLabel *label = nullptr;
        for (QLabel *candidate : all) {
            if (candidate->text() == l.text)
                label = candidate;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), l.at);
        EXPECT_LE(label->font().pixelSize(), l.pixelSize);
        EXPECT_GE(label->font().pixelSize(), l.pixelSize - 3);
        // Not clipped: the whole text fits the label, and the label fits the page.
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_LE(label->geometry().right(), page.width());
        EXPECT_LE(label->geometry().bottom(), mmo1->geometry().top());
    }
}

TEST_F(DebugPageTest, MonitorLinesLandAsSeparateLinesInTheirMemo)
{
    page.appendReceived(":hello");
    page.appendSent(":12 bytes out");
    page.appendReceived(":\xD6\xD0\xCE\xC4");  // GBK for 中文
    page.appendReceived(":");

    EXPECT_EQ(page.receivedMemo()->toPlainText(), QStringLiteral(":hello\n:中文\n:"));
    EXPECT_EQ(page.sentMemo()->toPlainText(), QStringLiteral(":12 bytes out"));
    EXPECT_EQ(page.receivedMemo()->document()->blockCount(), 3);
}

TEST_F(DebugPageTest, ClearEmptiesOnlyItsOwnMemo)
{
    page.appendReceived(":in");
    page.appendSent(":out");
    page.clearReceived();
    EXPECT_TRUE(page.receivedMemo()->toPlainText().isEmpty());
    // An undo history would keep every line ever shown; a clear must not bring it back.
    EXPECT_FALSE(page.receivedMemo()->document()->isUndoRedoEnabled());
    EXPECT_EQ(page.sentMemo()->toPlainText(), QStringLiteral(":out"));

    page.appendReceived(":again");
    EXPECT_EQ(page.receivedMemo()->toPlainText(), QStringLiteral(":again"));
    page.clearSent();
    EXPECT_TRUE(page.sentMemo()->toPlainText().isEmpty());
    EXPECT_EQ(page.receivedMemo()->toPlainText(), QStringLiteral(":again"));
}

TEST_F(DebugPageTest, EachButtonEmitsItsOwnSignalAndClearsNothingItself)
{
    page.show();
    page.setMonitorAvailable(true);
    page.appendReceived(":kept");
    page.appendSent(":kept");
    struct Case {
        const char *name;
        void (DebugPage::*signal)();
    };
    const Case cases[] = {
        {"btn_c_r", &DebugPage::clearReceivedClicked},
        {"btn_c_s", &DebugPage::clearSentClicked},
        {"btn_monitor", &DebugPage::monitorClicked},
        {"btn_guard", &DebugPage::guardClicked},
    };
    QSignalSpy clearReceived(&page, &DebugPage::clearReceivedClicked);
    QSignalSpy clearSent(&page, &DebugPage::clearSentClicked);
    QSignalSpy monitor(&page, &DebugPage::monitorClicked);
    QSignalSpy guard(&page, &DebugPage::guardClicked);
    QSignalSpy *spies[] = {&clearReceived, &clearSent, &monitor, &guard};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        QPushButton *b = button(cases[i].name);
        ASSERT_NE(b, nullptr);
        if (b->isVisible())
            QTest::mouseClick(b, Qt::LeftButton);
        else
            b->click();  // the hidden button is reached only by code
        for (std::size_t k = 0; k < std::size(spies); ++k)
            EXPECT_EQ(spies[k]->count(), k <= i ? 1 : 0) << "signal " << k;
    }
    // Emptying the memos is the engine's answer to the click, through clearReceived/clearSent.
    EXPECT_EQ(page.receivedMemo()->toPlainText(), QStringLiteral(":kept"));
    EXPECT_EQ(page.sentMemo()->toPlainText(), QStringLiteral(":kept"));
}

// With no port open there is nothing to stop: the button offers to start and cannot be pressed.
// Once a port is open it shows what the engine says, and goes back when the port closes.
TEST_F(DebugPageTest, MonitorCaptionFollowsTheEngineWhileAPortIsOpen)
{
    QPushButton *monitor = button("btn_monitor");
    EXPECT_EQ(withoutMnemonic(monitor->text()), QStringLiteral("Start Debug"));
    EXPECT_FALSE(monitor->isEnabled());
    page.setMonitorAvailable(true);
    EXPECT_EQ(withoutMnemonic(monitor->text()), QStringLiteral("Stop Debug"))
        << "the engine's caption at start";
    EXPECT_TRUE(monitor->isEnabled());
    page.setMonitorCaption("Start Debug");
    EXPECT_EQ(withoutMnemonic(monitor->text()), QStringLiteral("Start Debug"));
    page.setMonitorCaption("Stop Debug");
    EXPECT_EQ(withoutMnemonic(monitor->text()), QStringLiteral("Stop Debug"));

    page.setMonitorCaption("Start Debug");
    page.setMonitorAvailable(false);
    page.setMonitorCaption("Stop Debug");
    EXPECT_EQ(withoutMnemonic(monitor->text()), QStringLiteral("Start Debug"));
    EXPECT_FALSE(monitor->isEnabled());
    page.setMonitorAvailable(true);
    EXPECT_EQ(withoutMnemonic(monitor->text()), QStringLiteral("Stop Debug"))
        << "what the engine said meanwhile";
}

TEST_F(DebugPageTest, MemosKeepOnlyTheNewestLines)
{
    for (int i = 0; i < 20000; ++i)
        page.appendReceived(":" + std::to_string(i));
    const QTextDocument *doc = page.receivedMemo()->document();
    ASSERT_EQ(doc->blockCount(), TailMemo::kMaxRows);
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral(":10000"));
    EXPECT_EQ(doc->lastBlock().text(), QStringLiteral(":19999"));
    EXPECT_TRUE(page.sentMemo()->toPlainText().isEmpty());
}

// The times a saved log shows: each line's own, a line broken into rows is one line again, and
// rows that go from the top of a full memo take their times with them.
TEST_F(DebugPageTest, EachLineKeepsTheTimeItCameAsLongAsItIsKept)
{
    const QDateTime start(QDate(2026, 12, 14), QTime(5, 1, 2, 345));
    int tick = 0;  // the clock moves on a second and a millisecond per line
    page.setClock([&] { return start.addMSecs(1001LL * tick++); });

    EXPECT_EQ(page.receivedMemo()->timedText(), "") << "nothing came yet";
    const std::string longLine(TailMemo::kMaxRowChars * 2 + 10, 'x');
    page.appendReceived(":first");
    page.appendReceived(":" + longLine);
    page.appendReceived(":two\r\nrows");
    EXPECT_EQ(page.receivedMemo()->timedText(),
              "2026-12-14 05:01:02.345 :first\n"
              "2026-12-14 05:01:03.346 :" +
                  QString::fromStdString(longLine) +
                  "\n"
                  "2026-12-14 05:01:04.347 :two\n"
                  "2026-12-14 05:01:04.347 rows\n");
    EXPECT_EQ(page.receivedMemo()->document()->blockCount(), 6) << "the memo shows the rows";
    EXPECT_EQ(page.sentMemo()->timedText(), "");

    // Filled past its rows: the lines that stay keep their own times.
    page.clearSent();
    tick = 0;
    for (int i = 0; i < TailMemo::kMaxRows + 2; ++i)
        page.appendSent(":" + std::to_string(i));
    const QStringList lines = page.sentMemo()->timedText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), TailMemo::kMaxRows);
    EXPECT_EQ(lines.front(),
              start.addMSecs(1001LL * 2).toString("yyyy-MM-dd HH:mm:ss.zzz") + " :2");
    EXPECT_EQ(
        lines.back(),
        start.addMSecs(1001LL * (TailMemo::kMaxRows + 1)).toString("yyyy-MM-dd HH:mm:ss.zzz") +
            " :" + QString::number(TailMemo::kMaxRows + 1));
}

TEST_F(DebugPageTest, MemosKeepOnlyTheNewestMebibyteOfText)
{
    // A line of 3 MiB, each position telling where it stands, so a kept piece shows its place.
    std::string huge;
    for (int i = 0; huge.size() < 3u * 1024 * 1024; ++i)
        huge += std::to_string(i) + ",";
    const QString hugeText = QString::fromStdString(huge);

    struct Case {
        const char *name;
        bool linesBefore;
        const char *after;  // a line appended after the huge one, or none
    };
    const Case cases[] = {
        {"huge line alone", false, nullptr},
        {"huge line after many lines", true, nullptr},
        {"short line after the huge one", false, ":newest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.clearSent();
        if (c.linesBefore) {
            for (int i = 0; i < 3000; ++i)
                page.appendSent(":older line " + std::to_string(i));
        }
        page.appendSent(huge);
        if (c.after != nullptr)
            page.appendSent(c.after);

        const QPlainTextEdit *memo = page.sentMemo();
        const QTextDocument *doc = memo->document();
        // Exactly the bound: the memo throws away no more than it must.
        EXPECT_EQ(doc->characterCount() - 1, TailMemo::kMaxChars);
        EXPECT_LE(doc->blockCount(), TailMemo::kMaxRows);
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
            ASSERT_LE(b.length() - 1, TailMemo::kMaxRowChars);

        QString kept = joinedRows(memo);
        if (c.after != nullptr) {
            const QString after = QString::fromUtf8(c.after);
            EXPECT_EQ(doc->lastBlock().text(), after);
            ASSERT_TRUE(kept.endsWith(after));
            kept.chop(after.size());
        }
        // The newest piece of the huge line, as much of it as the bound leaves room for.
        EXPECT_TRUE(hugeText.endsWith(kept));
        EXPECT_GE(kept.size(), TailMemo::kMaxChars - TailMemo::kMaxChars / TailMemo::kMaxRowChars -
                                   2 - static_cast<int>(std::strlen(c.after ? c.after : "")));
    }
}

TEST_F(DebugPageTest, ViewFollowsTheEndButStaysWhereTheUserScrolled)
{
    QPlainTextEdit *memo = page.receivedMemo();
    QScrollBar *bar = memo->verticalScrollBar();
    // Lines that came while the page was hidden (another tab in front) end at the bottom too.
    for (int i = 0; i < 300; ++i)
        page.appendReceived(":" + std::to_string(i));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(memo->cursorForPosition(QPoint(5, memo->viewport()->height() - 5)).block().text(),
              QStringLiteral(":299"));

    bar->setValue(100);
    const QString top = topRow(memo);
    ASSERT_EQ(top, QStringLiteral(":100"));
    // New lines at the end, and (past 10 000 rows) old lines leaving at the top.
    for (int i = 300; i < 10050; ++i)
        page.appendReceived(":" + std::to_string(i));
    EXPECT_EQ(memo->document()->firstBlock().text(), QStringLiteral(":50"));
    EXPECT_EQ(topRow(memo), top);
    EXPECT_LT(bar->value(), bar->maximum());

    bar->setValue(bar->maximum());
    page.appendReceived(":last");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(memo->cursorForPosition(QPoint(5, memo->viewport()->height() - 5)).block().text(),
              QStringLiteral(":last"));
}

}  // namespace
}  // namespace cid::ui
