// Every text of the window fits its control with the fonts of this desktop, and each page can
// be looked at: with CIDCONF_SCREENSHOTS=<folder> the test saves a picture of every page there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>

#include "support/recorders.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/watchwindow.h"

namespace cid::ui {
namespace {

// The room a control's text needs against the room it has.
struct Clip {
    QString name;
    QString text;
    int needs;
    int has;
};

std::vector<Clip> clippedTexts(QWidget *root)
{
    std::vector<Clip> clipped;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        if (!l->isVisibleTo(root) || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000),
                                                         int(l->alignment()), l->text());
        const QRect room = l->contentsRect();
        // A pixel of slack: the bounding box counts the glyphs' side bearings.
        if (need.width() > room.width() + 1 || need.height() > room.height() + 1)
            clipped.push_back({l->objectName(), l->text(), need.width(), room.width()});
    }
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(root) || b->text().isEmpty())
            continue;
        // The text's own width plus the check box's indicator, or a button's padding and
        // border in the skin.
        const int extra = qobject_cast<QCheckBox *>(b) ? 18 : 8;
        const int need = b->fontMetrics().horizontalAdvance(b->text()) + extra;
        if (need > b->width())
            clipped.push_back({b->objectName(), b->text(), need, b->width()});
    }
    return clipped;
}

TEST(WindowLayout, NoTextIsClippedOnAnyPage)
{
    test::RecordingMessageBox box;
    Configurator::Options options;
    options.messageBox = &box;
    options.extraPorts = "/dev/ttyUSB0";
    Configurator app(options);
    MainWindow &w = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    const char *folder = std::getenv("CIDCONF_SCREENSHOTS");
    for (int page = 0; page < w.pages()->count(); ++page) {
        w.pages()->setCurrentIndex(page);
        QCoreApplication::processEvents(); // the page is laid out and painted on show
        SCOPED_TRACE(w.pages()->tabText(page).toStdString());
        for (const Clip &c : clippedTexts(&w)) {
            ADD_FAILURE() << c.name.toStdString() << " \"" << c.text.toStdString() << "\" needs "
                          << c.needs << " px, has " << c.has;
        }
        if (folder)
            w.grab().save(QDir(folder).filePath(QString("page%1.png").arg(page)));
    }
    WatchWindow &watch = app.watchWindow();
    watch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&watch));
    for (const Clip &c : clippedTexts(&watch)) {
        ADD_FAILURE() << c.name.toStdString() << " \"" << c.text.toStdString() << "\" needs "
                      << c.needs << " px, has " << c.has;
    }
    if (folder)
        watch.grab().save(QDir(folder).filePath("watch.png"));
    watch.hide();

    // The program's Chinese messages, in the message boxes' font.
    QLabel messages(QString::fromUtf8("恢復出廠設置成功\n防区07未填写完，请填写完:Z"));
    messages.setFont(QApplication::font());
    messages.adjustSize();
    for (const QString &line : messages.text().split('\n')) {
        for (QChar c : line) {
            if (c.unicode() > 0x2000) {
                EXPECT_TRUE(QFontMetrics(QFont("WenQuanYi Micro Hei")).inFont(c))
                    << "no installed font has " << QString(c).toStdString();
            }
        }
    }
    if (folder)
        messages.grab().save(QDir(folder).filePath("messages.png"));
}

}  // namespace
}  // namespace cid::ui
