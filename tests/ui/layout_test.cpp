// Every text of the window fits its control with the fonts of this desktop, in every language
// the window speaks, and each page can be looked at: the test saves a picture of every page in
// every language, under CIDCONF_SCREENSHOTS=<folder> or else beside the test program
// (layout-pictures/<language>/).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include "base/translate.h"
#include "qtbridge/qttranslation.h"
#include "support/recorders.h"
#include "ui/configurator.h"
#include "ui/debugpage.h"
#include "ui/mainwindow.h"
#include "ui/smspage.h"
#include "ui/watchwindow.h"
#include "ui/mnemonics.h"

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
        // The status bar's message panel ends a text too long for it in an ellipsis by design.
        if (l->objectName() == QLatin1String("stat1_panel0"))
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
        const int need = b->fontMetrics().horizontalAdvance(withoutMnemonic(b->text())) + extra;
        if (need > b->width())
            clipped.push_back({b->objectName(), b->text(), need, b->width()});
    }
    return clipped;
}

void reportClipped(QWidget *root)
{
    for (const Clip &c : clippedTexts(root)) {
        ADD_FAILURE() << c.name.toStdString() << " \"" << c.text.toStdString() << "\" needs "
                      << c.needs << " px, has " << c.has;
    }
}

QDir pictureFolder(const std::string &language)
{
    const char *chosen = std::getenv("CIDCONF_SCREENSHOTS");
    QDir dir(chosen && *chosen ? QString::fromLocal8Bit(chosen)
                               : QCoreApplication::applicationDirPath() + "/layout-pictures");
    dir.mkpath(QString::fromStdString(language));
    dir.cd(QString::fromStdString(language));
    return dir;
}

TEST(WindowLayout, NoTextIsClippedOnAnyPageInAnyLanguage)
{
    for (const std::string language : {"C", "en", "zh_CN"}) {
        SCOPED_TRACE(language);
        Translations translations;
        std::string error;
        ASSERT_TRUE(translations.install(language, error)) << error;
        const QDir folder = pictureFolder(language);

        test::RecordingMessageBox box;
        Configurator::Options options;
        options.messageBox = &box;
        options.extraPorts = "/dev/ttyUSB0";
        Configurator app(options);
        MainWindow &w = app.mainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

        std::printf("[ layout   ] %s at a device pixel ratio of %.1f\n", language.c_str(),
                    w.devicePixelRatioF());
        // At its drawn size, then grown: the extra room must clip nothing either.
        const QSize drawn = w.size();
        for (const QSize size : {drawn, drawn + QSize(300, 200)}) {
            w.resize(size);
            QCoreApplication::processEvents();
            for (int page = 0; page < w.pages()->count(); ++page) {
                w.pages()->setCurrentIndex(page);
                QCoreApplication::processEvents();  // the page is laid out and painted on show
                SCOPED_TRACE(withoutMnemonic(w.pages()->tabText(page)).toStdString() + " at " +
                             std::to_string(size.width()) + " x " + std::to_string(size.height()));
                reportClipped(&w);
                if (size == drawn) {
                    EXPECT_TRUE(
                        w.grab().save(folder.filePath(QString("page%1.png").arg(page))));
                }
            }
            // A status message longer than its panel stays in the panel, whole in its tooltip.
            const QString whole =
                QString::fromUtf8(translate("cid::StatusBar",
                                            "The line is gone: the adapter was unplugged or the "
                                            "unit lost power. Plug it in and press Open Com."))
                    .repeated(3);
            w.setProgressPanel(whole.toStdString());
            QCoreApplication::processEvents();
            QLabel *panel = w.progressPanel();
            EXPECT_EQ(panel->toolTip(), whole);
            EXPECT_GT(panel->fontMetrics().horizontalAdvance(whole), panel->width());
            EXPECT_LE(panel->geometry().right(), w.statusBar()->width());
            w.setProgressPanel("");
        }
        w.resize(drawn);
        QCoreApplication::processEvents();
        // The captions the port connection and the monitor put on their buttons later.
        for (const char *caption : {"Close Com", "open com", "Open Com"}) {
            w.setOpenCaption(translate("cid::Link", caption));
            reportClipped(&w);
        }
        w.pages()->setCurrentIndex(2);
        QCoreApplication::processEvents();
        w.debugPage().setMonitorAvailable(true);
        for (const char *caption : {"Start Debug", "Stop Debug"}) {
            w.debugPage().setMonitorCaption(translate("cid::Engine", caption));
            reportClipped(&w);
        }

        WatchWindow &watch = app.watchWindow();
        watch.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&watch));
        reportClipped(&watch);
        EXPECT_TRUE(watch.grab().save(folder.filePath("watch.png")));
        watch.hide();
    }
}

