// The "Basic Information" page on real widgets: the account key filter and the caret rule driven
// by QTest keys and clicks, masked secrets, start values, the page's texts and geometry, and the
// boxes, ticks and protocol type as the engine reads and fills them.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include "base/codec.h"
#include "base/defaults.h"
#include "base/unitlimits.h"
#include "protocol/headlessforms.h"
#include "protocol/grid.h"
#include "profile/profile.h"
#include "ui/settingspage.h"
#include "ui/mnemonics.h"
#include "support/expected.h"

// Readable failure messages for the Qt values compared below.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cid::ui {
namespace {

// One page, shown and active so that clicks and keys move the focus as they do for a user.
struct Rig {
    // codec is declared before page, so it is constructed first and is already valid when page's
    // constructor receives it.
    explicit Rig(const char *codePage = "GBK") : codec(codePage), page(codec)
    {
        // Showing and activating the page lets clicks and key presses move the focus as they would
        // for a user. The caret rule depends on that focus.
        page.show();
        QApplication::setActiveWindow(&page);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    QLineEdit *box(const char *name) const
    {
        // A missing name records a non-fatal failure with the name and returns null; callers go on
        // and crash only if they use the result.
        auto *found = page.findChild<QLineEdit *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    Codec codec;
    SettingsPage page;
};

// Where a click puts the caret before `position` in the box's current text.
QPoint pointBefore(QLineEdit &box, int position)
{
    // Scans every x at mid-height, left to right, and returns the first point whose click would
    // put the caret at position. If no point matches, it records a failure and returns the middle
    // so the test can continue.
    const int y = box.height() / 2;
    for (int x = 0; x < box.width(); ++x) {
        if (box.cursorPositionAt(QPoint(x, y)) == position)
            return QPoint(x, y);
    }
    ADD_FAILURE() << "no point of the box puts the caret at " << position;
    return QPoint(box.width() / 2, y);
}

void click(QLineEdit *box, QPoint at)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at);
}

// ----- Edit1KeyPress -------------------------------------------------------------------------

TEST(SettingsPageAccountKeys, TypesOnlyDigitsAndBToFUpToFourCharacters)
{
    // Only 0-9 and upper-case B to F pass the filter, at most four of them. For example, "AB1A"
    // keeps B and 1 and gives "B1", "9A8a7B" gives "987B", and the fifth digit of "12345" is
    // refused.
    const struct {
        const char *typed;
        const char *expected;
    } cases[] = {{"1a2b", "12"}, {"BC12", "BC12"}, {"12345", "1234"},
                 {"A", ""},      {"abcdef", ""},   {"0F9E", "0F9E"},
                 {" .-G+", ""},  {"AB1A", "B1"},   {"9A8a7B", "987B"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh page for each case, so no text or focus carries over from the one before.
        Rig rig;
        QLineEdit *edit1 = rig.box("Edit1");
        edit1->setFocus();
        QTest::keyClicks(edit1, QLatin1String(c.typed));
        EXPECT_EQ(edit1->text(), QLatin1String(c.expected));
    }
}

TEST(SettingsPageAccountKeys, BackspaceAndCaretKeysWorkInAFullBox)
{
    Rig rig;
    QLineEdit *edit1 = rig.box("Edit1");
    edit1->setFocus();
    QTest::keyClicks(edit1, QStringLiteral("BC12"));
    QTest::keyClick(edit1, Qt::Key_Backspace);
    EXPECT_EQ(edit1->text(), QStringLiteral("BC1"));
    // Home moves the caret to the start, so E goes in front: "EBC1". Delete then removes the
    // character after the caret, B, leaving "EC1".
    QTest::keyClick(edit1, Qt::Key_Home);
    QTest::keyClicks(edit1, QStringLiteral("E"));
    EXPECT_EQ(edit1->text(), QStringLiteral("EBC1"));
    QTest::keyClick(edit1, Qt::Key_Delete);
    EXPECT_EQ(edit1->text(), QStringLiteral("EC1"));
    // A typed character replacing a selection does not grow a full box.
    edit1->setText(QStringLiteral("1234"));
    edit1->selectAll();
    QTest::keyClicks(edit1, QStringLiteral("7"));
    EXPECT_EQ(edit1->text(), QStringLiteral("7"));
}

TEST(SettingsPageAccountKeys, CopyCutAndPasteByKeyboardDoNothing)
{
    Rig rig;
    QLineEdit *edit1 = rig.box("Edit1");
    edit1->setFocus();
    // The clipboard holds digits the filter would accept. An empty box afterwards therefore shows
    // that the shortcut itself is blocked, not just filtered.
    QApplication::clipboard()->setText(QStringLiteral("99"));

    QTest::keyClick(edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit1->text(), QString());
    // Some platforms deliver Ctrl+V with no text at all.
    QKeyEvent bareCtrlV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString());
    QApplication::sendEvent(edit1, &bareCtrlV);
    EXPECT_EQ(edit1->text(), QString());

    edit1->setText(QStringLiteral("BC12"));
    edit1->selectAll();
    // After Cut and Copy the text is unchanged and the clipboard still holds "99", so neither
    // shortcut reached the clipboard.
    QTest::keyClick(edit1, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(edit1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(edit1->text(), QStringLiteral("BC12"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("99"));
}

// A text set from outside (a read, a load) is taken as it stands; a paste is not: it must be
// what the key filter would have let the user type, or it is refused whole.
TEST(SettingsPageAccountKeys, TextSetFromOutsideIsNotFilteredButAPasteIs)
{
    Rig rig;
    // "zz" holds characters the key filter refuses, yet setText keeps them unchanged.
    rig.page.setText(SettingsBox::Edit1, "zz");
    EXPECT_EQ(rig.page.text(SettingsBox::Edit1), "zz");
    rig.page.setText(SettingsBox::Edit1, "a1b2");
    EXPECT_EQ(rig.page.text(SettingsBox::Edit1), "a1b2");

    // What the box's context menu does.
    QLineEdit *edit1 = rig.box("Edit1");
    edit1->clear();
    // No character of "x-a" passes the filter, so the whole paste is refused.
    QApplication::clipboard()->setText(QStringLiteral("x-a"));
    edit1->paste();
    EXPECT_EQ(edit1->text(), QString());
}

// Whatever puts text into the account box, the box keeps its first four characters, as
// typing would.
TEST(SettingsPageAccountKeys, HoldsAtMostFourCharactersWhateverTheRoad)
{
    // road names the way text gets in, before is the box's text beforehand, put performs the
    // entry, and after is the expected result.
    struct Case {
        const char *road;
        QString before;
        std::function<void(Rig &, QLineEdit &)> put;
        QString after;
    };
    const auto paste = [](const QString &text) {
        return [text](Rig &, QLineEdit &box) {
            QApplication::clipboard()->setText(text);
            box.paste();  // what the context menu's Paste does
        };
    };
    // Sends a drag-enter and then a drop near the right edge, so the text lands after whatever the
    // box already holds.
    const auto drop = [](const QString &text) {
        return [text](Rig &, QLineEdit &box) {
            QMimeData mime;
            mime.setText(text);
            const QPointF at(box.width() - 2, box.height() / 2);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(&box, &enter);
            QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&box, &dropped);
        };
    };
    // Goes through the page's setText, as a read or a profile load would.
    const auto fill = [](const Bytes &bytes) {
        return [bytes](Rig &rig, QLineEdit &) { rig.page.setText(SettingsBox::Edit1, bytes); };
    };
    // Each case keeps only the first four characters. "12" plus "BCDEF" has room for two more,
    // giving "12BC", and a full box takes nothing. The last case shows the limit counts decoded
    // characters, not bytes.
    const Case cases[] = {
        {"paste into an empty box", "", paste("1234567"), "1234"},
        {"paste after two", "12", paste("BCDEF"), "12BC"},
        {"paste into a full box", "BC12", paste("9"), "BC12"},
        {"drag and drop", "", drop("0F9E77"), "0F9E"},
        {"filled from outside", "", fill("123456"), "1234"},
        {"filled with double-byte text", "", fill("\xB7\xC0\xC7\xF8\xB7\xC0\xC7\xF8\xB7\xC0"),
         QString::fromUtf8("防区防区")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        Rig rig;
        QLineEdit *edit1 = rig.box("Edit1");
        edit1->setText(c.before);
        edit1->setFocus();
        // end(false) puts the caret after the text without selecting it, so a paste appends rather
        // than replaces.
        edit1->end(false);
        c.put(rig, *edit1);
        EXPECT_EQ(edit1->text(), c.after);
    }
}

// A profile holds no account number: loading one, even with an account element in it, leaves
// the box as it was.
TEST(SettingsPageAccountKeys, LoadingAProfileLeavesTheAccountAsItWas)
{
    Rig rig;
    HeadlessForms cells;
    rig.page.setText(SettingsBox::Edit1, "BC12");
    Bytes document = profile::saveProfile(rig.page, cells);
    // Asserted first so that insert never receives npos.
    const std::size_t at = document.find("</systeminf>");
    ASSERT_NE(at, Bytes::npos);
    // Both an Edit1 element and an account element are inserted, so neither name can be the one
    // the loader reads.
    document.insert(at, "<Edit1>1234567</Edit1><account>9876543</account>\r\n    ");
    rig.page.setText(SettingsBox::Edit1, "E1");
    ASSERT_TRUE(test::succeeded(profile::loadProfile(document, rig.page, cells)));
    EXPECT_EQ(rig.box("Edit1")->text(), QStringLiteral("E1"));
}

// ----- caret rule ----------------------------------------------------------------------------

TEST(SettingsPageCaret, FirstClickOfAVisitPutsTheCaretAtTheStart)
{
    Rig rig;
    QLineEdit *apn = rig.box("edt_g_apn");
    rig.page.setText(SettingsBox::edt_g_apn, "internet");
    // This point is before the fourth character of "internet". The second click must land there,
    // and the first must not.
    const QPoint middle = pointBefore(*apn, 4);

    click(apn, middle);
    EXPECT_TRUE(apn->hasFocus());
    EXPECT_EQ(apn->cursorPosition(), 0);

    click(apn, middle);
    EXPECT_EQ(apn->cursorPosition(), 4);

    // Another box takes the focus, then the first click back goes to the start again.
    click(rig.box("edt_g_usr"), QPoint(5, 5));
    click(apn, middle);
    EXPECT_EQ(apn->cursorPosition(), 0);
    click(apn, middle);
    EXPECT_EQ(apn->cursorPosition(), 4);

    // Leaving by the keyboard counts the same.
    QTest::keyClick(apn, Qt::Key_Tab);
    EXPECT_FALSE(apn->hasFocus());
    click(apn, middle);
    EXPECT_EQ(apn->cursorPosition(), 0);
}

TEST(SettingsPageCaret, FirstClickLeavesNoSelection)
{
    Rig rig;
    QLineEdit *apn = rig.box("edt_g_apn");
    rig.page.setText(SettingsBox::edt_g_apn, "internet");
    const QPoint end = pointBefore(*apn, 8);
    // Press at the end, then drag to before the second character. The drag selects as usual, but
    // the release of that first click still moves the caret to the start and clears the selection.
    QTest::mousePress(apn, Qt::LeftButton, Qt::NoModifier, end);
    QTest::mouseMove(apn, pointBefore(*apn, 2));
    EXPECT_TRUE(apn->hasSelectedText());  // the drag selected, as usual
    QTest::mouseRelease(apn, Qt::LeftButton, Qt::NoModifier, pointBefore(*apn, 2));
    EXPECT_EQ(apn->cursorPosition(), 0);
    EXPECT_FALSE(apn->hasSelectedText());
}

TEST(SettingsPageCaret, RuleBoxesAndBoxesWithoutIt)
{
    // Boxes with the rule put the caret at the start on the first click. Ports and the account box
    // place it where clicked. The second click lands at the clicked point for every box.
    const struct {
        const char *name;
        bool rule;
    } cases[] = {
        {"edt_g_apn", true},    {"edt_g_usr", true},  {"edt_g_pwd", true},  {"edt_alrno1", true},
        {"edt_alrno2", true},   {"edt_alrno3", true}, {"edt_alrno4", true}, {"edt_alrno5", true},
        {"edt_passcode", true}, {"edt_oldpin", true}, {"edt_rname1", true}, {"edt_rname2", true},
        {"edt_gip1", true},     {"edt_gip2", true},   {"edt_port1", false}, {"edt_port2", false},
        {"Edit1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        QLineEdit *box = rig.box(c.name);
        // Set directly on the widget, so the text is not bound by the page's own rules.
        box->setText(QStringLiteral("123456"));
        const QPoint middle = pointBefore(*box, 3);
        click(box, middle);
        EXPECT_EQ(box->cursorPosition(), c.rule ? 0 : 3);
        click(box, middle);
        EXPECT_EQ(box->cursorPosition(), 3);
    }
}

TEST(SettingsPageCaret, NewPinAlwaysGoesToTheStart)
{
    Rig rig;
    QLineEdit *newpin = rig.box("edt_newpin");
    newpin->show();  // hidden on the page; its rule does not depend on that
    newpin->setText(QStringLiteral("123456"));
    const QPoint middle = pointBefore(*newpin, 3);
    // Three clicks in a row without leaving the box: for this box, each one puts the caret at the
    // start, not only the first.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        click(newpin, middle);
        EXPECT_TRUE(newpin->hasFocus());
        EXPECT_EQ(newpin->cursorPosition(), 0);
    }
}

TEST(SettingsPageCaret, OnlyAFocusMoveWithinThePageEndsTheVisit)
{
    // Focus lost to window activation or to a popup leaves the visit open. With
    // ActiveWindowFocusReason, for example, the next click lands at character 4. Tab, mouse and
    // other reasons end the visit, and the caret goes to 0 again.
    const struct {
        Qt::FocusReason reason;
        bool endsVisit;
    } cases[] = {
        {Qt::ActiveWindowFocusReason, false}, {Qt::PopupFocusReason, false},
        {Qt::TabFocusReason, true},           {Qt::MouseFocusReason, true},
        {Qt::OtherFocusReason, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        Rig rig;
        QLineEdit *gip = rig.box("edt_gip1");
        gip->setText(QStringLiteral("10.0.0.1"));
        const QPoint middle = pointBefore(*gip, 4);
        click(gip, middle);
        // Asserted because the rest assumes the first click of the visit moved the caret to the
        // start.
        ASSERT_EQ(gip->cursorPosition(), 0);
        // The focus-out is sent straight to the box and does not move the application's focus.
        // Only the event's reason tells the cases apart.
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(gip, &out);
        click(gip, middle);
        EXPECT_EQ(gip->cursorPosition(), c.endsVisit ? 0 : 4);
    }
}

// ----- secrets -------------------------------------------------------------------------------

TEST(SettingsPageSecrets, SecretsAreMaskedExceptWhileEdited)
{
    Rig rig;
    // The four secret boxes are masked until the user edits them.
    const char *secrets[] = {"edt_passcode", "edt_oldpin", "edt_newpin", "edt_g_pwd"};
    for (const char *name : secrets) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rig.box(name)->echoMode(), QLineEdit::PasswordEchoOnEdit);
    }
    // Every other line edit must show its text plainly. The editable protocol combo's own line
    // edit is skipped by checking its parent.
    for (QLineEdit *box : rig.page.findChildren<QLineEdit *>()) {
        const bool secret = std::find_if(std::begin(secrets), std::end(secrets), [&](auto n) {
                                return box->objectName() == QLatin1String(n);
                            }) != std::end(secrets);
        if (!secret && box->parent() != rig.page.protocolBox()) {
            EXPECT_EQ(box->echoMode(), QLineEdit::Normal) << box->objectName().toStdString();
        }
    }
    QLineEdit *passcode = rig.box("edt_passcode");
    // A difference between what is shown and what is held shows the mask is in effect.
    EXPECT_NE(passcode->displayText(), passcode->text());
}

TEST(SettingsPageSecrets, EditingAMaskedBoxKeepsItsText)
{
    Rig rig;
    QLineEdit *passcode = rig.box("edt_passcode");
    // Three digits, so that a fourth fits the box's rule.
    rig.page.setText(SettingsBox::edt_passcode, "582");
    // The click is the first of a visit, so the caret goes to 0 and "1" is typed in front: "1582".
    click(passcode, pointBefore(*passcode, 2));
    ASSERT_EQ(passcode->cursorPosition(), 0);
    QTest::keyClicks(passcode, QStringLiteral("1"));
    EXPECT_EQ(passcode->text(), QStringLiteral("1582"));
    EXPECT_EQ(passcode->displayText(), QStringLiteral("1582"));  // clear while edited

    // Masked again after the visit; the next edit keeps the text the same way.
    QTest::keyClick(passcode, Qt::Key_Tab);
    EXPECT_NE(passcode->displayText(), passcode->text());
    passcode->setFocus();
    // Replacing the selected "58" of "1582" with 9 gives "192". Backspace then removes the 9,
    // leaving "12".
    passcode->setSelection(1, 2);  // "58"
    QTest::keyClicks(passcode, QStringLiteral("9"));
    EXPECT_EQ(passcode->text(), QStringLiteral("192"));
    QTest::keyClick(passcode, Qt::Key_Backspace);
    EXPECT_EQ(passcode->text(), QStringLiteral("12"));

    // A key the box refuses still starts the edit: the text stays whole and shows in clear.
    rig.page.setText(SettingsBox::edt_passcode, "5820");
    QTest::keyClick(passcode, Qt::Key_Tab);
    passcode->setFocus();
    ASSERT_NE(passcode->displayText(), passcode->text());
    // "5820" already holds four digits, so the "1" is refused. The refused key still turns the box
    // to clear text.
    QTest::keyClicks(passcode, QStringLiteral("1"));
    EXPECT_EQ(passcode->text(), QStringLiteral("5820"));
    EXPECT_EQ(passcode->displayText(), QStringLiteral("5820"));
}

// ----- start values, texts, names and geometry ----------------------------------------------

TEST(SettingsPageStart, StartValues)
{
    Rig rig;
    // Walks every SettingsBox by its integer value from 0 to kSettingsBoxCount. The passcode
    // starts at the default device password, both ports start at "1234" and the rest start empty.
    // Only the new-PIN box is hidden.
    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto id = static_cast<SettingsBox>(b);
        Bytes expected;
        if (id == SettingsBox::edt_passcode)
            expected = defaultDevicePassword();
        else if (id == SettingsBox::edt_port1 || id == SettingsBox::edt_port2)
            expected = "1234";
        SCOPED_TRACE(rig.page.box(id)->objectName().toStdString());
        EXPECT_EQ(rig.page.text(id), expected);
        EXPECT_EQ(rig.page.box(id)->isVisible(), id != SettingsBox::edt_newpin);
    }
    // All 40 alarm ticks start unchecked, in the five rows and eight columns.
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            EXPECT_FALSE(rig.page.tick(n, k)) << n << '_' << k;
    }
    QComboBox *cbb1 = rig.page.protocolBox();
    EXPECT_EQ(rig.page.protocolIndex(), 0);
    ASSERT_EQ(cbb1->count(), 2);
    EXPECT_EQ(cbb1->itemText(0), QStringLiteral("SIA standard DC \u2013 05 to SIA DC-07/09"));
    EXPECT_EQ(cbb1->itemText(1), QStringLiteral("Reserved"));
    EXPECT_TRUE(cbb1->isEditable());
}

TEST(SettingsPageStart, EveryCaptionHintAndHeadingIsShownAsWritten)
{
    Rig rig;
    // Each text must appear in exactly one visible label. "Port:" is checked separately because
    // both servers have one.
    const char *texts[] = {
        "*Please Contact you GSM Operator to\n get the GPRS Parameters",
        "APN:",
        "User Name:",
        "User Password:",
        "Alarm Numbers",
        "Tel No.1:",
        "Tel No.2:",
        "Tel No.3:",
        "Tel No.4:",
        "Tel No.5:",
        "Alarm",
        "Supervision",
        "Trouble",
        "Open",
        "Bypass",
        "Test",
        "GPRS Fail",
        "DC Loss",
        "*Tick it stands for will send SMS to you once the event occurrence",
        "Nexo Password:",
        "*4 digits only,Default is 5820",
        "Account Number:",
        "*Must be set to 4 bits,if set to replace the alarm host Account Number,\n"
        "if not set,continue to use the alarm host Account Number",
        "Simcard PIN Code:",
        "*if disabled PIN Code,then no need to enter digits",
        "Output Name,e.g:Arm/Disarm.",
        "Output Name 1:",
        "Output Name 2:",
        "Protocol Type: ",
        "*Default is:\nAlarm Host PSTN Protocol: SIA DC-05;\nGPRS Protocol:SIA DC-09-2007 or \n"
        "                               SIA DC-09-2012",
        "CMS Server 1:",
        "Server IP/DNS :",
        "CMS Server 2:",
        "Server IP/DNS:",
        "*if setup both of Servers,then it will transmit data \n to both CMS centers.",
    };
    const QList<QLabel *> labels = rig.page.findChildren<QLabel *>();
    const auto shown = [&](const QString &text) {
        return std::count_if(labels.begin(), labels.end(),
                             [&](const QLabel *l) { return l->text() == text && l->isVisible(); });
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shown(QString::fromUtf8(text)), 1);
    }
    EXPECT_EQ(shown(QStringLiteral("Port:")), 2);
    const auto newpinCaption = std::find_if(labels.begin(), labels.end(), [](const QLabel *l) {
        return l->text() == QStringLiteral("Newpin:");
    });
    ASSERT_NE(newpinCaption, labels.end());
    // The Newpin caption exists but is hidden, like its box.
    EXPECT_TRUE((*newpinCaption)->isHidden());
    // withoutMnemonic drops the accelerator marker, so each caption is compared as the user sees
    // it.
    EXPECT_EQ(withoutMnemonic(rig.page.findChild<QPushButton *>(QStringLiteral("btn1"))->text()),
              QStringLiteral("Read Settings"));
    EXPECT_EQ(withoutMnemonic(rig.page.findChild<QPushButton *>(QStringLiteral("btn2"))->text()),
              QStringLiteral("Save Settings"));
}

