// The serial watch window on real widgets: its controls, the receive log that reaches its
// widget in batches, the reply memo, the echo box and what the send controls read.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "ui/widgetchecks.h"

#include <cstdio>
#include <string>

#include "link/hexparse.h"
#include "link/linkhost.h"
#include "support/postqueue.h"
#include "support/pty.h"
#include "support/recorders.h"
#include "support/virtualclock.h"
#include "ui/debugpage.h"
#include "ui/watchwindow.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

// Waits for the log's own flush timer; the timeout only guards against a hang.
constexpr int kGenerousMs = 10000;

// Whether a button shows its whole caption: the text clears the frame on either side.
using cid::ui::test::captionFits;

// Each test gets a fresh codec and window. The codec is declared first, so it is constructed
// before the window that is built from it and destroyed after it.
class WatchWindowTest : public ::testing::Test {
protected:
    Codec codec{"GBK"};
    WatchWindow window{codec};

    // findChild searches all descendants by object name and yields nullptr when the name is
    // missing or the widget has another type. Tests guard against that with ASSERT_NE.
    template <typename Widget>
    Widget *child(const char *name) const
    {
        return window.findChild<Widget *>(QString::fromUtf8(name));
    }

    // Reads the widget itself, so bytes still waiting in a batch are absent. That is how tests
    // tell waiting bytes from flushed ones.
    QString log() const { return window.receiveLog()->toPlainText(); }

    // Feeds the bytes the way the link does: one call per received byte.
    void receive(BytesView bytes)
    {
        // Each view points at the loop variable, which lives only for the one call, so every byte
        // arrives as a separate append.
        for (char byte : bytes)
            window.appendLog(BytesView(&byte, 1));
    }
};

// Even with a parent, the window must be a top-level window of its own that stays hidden when its
// owner is shown.
TEST_F(WatchWindowTest, StartsHiddenAsAWindowOfItsOwnWithEveryControl)
{
    QWidget owner;
    WatchWindow owned(codec, &owner);
    owner.show();
    EXPECT_TRUE(owned.isWindow());
    EXPECT_FALSE(owned.isVisible());
    EXPECT_TRUE(owned.isHidden());
    EXPECT_EQ(owned.windowTitle(), QStringLiteral("串口接收观察"));
    EXPECT_EQ(owned.size(), QSize(655, 441));

    auto *grp1 = child<QGroupBox>("grp1");
    ASSERT_NE(grp1, nullptr);
    // The group box covers the whole client area, and every control below must sit inside it.
    EXPECT_EQ(grp1->geometry(), QRect(0, 0, 655, 441));

    struct Case {
        const char *name;
        const char *text;
    };
    // Each control is found by object name with the text it starts with. Button captions are
    // compared without their mnemonic marker, and both memos start empty.
    const Case cases[] = {
        {"edt1", "01 0203 0afe"},
        {"btn1", "copy"},
        {"edt2", "edt2"},
        {"btn3", "send"},
        {"chk_del1", "hex_format"},
        {"btn2", "opencom"},
        {"edt4", "com2"},
        {"edt3", "edt3"},
        {"mmo1", ""},
        {"btn4", "clear_mmo1"},
        {"chk_del2", "hex_display"},
        {"mmo2", ""},
    };
    // Shown before the geometry checks so the widgets are polished with their final style and
    // font.
    window.show();
    QList<QWidget *> placed;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *w = child<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), grp1);
        QString text;
        // A QAbstractButton covers both push buttons and check boxes. Any other kind of widget
        // fails the test.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            text = edit->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = withoutMnemonic(button->text());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            text = memo->toPlainText();
        else
            ADD_FAILURE() << "unexpected kind of control";
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        // A push button's caption is checked against the style's contents rectangle. A check box
        // is checked only by its size hint, which includes the indicator.
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            EXPECT_TRUE(captionFits(button));
        } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
            EXPECT_LE(box->sizeHint().width(), box->width());
        }
        // Comparing each control only with those placed before it checks every pair once: the 12
        // controls give 66 comparisons.
        EXPECT_TRUE(grp1->contentsRect().contains(w->geometry()));
        for (QWidget *other : placed)
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << other->objectName().toStdString();
        placed.append(w);
    }
    EXPECT_EQ(child<QPlainTextEdit>("mmo1"), window.receiveLog());
    EXPECT_EQ(child<QPlainTextEdit>("mmo2"), window.replyMemo());
}

