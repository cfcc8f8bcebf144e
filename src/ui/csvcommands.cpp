// The configurator's SMS table CSV commands: the grid to and from the file cidctl's sms export
// and import use.

#include "ui/configurator.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <ctime>

#include "base/logfile.h"
#include "link/portlist.h"
#include "profile/profile.h"
#include "profile/smscsv.h"
#include "protocol/assembly.h"
#include "protocol/grid.h"
#include "protocol/traffictrace.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "ui/configuratorparts.h"
#include "ui/debugpage.h"
#include "ui/mainwindow.h"
#include "ui/portwatch.h"
#include "ui/profilecomparison.h"
#include "ui/qtmessagebox.h"
#include "ui/settingspage.h"
#include "ui/skin.h"
#include "ui/smspage.h"
#include "ui/textcodec.h"
#include "ui/watchwindow.h"

namespace cid::ui {

namespace {

// Why a CSV file was refused, in the user's language, from the reader's own table.
QString csvReason(const profile::CsvRefusal &refused)
{
    return utf8(
        profile::csvProblemText(refused.problem, refused.arguments, Words::usersLanguage()));
}

}  // namespace

// The grid as it stands, as text: a character the code page cannot hold is written as the user
// sees it, since nothing goes to the device.
void Configurator::exportSmsCsv()
{
    const SmsPage &page = m->main->smsPage();
    profile::SmsTextTable table;
    for (int entry = 0; entry < profile::kSmsEntries; ++entry) {
        const AreaPosition at = areaPosition(entry);
        const auto text = [&](int column) { return page.cellText(column, at.row).toStdString(); };
        table[static_cast<std::size_t>(entry)] = {text(at.column), text(at.column + 1),
                                                  text(at.column + 2)};
    }
    const std::string csv = profile::smsTextsToCsv(table);
    saveChosenFile(m->main->csvByteOrderMarkAction()->isChecked()
                       ? std::string(profile::kUtf8ByteOrderMark) + csv
                       : csv,
                   Folder::Csv,
                   QString::fromStdString(profile::proposedSmsCsvName(std::time(nullptr))),
                   csvFilter(), QT_TRANSLATE_NOOP("cid::ui::Configurator", "export complete"));
}

// The whole file is checked before a cell changes. Nothing is sent: the page's save button
// does that, with its own checks.
void Configurator::importSmsCsv()
{
    QString chosen;
    const std::optional<Bytes> content = readChosenFile(Folder::Csv, csvFilter(), chosen);
    if (!content)
        return;
    profile::CsvFormat format;
    const auto table = profile::smsTableFromCsv(*content, m->codec, &format);
    if (!table) {
        const profile::CsvRefusal &refused = table.error();
        const QString reason = csvReason(refused);
        const QString text =
            refused.line > 0
                ? QCoreApplication::translate(
                      "cid::ui::Configurator",
                      "%1 was not imported: line %2: %3. The SMS table was left as it was.")
                      .arg(chosen, QString::number(refused.line), reason)
                : QCoreApplication::translate(
                      "cid::ui::Configurator",
                      "%1 was not imported: %2. The SMS table was left as it was.")
                      .arg(chosen, reason);
        m->box->show(text.toStdString());
        return;
    }
    profile::putSmsTable(*table, m->main->smsPage());
    const QString save = QCoreApplication::translate("cid::ui::SmsPage", "Save Settings");
    m->main->sayCompleted(QCoreApplication::translate("cid::ui::Configurator",
                                                      "import complete: \"%1\" on the SMS page "
                                                      "sends the table to the device.")
                              .arg(save)
                              .toStdString() +
                          "\n" +
                          profile::csvFormatText(chosen.toStdString(), format,
                                                 Words::usersLanguage()));
}

}  // namespace cid::ui
