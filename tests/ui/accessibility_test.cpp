// What a screen reader says for each control: every control of the settings page and every
// heading of the SMS grid has a name of its own, in every language.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <map>
#include <string>

#include "qtbridge/qttranslation.h"
#include "support/recorders.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"

namespace cid::ui {
namespace {

// Asks Qt's accessibility layer for the name a screen reader would announce; a widget with no
// accessible interface yields an empty name, which the non-empty check then reports.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

TEST(WindowAccessibility, EveryControlOfTheSettingsAndEveryGridHeadingHasANameOfItsOwn)
{
    // Each language builds a fresh window after its translations are installed, so the names
    // checked are that language's texts.
    for (const std::string language : {"en", "zh_CN"}) {
        SCOPED_TRACE(language);
        Translations translations;
        std::string error;
        ASSERT_TRUE(translations.install(language, error)) << error;
        test::RecordingMessageBox box;
        Configurator::Options options;
        // The recording box keeps any message box from blocking while the window is built.
        options.messageBox = &box;
        Configurator app(options);
        MainWindow &w = app.mainWindow();

        // Name → the control that has it.
        std::map<QString, QString> named;
        const auto take = [&](QWidget *control) {
            // Controls hidden within the settings page are skipped, since a screen reader does not
            // reach them.
            if (!control->isVisibleTo(&w.settingsPage()))
                return;
            const QString name = accessibleName(control);
            EXPECT_FALSE(name.trimmed().isEmpty()) << control->objectName().toStdString();
            // emplace keeps the first control that has a name, so a second control with the same
            // name is reported together with the first one's object name.
            const auto [at, added] = named.emplace(name, control->objectName());
            EXPECT_TRUE(added) << control->objectName().toStdString() << " and "
                               << at->second.toStdString() << " are both \"" << name.toStdString()
                               << "\"";
        };
        for (QLineEdit *edit : w.settingsPage().findChildren<QLineEdit *>()) {
            // The combo box's own line edit is the combo box.
            if (!qobject_cast<QComboBox *>(edit->parentWidget()))
                take(edit);
        }
        for (QAbstractButton *button : w.settingsPage().findChildren<QAbstractButton *>())
            take(button);
        // A lower bound on distinct names, not an exact count; fewer means ticks or boxes went
        // unseen.
        EXPECT_GE(named.size(), 40u + 17u) << "the ticks and the boxes were seen";
        // A tick's name joins its row and column, which shows that it is built from both and not
        // from the tick alone.
        EXPECT_TRUE(named.contains(language == "en" ? "Tel No.2 — Trouble"
                                                    : QString::fromUtf8("电话 2 — 故障")))
            << "as a tick's row and column read";

        QTableWidget *grid = w.smsPage().grid();
        std::map<QString, int> headings;
        for (int column = 0; column < grid->columnCount(); ++column) {
            // Headings are read through AccessibleTextRole, the text a screen reader gets, which
            // may differ from the heading shown.
            const QString name = grid->model()
                                     ->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole)
                                     .toString();
            const auto [at, added] = headings.emplace(name, column);
            EXPECT_TRUE(added) << "columns " << at->second << " and " << column << " are both \""
                               << name.toStdString() << "\"";
        }
        // One known heading per language shows that the accessible texts are filled in and
        // translated.
        EXPECT_TRUE(headings.contains(language == "en" ? "Zone, entries 25 to 49"
                                                       : QString::fromUtf8("防区，第25至49条")));
    }
}

}  // namespace
}  // namespace cid::ui
