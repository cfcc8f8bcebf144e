// The message box seam as the window shows it: a real QMessageBox, answered by keys and clicks
// while it is open.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/qtmessagebox.h"

namespace cid::ui {
namespace {

// Runs `answer` on the box once it is open.
void whenOpen(const std::function<void(QMessageBox &)> &answer, bool &seen)
{
    QTimer::singleShot(0, [answer, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        answer(*box);
    });
}

// Only a deliberate OK goes on: Enter takes the default button, which is Cancel, and Escape or
// closing the box is Cancel too.
TEST(QtMessageBoxConfirm, OnlyOkGoesOnAndCancelIsTheDefault)
{
    struct Case {
        const char *name;
        std::function<void(QMessageBox &)> answer;
        bool goesOn;
    };
    const Case cases[] = {
        {"Enter", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"closed", [](QMessageBox &box) { box.close(); }, false},
        {"Cancel clicked", [](QMessageBox &box) { box.button(QMessageBox::Cancel)->click(); },
         false},
        {"OK clicked", [](QMessageBox &box) { box.button(QMessageBox::Ok)->click(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QtMessageBox seam;
        bool seen = false;
        whenOpen(
            [&c](QMessageBox &box) {
                EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Cancel));
                EXPECT_EQ(box.text(), QStringLiteral("Erase it?"));
                c.answer(box);
            },
            seen);
        EXPECT_EQ(seam.confirm("Erase it?"), c.goesOn);
        EXPECT_TRUE(seen);
    }
}

// A text quoting what the user typed or the device sent is shown as it stands, never as markup.
TEST(QtMessageBoxShow, TextIsShownAsPlainText)
{
    for (const char *text : {"<h1>x</h1> is not a valid integer value", "<!--"}) {
        SCOPED_TRACE(text);
        QtMessageBox seam;
        bool seen = false;
        whenOpen(
            [text](QMessageBox &box) {
                const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                EXPECT_EQ(label->text(), QString::fromUtf8(text));
                box.button(QMessageBox::Ok)->click();
            },
            seen);
        seam.show(text);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace cid::ui