TEST(SettingsPageStart, EveryControlByItsName)
{
    Rig rig;
    const struct {
        const char *name;
        SettingsBox id;
    } boxes[] = {
        {"edt_passcode", SettingsBox::edt_passcode}, {"edt_oldpin", SettingsBox::edt_oldpin},
        {"edt_newpin", SettingsBox::edt_newpin},     {"edt_gip1", SettingsBox::edt_gip1},
        {"edt_port1", SettingsBox::edt_port1},       {"edt_gip2", SettingsBox::edt_gip2},
        {"edt_port2", SettingsBox::edt_port2},       {"edt_g_apn", SettingsBox::edt_g_apn},
        {"edt_g_usr", SettingsBox::edt_g_usr},       {"edt_g_pwd", SettingsBox::edt_g_pwd},
        {"edt_alrno1", SettingsBox::edt_alrno1},     {"edt_alrno2", SettingsBox::edt_alrno2},
        {"edt_alrno3", SettingsBox::edt_alrno3},     {"edt_alrno4", SettingsBox::edt_alrno4},
        {"edt_alrno5", SettingsBox::edt_alrno5},     {"edt_rname1", SettingsBox::edt_rname1},
        {"edt_rname2", SettingsBox::edt_rname2},     {"Edit1", SettingsBox::Edit1},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.name);
        QLineEdit *found = rig.page.findChild<QLineEdit *>(QLatin1String(b.name));
        ASSERT_NE(found, nullptr);
        // The box found by name must be the same widget the page's own accessor returns for that
        // id.
        EXPECT_EQ(found, rig.page.box(b.id));
    }
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k) {
            // Each tick is named chk_del, its row and its column, for example chk_del4_7.
            const QString name = QStringLiteral("chk_del%1_%2").arg(n).arg(k);
            SCOPED_TRACE(name.toStdString());
            QCheckBox *found = rig.page.findChild<QCheckBox *>(name);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found, rig.page.tickBox(n, k));
        }
    }
    EXPECT_EQ(rig.page.findChild<QComboBox *>(QStringLiteral("cbb1")), rig.page.protocolBox());
    for (const char *name : {"btn1", "btn2"})
        EXPECT_NE(rig.page.findChild<QPushButton *>(QLatin1String(name)), nullptr) << name;
    for (const char *name : {"pnl8", "pnl9", "pnl1", "pnl2", "pnl3", "pnl4"})
        EXPECT_NE(rig.page.findChild<QFrame *>(QLatin1String(name)), nullptr) << name;
}

