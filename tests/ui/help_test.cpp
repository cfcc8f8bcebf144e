// F1 opens the help of the page in view, in the language the window shows, with the rules the
// boxes' tooltips give.

#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <QTextBrowser>

#include <string>

#include "base/unitlimits.h"
#include "qtbridge/qttranslation.h"
#include "support/recorders.h"
#include "ui/configurator.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

TEST(WindowHelp, FOneShowsTheHelpOfThePageInViewInTheWindowsLanguage)
{
    for (const std::string language : {"en", "zh_CN"}) {
        SCOPED_TRACE(language);
        Translations translations;
        std::string error;
        ASSERT_TRUE(translations.install(language, error)) << error;
        test::RecordingMessageBox box;
        Configurator::Options options;
        options.messageBox = &box;
        options.show = false;
        Configurator app(options);
        MainWindow &w = app.mainWindow();
        auto *help = w.findChild<QAction *>("helpAction");
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));

        // What each page's help must hold besides the page's name: boxes and their rules, as
        // the page's tooltips say them (rich text).
        const auto cell = [](const std::string &text) {
            return "<td>" + QString::fromStdString(text).toHtmlEscaped() + "</td>";
        };
        const struct {
            int page;
            QString says;
        } pages[] = {
            {0, cell(boxCaptionText(SettingsBox::edt_port1))},
            {0, cell(boxRuleText(SettingsBox::edt_port1))},
            {0, cell(boxRuleText(SettingsBox::Edit1))},
            {1, cell(smsCellRuleText(SmsCell::Zone))},
            {2, ""},
        };
        QString previous;
        for (const auto &p : pages) {
            w.pages()->setCurrentIndex(p.page);
            help->trigger();
            auto *window = w.findChild<HelpWindow *>("helpWindow");
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            const QString shown = window->findChild<QTextBrowser *>("helpText")->toHtml();
            EXPECT_TRUE(shown.contains(withoutMnemonic(w.pages()->tabText(p.page)).toHtmlEscaped()))
                << shown.toStdString();
            EXPECT_TRUE(HelpWindow::html(static_cast<HelpWindow::Page>(p.page)).contains(p.says))
                << p.says.toStdString();
            if (p.page != 0) {
                EXPECT_NE(shown, previous) << "each page has a help of its own";
            }
            previous = shown;
        }
    }
}

}  // namespace
}  // namespace cid::ui