TEST_F(WatchWindowTest, LogTakesAFloodOfSingleBytesInOneBatch)
{
    // 5000 lines of 20 bytes: GBK "中文", a number, CR LF.
    std::string bytes;
    QString expected;
    for (int i = 0; i < 5000; ++i) {
        char line[32];
        // Each line is 4 bytes of two double-byte characters, a space, 5 digits, " ok abcd" (8
        // bytes) and CR LF: 20 bytes, so 5000 lines make 100000 bytes.
        std::snprintf(line, sizeof line, "\xD6\xD0\xCE\xC4 %05d ok abcd\r\n", i);
        bytes += line;
        // The padding matches %05d, so 42 gives "00042". CR LF is expected as a single line break.
        expected += QStringLiteral("中文 %1 ok abcd\n").arg(i, 5, 10, QChar(u'0'));
    }
    ASSERT_EQ(bytes.size(), 100000u);

    // Counts every edit to the log's document, so updating per byte would show as thousands of
    // changes.
    int changes = 0;
    QObject::connect(window.receiveLog()->document(), &QTextDocument::contentsChange,
                     [&](int, int, int) { ++changes; });
    QSignalSpy flushed(&window, &WatchWindow::logFlushed);
    receive(bytes);
    // Right after the flood, all 100000 bytes are still waiting. Since exactly one flush is
    // expected, they never force an early batch by size.
    EXPECT_EQ(changes, 0) << "the widget was touched per byte";
    EXPECT_TRUE(log().isEmpty());

    // Nothing but the event loop brings the bytes in: the flush timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flushed.count() > 0; }, kGenerousMs));
    EXPECT_EQ(flushed.count(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(log(), expected);
    // The last CR LF opened a row of its own, empty so far.
    EXPECT_EQ(window.receiveLog()->document()->blockCount(), 5001);
}

TEST_F(WatchWindowTest, CharactersSplitBetweenBatchesShowWhole)
{
    struct Case {
        const char *name;
        const char *first;  // flushed on its own before the second arrives
        const char *second;
        QString shown;
    };
    // A trailing lead byte or CR in the first part is held back until the next batch shows what
    // follows it. A CR followed by anything other than LF still becomes a line break. The
    // hex-digit case holds nothing back.
    const Case cases[] = {
        {"double-byte character", "A\xD6",
         "\xD0"
         "B",
         QStringLiteral("A中B")},
        {"CR LF", "one\r", "\ntwo", QStringLiteral("one\ntwo")},
        {"CR alone", "one\r", "two", QStringLiteral("one\ntwo")},
        {"two characters, lead bytes last", "\xD6\xD0\xCE", "\xC4", QStringLiteral("中文")},
        {"hex digits", "0A", "FF", QStringLiteral("0AFF")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so nothing waiting from the previous case carries over.
        window.clearLog();
        receive(c.first);
        window.flushLog();
        receive(c.second);
        window.flushLog();
        EXPECT_EQ(log(), c.shown);
    }
}

TEST_F(WatchWindowTest, LoneLeadByteAtTheEndStillShows)
{
    receive("x\xD6");
    window.flushLog();
    // The first flush shows only "x". The trailing lead byte is held because it may begin a
    // character.
    EXPECT_EQ(log(), QStringLiteral("x"));
    // Nothing more arrives: the next flush shows the byte as it stands, as its reserved
    // character, which encodes back to the very byte.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().size() == 2; }, kGenerousMs));
    // With no byte following, a timer flush shows 0xD6 as the reserved character kReservedBase +
    // 0xD6. That makes the log two characters long.
    EXPECT_EQ(log(), QStringLiteral("x") + QChar(char16_t(Codec::kReservedBase + 0xD6)));
}

TEST_F(WatchWindowTest, ClearEmptiesTheLogWithTheBytesStillWaiting)
{
    window.setReply("reply");
    receive("shown");
    window.flushLog();
    receive("waiting\xD6");
    QSignalSpy cleared(&window, &WatchWindow::clearClicked);
    // Clicking btn4 both emits clearClicked and empties the log.
    QTest::mouseClick(child<QPushButton>("btn4"), Qt::LeftButton);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(log().isEmpty());
    // Two flushes: one would show the complete waiting bytes, the next the held lead byte. Both
    // stay empty, so clearing discarded them all.
    window.flushLog();
    window.flushLog();
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(window.replyMemo()->toPlainText(), QStringLiteral("reply"));

    // After a clear, the log takes new bytes as before.
    receive("after");
    window.flushLog();
    EXPECT_EQ(log(), QStringLiteral("after"));
}

TEST_F(WatchWindowTest, LogKeepsTheNewestMebibyteAndTouchesTheWidgetRarely)
{
    // 3 MiB of hex digits and no line end, as "hex_display" gives them.
    std::string bytes;
    // Each i adds 8 hex digits. 3 MiB (3145728) is a multiple of 8, so the loop stops at exactly
    // 3145728 bytes.
    for (int i = 0; bytes.size() < 3u * 1024 * 1024; ++i) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(i));
        bytes += digits;
    }
    int changes = 0;
    QObject::connect(window.receiveLog()->document(), &QTextDocument::contentsChange,
                     [&](int, int, int) { ++changes; });
    QSignalSpy flushed(&window, &WatchWindow::logFlushed);
    receive(bytes);
    // Flushes whatever is left after the size-forced batches.
    window.flushLog();

    const QTextDocument *doc = window.receiveLog()->document();
    // A batch each time kLogFlushBytes were waiting, and the last; each appends, then trims.
    const std::size_t batches =
        (bytes.size() + WatchWindow::kLogFlushBytes - 1) / WatchWindow::kLogFlushBytes;
    EXPECT_EQ(flushed.count(), static_cast<int>(batches));
    // Each flush may change the document at most twice: once to append and once to trim the oldest
    // text.
    EXPECT_LE(changes, 2 * flushed.count());
    // characterCount includes the final paragraph separator, hence the minus one. Line breaks
    // count toward kMaxChars.
    EXPECT_EQ(doc->characterCount() - 1, TailMemo::kMaxChars);
    // With no line ends in the input, the memo itself breaks the text into rows no longer than
    // kMaxRowChars. Block length also counts the separator.
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        ASSERT_LE(b.length() - 1, TailMemo::kMaxRowChars);
    const QString kept = log().remove(u'\n');
    // Removing the breaks leaves kMaxChars minus roughly one break per kMaxRowChars characters.
    EXPECT_GE(kept.size(), TailMemo::kMaxChars - TailMemo::kMaxChars / TailMemo::kMaxRowChars - 1);
    // What remains must be a suffix of the input: the oldest bytes are dropped and the newest
    // kept.
    EXPECT_TRUE(QString::fromStdString(bytes).endsWith(kept));
}

TEST_F(WatchWindowTest, CheckBoxesAreWhatTheLinkReads)
{
    auto *hexDisplay = child<QCheckBox>("chk_del2");
    auto *hexFormat = child<QCheckBox>("chk_del1");
    window.show();
    // Both check boxes start unchecked, and each click flips only its own reading.
    EXPECT_FALSE(window.hexDisplay());
    EXPECT_FALSE(window.hexFormat());
    QTest::mouseClick(hexDisplay, Qt::LeftButton);
    EXPECT_TRUE(window.hexDisplay());
    EXPECT_FALSE(window.hexFormat());
    QTest::mouseClick(hexFormat, Qt::LeftButton);
    EXPECT_TRUE(window.hexFormat());
    QTest::mouseClick(hexDisplay, Qt::LeftButton);
    EXPECT_FALSE(window.hexDisplay());
    EXPECT_TRUE(window.hexFormat());
}

TEST_F(WatchWindowTest, SendTextIsEdt1InTheCodePage)
{
    // sendText is edt1 encoded with the codec. The initial text is ASCII, so its bytes match the
    // characters.
    EXPECT_EQ(window.sendText(), "01 0203 0afe");
    auto *edt1 = child<QLineEdit>("edt1");
    edt1->clear();
    QTest::keyClicks(edt1, QStringLiteral("#RMAC "));
    // keyClicks can only simulate keys, so the non-ASCII character is inserted directly.
    edt1->insert(QStringLiteral("中"));  // typed through an input method
    EXPECT_EQ(window.sendText(), "#RMAC \xD6\xD0");
}

TEST_F(WatchWindowTest, ReplyIsReplacedAndEchoGoesToEdt2)
{
    // Each reply replaces the whole memo, and CR LF shows as one break. An empty reply leaves the
    // memo empty.
    window.setReply("first reply\r\nsecond line");
    EXPECT_EQ(window.replyMemo()->toPlainText(), QStringLiteral("first reply\nsecond line"));
    window.setReply("\xD6\xD0 ok");
    EXPECT_EQ(window.replyMemo()->toPlainText(), QStringLiteral("中 ok"));
    window.setReply("");
    EXPECT_TRUE(window.replyMemo()->toPlainText().isEmpty());

    // A flood's reply: the memo shows its newest mebibyte.
    const std::string big = std::string(3u * 1024 * 1024, 'x') + "end";
    window.setReply(big);
    const QTextDocument *doc = window.replyMemo()->document();
    EXPECT_EQ(doc->characterCount() - 1, TailMemo::kMaxChars);
    EXPECT_TRUE(window.replyMemo()->toPlainText().endsWith(QStringLiteral("xend")));

    // The echo is decoded into edt2 and leaves the receive log untouched.
    window.setEcho("\xD6\xD0\xCE\xC4 01");
    EXPECT_EQ(child<QLineEdit>("edt2")->text(), QStringLiteral("中文 01"));
    EXPECT_TRUE(window.receiveLog()->toPlainText().isEmpty());
}

TEST_F(WatchWindowTest, AHiddenWindowFillsItsReplyMemoOnlyWhenShownOrAskedFor)
{
    // The memo as a child, without the accessor that brings it up to date.
    auto *memo = child<QPlainTextEdit>("mmo2");
    int changes = 0;
    QObject::connect(memo->document(), &QTextDocument::contentsChange,
                     [&](int, int, int) { ++changes; });
    ASSERT_FALSE(window.isVisible());
    window.setReply("first");
    window.setReply("\xD6\xD0 second\r\nline");
    EXPECT_EQ(changes, 0) << "a reply per tick costs nothing where nobody sees it";

    // Showing applies only the latest reply, not every one set while hidden.
    window.show();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("中 second\nline")) << "the last reply";
    const int shown = changes;
    EXPECT_GT(shown, 0);
    window.setReply("third");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("third")) << "a visible window at once";

    window.hide();
    // Hidden again, the memo lags until replyMemo() is called.
    window.setReply("fourth");
    EXPECT_EQ(window.replyMemo()->toPlainText(), QStringLiteral("fourth"))
        << "asking for the memo brings it up to date";
}