TEST(SettingsPageStart, AlarmRowsStandWhereTheDeviceDescribesThem)
{
    Rig rig;
    // Rows are 28 pixels apart. The eight tick columns stand at the given x positions, on the same
    // row as that alarm number's box.
    const int rowY[] = {24, 52, 80, 108, 136};
    const int tickX[] = {218, 268, 319, 369, 419, 469, 520, 570};
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const QRect tel =
            rig.page
                .box(static_cast<SettingsBox>(static_cast<int>(SettingsBox::edt_alrno1) + n - 1))
                ->geometry();
        EXPECT_EQ(tel.topLeft(), QPoint(66, rowY[n - 1]));
        EXPECT_EQ(tel.width(), 121);
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(rig.page.tickBox(n, k)->pos(), QPoint(tickX[k - 1], rowY[n - 1])) << k;
    }
}

// Every text must fit where it stands with the fonts of this machine, and nothing may cover
// anything else: the page is placed to the pixel, so a wider font shows up here first.
TEST(SettingsPageStart, NoTextIsClippedAndNothingOverlaps)
{
    Rig rig;
    // The page is fixed at 903 by 437 pixels, and every panel must lie within it.
    const QRect pageRect(0, 0, 903, 437);
    EXPECT_EQ(rig.page.size(), pageRect.size());
    const QList<QFrame *> panels = {
        rig.page.findChild<QFrame *>(QStringLiteral("pnl8")),
        rig.page.findChild<QFrame *>(QStringLiteral("pnl9")),
        rig.page.findChild<QFrame *>(QStringLiteral("pnl1")),
        rig.page.findChild<QFrame *>(QStringLiteral("pnl2")),
        rig.page.findChild<QFrame *>(QStringLiteral("pnl3")),
        rig.page.findChild<QFrame *>(QStringLiteral("pnl4")),
    };
    for (QFrame *panel : panels) {
        ASSERT_NE(panel, nullptr);
        SCOPED_TRACE(panel->objectName().toStdString());
        EXPECT_TRUE(pageRect.contains(panel->geometry()));
        for (QFrame *other : panels) {
            if (other != panel) {
                EXPECT_FALSE(panel->geometry().intersects(other->geometry()))
                    << other->objectName().toStdString();
            }
        }
        QList<QWidget *> children;
        for (QObject *child : panel->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            // Hidden children are skipped, such as the new-PIN box and its caption, since they
            // take no room on screen.
            if (widget && !widget->isHidden())
                children.append(widget);
        }
        for (QWidget *child : children) {
            const auto *text = qobject_cast<QLabel *>(child);
            SCOPED_TRACE(text ? text->text().toStdString() : child->objectName().toStdString());
            EXPECT_TRUE(panel->contentsRect().contains(child->geometry()));
            if (auto *label = qobject_cast<QLabel *>(child)) {
                // A label narrower or shorter than its size hint would clip its text with this
                // machine's font.
                EXPECT_GE(label->width(), label->sizeHint().width());
                EXPECT_GE(label->height(), label->sizeHint().height());
            }
            if (auto *button = qobject_cast<QPushButton *>(child)) {
                // The caption's advance plus 8 pixels of margin must fit within the button's
                // width.
                EXPECT_LE(
                    button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text())) + 8,
                    button->width());
            }
            for (QWidget *other : children) {
                if (other != child) {
                    EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                        << other->objectName().toStdString();
                }
            }
        }
    }
    QComboBox *cbb1 = rig.page.protocolBox();
    // The combo must be at least as wide as both of its size hints, so the item text shows whole.
    EXPECT_LE(cbb1->minimumSizeHint().width(), cbb1->width());
    EXPECT_LE(cbb1->sizeHint().width(), cbb1->width());
}