// The window may grow: its drawn size is its smallest, the pages keep their layout at it, and
// room beyond it goes to the SMS grid, the debug memos and the status bar, nothing clipped.
TEST(WindowLayout, ExtraRoomGoesToTheGridTheMemosAndTheStatusBar)
{
    test::RecordingMessageBox box;
    Configurator::Options options;
    options.messageBox = &box;
    Configurator app(options);
    MainWindow &w = app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize drawn = w.size();
    EXPECT_EQ(w.minimumSize(), drawn);
    EXPECT_NE(w.maximumSize(), drawn) << "it can grow";

    const auto geometryOf = [&w](const char *name) {
        const QWidget *widget = w.findChild<QWidget *>(name);
        return widget ? widget->geometry() : QRect();
    };
    const auto visit = [&](int page) {
        w.pages()->setCurrentIndex(page);
        QCoreApplication::processEvents();
    };
    visit(1);
    const QRect grid = geometryOf("strngrd1");
    const int textColumn = w.smsPage().grid()->columnWidth(11);
    visit(2);
    const QRect received = geometryOf("mmo1"), sent = geometryOf("mmo2");
    const int status = w.statusBar()->width();
    EXPECT_EQ(grid.size(), QSize(897, 314)) << "as drawn";
    EXPECT_EQ(received, QRect(25, 123, 425, 290));
    EXPECT_EQ(sent, QRect(477, 123, 401, 290));

    const QSize more(300, 200);
    w.resize(drawn + more);
    QCoreApplication::processEvents();
    visit(1);
    EXPECT_EQ(geometryOf("strngrd1").size(), grid.size() + more);
    EXPECT_EQ(w.smsPage().grid()->columnWidth(11), textColumn + more.width() / 3);
    EXPECT_EQ(w.smsPage().grid()->columnWidth(0), 40) << "the entry numbers keep their width";
    reportClipped(&w);
    visit(2);
    EXPECT_EQ(geometryOf("mmo1"), QRect(25, 123, 425 + 150, 290 + 200));
    EXPECT_EQ(geometryOf("mmo2"), QRect(477 + 150, 123, 401 + 150, 290 + 200));
    EXPECT_EQ(w.statusBar()->width(), status + more.width());
    reportClipped(&w);
    // The port and open button stay at the right-hand edge.
    const QRect ports = geometryOf("pnl7");
    EXPECT_EQ(ports.right(), w.centralWidget()->width() - 1);
}

// At one and a half times the scale, as a desktop set to 150 % draws it, the same checks hold:
// the glyphs' advances round differently there. The scale is the process's, so a child runs them.
TEST(WindowLayout, NoTextIsClippedAtOneAndAHalfTimesTheScale)
{
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("1.5"))
        GTEST_SKIP() << "this is the run at that scale";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "1.5");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WindowLayout.NoTextIsClippedOnAnyPageInAnyLanguage"});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("en at a device pixel ratio of 1.5")) << output.toStdString();
    EXPECT_TRUE(output.contains("zh_CN at a device pixel ratio of 1.5")) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

TEST(WindowLayout, TheChineseMessagesHaveAFont)
{
    // The program's Chinese messages, in the message boxes' font.
    QLabel messages(QString::fromUtf8(
        "恢復出廠設置成功\n防区07未填写完，请填写完:Z\n防区07含有控制字符，请删除:M"));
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
    EXPECT_TRUE(messages.grab().save(pictureFolder("C").filePath("messages.png")));
}

}  // namespace
}  // namespace cid::ui