TEST_F(WatchWindowTest, ButtonsEmitTheirSignals)
{
    struct Case {
        const char *name;
        void (WatchWindow::*signal)();
    };
    const Case cases[] = {
        {"btn1", &WatchWindow::copyClicked},
        {"btn3", &WatchWindow::sendClicked},
        {"btn2", &WatchWindow::opencomClicked},
        {"btn4", &WatchWindow::clearClicked},
    };
    window.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The spies are recreated per case so their counts start at zero. Because mine duplicates
        // one of the four, a sum of 1 means no other button signal fired.
        QSignalSpy copy(&window, &WatchWindow::copyClicked);
        QSignalSpy send(&window, &WatchWindow::sendClicked);
        QSignalSpy opencom(&window, &WatchWindow::opencomClicked);
        QSignalSpy clear(&window, &WatchWindow::clearClicked);
        QSignalSpy mine(&window, c.signal);
        QTest::mouseClick(child<QPushButton>(c.name), Qt::LeftButton);
        EXPECT_EQ(mine.count(), 1);
        EXPECT_EQ(copy.count() + send.count() + opencom.count() + clear.count(), 1);
    }
}

// A whole frame of the largest size the link sends at once, written out in hexadecimal, fits
// in the send box and its echo uncut; only the link's byte limit refuses a longer one, with its
// own message, and then nothing of it is sent.
TEST(WatchWindowSend, AWholeFrameFitsAndOnlyTheByteLimitRefusesALongerOne)
{
    using namespace std::chrono_literals;
    // The full send path runs over a pseudo-terminal. ok() false means the pair could not be
    // opened.
    cid::test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Codec codec{"GBK"};
    WatchWindow window{codec};
    cid::test::PostQueue post;
    cid::test::VirtualClock clock;
    cid::test::VirtualReplyTimer timer{clock};
    cid::test::RecordingLinkView view;
    cid::test::RecordingMessageBox box;
    // LinkHost is wired to a post queue, a virtual reply timer, this window and recorders for the
    // view and message boxes.
    LinkHost host{{post, timer, window, view, box}};
    Tcomtest &com = host.comtest();
    com.togglecom(pty.slavePath());
    ASSERT_TRUE(com.iscomopen());

    auto *edt1 = window.findChild<QLineEdit *>(QStringLiteral("edt1"));
    auto *edt2 = window.findChild<QLineEdit *>(QStringLiteral("edt2"));
    ASSERT_NE(edt1, nullptr);
    ASSERT_NE(edt2, nullptr);
    struct Case {
        const char *name;
        std::size_t bytes;  // "41 " per byte
        bool sent;
    };
    // Each byte is written as "41 ", so a case's text is three characters per byte.
    const Case cases[] = {
        {"the largest frame", kHexSendLimit, true},
        {"one byte more", kHexSendLimit + 1, false},
        {"twice as long", 2 * kHexSendLimit, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so each case sees only its own messages.
        box.shown.clear();
        QString text;
        for (std::size_t n = 0; n < c.bytes; ++n)
            text += QStringLiteral("41 ");
        edt1->setText(text);
        // QLineEdit cuts text at its maxLength. This checks that the limit holds even the longest
        // case, 6 × kHexSendLimit characters.
        EXPECT_EQ(edt1->text().size(), text.size()) << "the box keeps the whole text";
        EXPECT_EQ(window.sendText().size(), text.size());
        // The pending text is set, echoed into edt2, then parsed and sent, in that order.
        com.setpending(window.sendText());
        com.showpending();
        EXPECT_EQ(edt2->text().size(), text.size()) << "and so does its echo";
        com.sendpendinghex();
        if (c.sent) {
            EXPECT_TRUE(box.shown.empty());
            // 0x41 is ASCII 'A', so the frame arrives as that many 'A' bytes.
            EXPECT_EQ(pty.read(c.bytes, 10s), Bytes(c.bytes, 'A'));
        } else {
            EXPECT_EQ(box.shown,
                      std::vector<std::string>{"hex text too long: at most 50000 bytes can be "
                                               "sent at once; nothing was sent"});
        }
        // A short read finds nothing: no bytes beyond the frame, and none at all in the refused
        // cases.
        EXPECT_EQ(pty.read(1, 100ms), "") << "nothing more than the frame";
    }
    // The same toggle is called again, now with the port open.
    com.togglecom(pty.slavePath());
}

}  // namespace
}  // namespace cid::ui