// ----- the settings form ---------------------------------------------------------------------

Bytes everyByteButZero()
{
    // Holds the 255 byte values from 1 to 255 in ascending order; zero is left out.
    Bytes all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    return all;
}

TEST(SettingsPageForm, EveryBoxGivesBackTheBytesItWasFilledWith)
{
    // Every box must give back exactly the bytes it was filled with, under both code pages,
    // including sequences the codec cannot decode.
    const struct {
        const char *codePage;
        Bytes bytes;
    } cases[] = {
        {"GBK", "\xB7\xC0\xC7\xF8"},  // 防区
        {"GBK", "\xFF\xFF\xFF\xFF\xFF\xFF"},
        {"GBK", "cmnet\xFF\xFF\xFF"},
        {"GBK", "\x80"},
        {"GBK", "\xB7\xC0\xFF\x81\x30"},
        {"GBK", everyByteButZero()},
        {"CP1252", "\x81\x8D\x8F\x90\x9D"},
        {"CP1252", "\x80\xFF"},
        {"CP1252", everyByteButZero()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        SCOPED_TRACE(toHexDigits(c.bytes));
        Rig rig(c.codePage);
        for (int b = 0; b < kSettingsBoxCount; ++b) {
            const auto id = static_cast<SettingsBox>(b);
            SCOPED_TRACE(rig.page.box(id)->objectName().toStdString());
            rig.page.setText(id, c.bytes);
            // The account box keeps its first four characters, whatever they are.
            const Bytes kept = id == SettingsBox::Edit1
                                   ? c.bytes.substr(0, rig.codec.charEnd(c.bytes, 4))
                                   : c.bytes;
            EXPECT_EQ(rig.page.text(id), kept);
        }
    }
}

TEST(SettingsPageForm, DeviceTextShowsDecodedAndTypedTextLeavesEncoded)
{
    Rig rig;
    rig.page.setText(SettingsBox::edt_rname1, "\xB7\xC0\xC7\xF8");
    EXPECT_EQ(rig.page.box(SettingsBox::edt_rname1)->text(), QString::fromUtf8("防区"));
    // A text wider than its box shows from its start.
    rig.page.setText(SettingsBox::edt_gip1, "monitoring-centre-1.example.com");
    EXPECT_EQ(rig.page.box(SettingsBox::edt_gip1)->cursorPosition(), 0);

    QLineEdit *rname2 = rig.page.box(SettingsBox::edt_rname2);
    rname2->setFocus();
    QTest::keyClicks(rname2, QStringLiteral("Arm"));
    // The commit string is inserted at the caret after "Arm". text() then encodes the whole box
    // back through the page's codec.
    QInputMethodEvent typed;  // how an input method hands over Chinese text
    typed.setCommitString(QString::fromUtf8("防区"));
    QApplication::sendEvent(rname2, &typed);
    EXPECT_EQ(rig.page.text(SettingsBox::edt_rname2), "Arm\xB7\xC0\xC7\xF8");
}

TEST(SettingsPageForm, EachTickIsItsOwnBox)
{
    Rig rig;
    // Sets one tick at a time, checks all 40, then clears that tick. ASSERT stops at the first
    // mismatch rather than reporting up to 40 failures per tick.
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k) {
            SCOPED_TRACE(testing::Message() << n << '_' << k);
            rig.page.setTick(n, k, true);
            for (int n2 = 1; n2 <= 5; ++n2) {
                for (int k2 = 1; k2 <= 8; ++k2) {
                    const bool expected = n2 == n && k2 == k;
                    const QString name = QStringLiteral("chk_del%1_%2").arg(n2).arg(k2);
                    ASSERT_EQ(rig.page.findChild<QCheckBox *>(name)->isChecked(), expected);
                    ASSERT_EQ(rig.page.tick(n2, k2), expected);
                }
            }
            rig.page.setTick(n, k, false);
        }
    }
    // A tick by the user's click reads back.
    QCheckBox *box = rig.page.tickBox(4, 7);
    // Clicks near the tick box's left edge, at half its height.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    EXPECT_TRUE(rig.page.tick(4, 7));
    // Numbers and columns outside the matrix name no box.
    for (const auto &[n, k] : {std::pair{0, 1}, {6, 1}, {1, 0}, {1, 9}}) {
        rig.page.setTick(n, k, true);
        EXPECT_FALSE(rig.page.tick(n, k));
    }
}

TEST(SettingsPageForm, ProtocolIndex)
{
    const struct {
        int set;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {2, -1}, {5, -1}, {-1, -1}, {255, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        Rig rig;
        // Starts from the other index so the change is visible. For example, setting 2 from a
        // start of 1 must give -1, not leave 1.
        rig.page.setProtocolIndex(c.expected == 1 ? 0 : 1);  // so that a change shows
        rig.page.setProtocolIndex(c.set);
        EXPECT_EQ(rig.page.protocolIndex(), c.expected);
        EXPECT_EQ(rig.page.protocolBox()->currentIndex(), c.expected);
        EXPECT_EQ(rig.page.protocolBox()->count(), 2);
    }
}

TEST(SettingsPageForm, TypedProtocolTextSelectsNothingAndAddsNothing)
{
    // Typed text selects nothing and adds nothing, even when it equals an item's text. Return
    // would normally insert it into an editable combo, so the unchanged count shows insertion is
    // blocked.
    for (const char *typed : {"Reserved", "zzz", "SIA"}) {
        SCOPED_TRACE(typed);
        Rig rig;
        QComboBox *cbb1 = rig.page.protocolBox();
        cbb1->setFocus();
        cbb1->lineEdit()->selectAll();
        QTest::keyClicks(cbb1, QLatin1String(typed));
        QTest::keyClick(cbb1, Qt::Key_Return);
        QTest::keyClick(cbb1, Qt::Key_Tab);
        EXPECT_EQ(rig.page.protocolIndex(), 0);
        EXPECT_EQ(cbb1->count(), 2);
    }
    // Choosing from the list is how the user changes it.
    Rig rig;
    rig.page.protocolBox()->setFocus();
    // The Down key moves from item 0 to item 1, the way the list is meant to be used.
    QTest::keyClick(rig.page.protocolBox(), Qt::Key_Down);
    EXPECT_EQ(rig.page.protocolIndex(), 1);
}

TEST(SettingsPageForm, ButtonsAskForReadAndSave)
{
    Rig rig;
    // Each spy counts its own signal, so each click must raise its own signal and not the other
    // one.
    QSignalSpy read(&rig.page, &SettingsPage::readClicked);
    QSignalSpy save(&rig.page, &SettingsPage::saveClicked);
    QTest::mouseClick(rig.page.findChild<QPushButton *>(QStringLiteral("btn1")), Qt::LeftButton);
    EXPECT_EQ(read.count(), 1);
    EXPECT_EQ(save.count(), 0);
    QTest::mouseClick(rig.page.findChild<QPushButton *>(QStringLiteral("btn2")), Qt::LeftButton);
    EXPECT_EQ(read.count(), 1);
    EXPECT_EQ(save.count(), 1);
}

TEST(SettingsPageForm, EmptyInterfaceKeepsPasswordAccountAndProtocol)
{
    Rig rig;
    // Every box, tick and the protocol are first set to non-empty values. Afterwards only the
    // passcode, the account and the protocol index may keep theirs.
    for (int b = 0; b < kSettingsBoxCount; ++b)
        rig.page.setText(static_cast<SettingsBox>(b), "x\xFF");
    rig.page.setText(SettingsBox::edt_passcode, "9999");
    rig.page.setText(SettingsBox::Edit1, "BC12");
    rig.page.setProtocolIndex(1);
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            rig.page.setTick(n, k, true);
    }
    HeadlessForms grid;

    emptyinterface(rig.page, grid);

    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto id = static_cast<SettingsBox>(b);
        SCOPED_TRACE(rig.page.box(id)->objectName().toStdString());
        if (id == SettingsBox::edt_passcode)
            EXPECT_EQ(rig.page.text(id), "9999");
        else if (id == SettingsBox::Edit1)
            EXPECT_EQ(rig.page.text(id), "BC12");
        else
            EXPECT_EQ(rig.page.text(id), "");
    }
    EXPECT_EQ(rig.page.protocolIndex(), 1);
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            EXPECT_FALSE(rig.page.tickBox(n, k)->isChecked()) << n << '_' << k;
    }
}

// ----- what the unit can hold --------------------------------------------------------------

TEST(SettingsPageInput, EveryBoxSaysItsRuleInItsTooltip)
{
    Rig rig;
    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto id = static_cast<SettingsBox>(b);
        SCOPED_TRACE(rig.page.box(id)->objectName().toStdString());
        // Each box's tooltip must be exactly its rule text, and that text must not be empty.
        EXPECT_EQ(rig.page.box(id)->toolTip().toStdString(), boxRuleText(id));
        EXPECT_FALSE(rig.page.box(id)->toolTip().isEmpty());
    }
}

// A text from outside (the unit's read, a profile) stands as it came, even where it breaks the
// box's rule: the save names it, and a unit's own value goes back unchanged. The user may delete
// from it; whatever he adds must fit the rule.
TEST(SettingsPageInput, AGivenTextStandsAndMayOnlyBeDeletedFromUntilItFits)
{
    const QString zone = QString::fromUtf8("区");
    struct Case {
        SettingsBox box;
        QString given;
        int backspaces;  // after a refused "x"
        QString typed;   // then typed
        QString after;
    };
    // Passcode "12ab" refuses "x"; two backspaces leave "12", and of "345" the 5 is refused at
    // four digits. The APN's 18 bytes are still 17 after one backspace, so "x" is refused.
    // Thirty-one double-byte characters are 62 bytes; two backspaces leave 58, room for "x" and
    // "y" but not "z".
    const Case cases[] = {
        {SettingsBox::edt_passcode, "12ab", 2, "345", "1234"},
        {SettingsBox::edt_port1, "0", 1, "80", "80"},
        // 18 bytes in a box of 16: one deleted, it still breaks the rule.
        {SettingsBox::edt_g_apn, "cmnet.example.org1", 1, "x", "cmnet.example.org"},
        // 31 double-byte characters in a box of 60 bytes.
        {SettingsBox::edt_rname1, zone.repeated(31), 2, "xyz", zone.repeated(29) + "xy"},
    };
    for (const Case &c : cases) {
        Rig rig;
        QLineEdit *box = rig.page.box(c.box);
        SCOPED_TRACE(box->objectName().toStdString());
        // Encoded with the page's own codec, so given is exactly the bytes the box is filled with
        // and must read back.
        const Bytes given = fromQt(rig.codec, c.given);
        rig.page.setText(c.box, given);
        EXPECT_EQ(rig.page.text(c.box), given);
        box->setFocus();
        box->end(false);
        QTest::keyClicks(box, QStringLiteral("x"));
        EXPECT_EQ(rig.page.text(c.box), given) << "nothing added to a text that breaks the rule";
        for (int i = 0; i < c.backspaces; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), c.after);
    }
}

}  // namespace
}  // namespace cid::ui
