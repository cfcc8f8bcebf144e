/*
 * Shows the runs recorded in a journal file as a read-only table, filtered by IMEI and by failure,
 * and hands the shown runs to a callback as CSV. The widgets and the last rows read live in
 * Widgets. refresh is the only step that reads the file; it opens the file anew each time and
 * fills m->rows and the table together. The export reads m->rows, not the file, so it carries
 * exactly the runs of the last refresh. Before any refresh, it gives the header row alone.
 */
#include "ui/journalwindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <unistd.h>

#include <vector>

#include "journal/journal.h"
#include "profile/smscsv.h"
#include "ui/mnemonics.h"
#include "ui/textcodec.h"

namespace cid::ui {

namespace {

// The columns shown; the export has every field of a row.
enum Column { Time, Imei, Command, Result, Exit, Port, Station, File, Account, Duration, Count };

// Shows a UTC time with milliseconds in the local zone, to the second. Text that does not parse,
// such as an empty field, is shown as stored.
QString local(const std::string &utc)
{
    const QDateTime at = QDateTime::fromString(QString::fromStdString(utc), Qt::ISODateWithMs);
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : QString::fromStdString(utc);
}

}  // namespace

struct JournalWindow::Widgets {
    QString path;
    // May be empty; the export button then builds the CSV and drops it.
    std::function<void(const std::string &)> exportCsv;
    QLineEdit *imei = nullptr;
    QCheckBox *failed = nullptr;
    QTableWidget *table = nullptr;
    QLabel *status = nullptr;
    std::vector<journal::Row> rows;  // as shown
};

JournalWindow::JournalWindow(QString path, std::function<void(const std::string &)> exportCsv,
                             QWidget *parent)
    : QDialog(parent), m(std::make_unique<Widgets>())
{
    m->path = std::move(path);
    m->exportCsv = std::move(exportCsv);
    setObjectName(QStringLiteral("journalWindow"));
    setWindowTitle(tr("Journal"));
    resize(960, 480);

    auto *filter = new QHBoxLayout;
    auto *imeiLabel = new QLabel(withMnemonic(tr("IMEI:"), 'I'), this);
    m->imei = new QLineEdit(this);
    m->imei->setObjectName(QStringLiteral("journalImei"));
    m->imei->setPlaceholderText(tr("every unit"));
    imeiLabel->setBuddy(m->imei);
    m->failed = new QCheckBox(withMnemonic(tr("Failed only"), 'F'), this);
    m->failed->setObjectName(QStringLiteral("journalFailed"));
    auto *refresh = new QPushButton(withMnemonic(tr("Refresh"), 'R'), this);
    refresh->setObjectName(QStringLiteral("journalRefresh"));
    auto *exportButton = new QPushButton(withMnemonic(tr("Export CSV…"), 'E'), this);
    exportButton->setObjectName(QStringLiteral("journalExport"));
    filter->addWidget(imeiLabel);
    filter->addWidget(m->imei, 1);
    filter->addWidget(m->failed);
    filter->addWidget(refresh);
    filter->addWidget(exportButton);

    // Count, the enum's last member, is the column count. The header labels and each row's cells
    // must keep the enum's order and number.
    m->table = new QTableWidget(0, Count, this);
    m->table->setObjectName(QStringLiteral("journalTable"));
    m->table->setHorizontalHeaderLabels({tr("Time"), tr("IMEI"), tr("Command"), tr("Result"),
                                         tr("Exit"), tr("Port"), tr("User@Station"), tr("File"),
                                         tr("Account"), tr("Seconds")});
    m->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m->table->verticalHeader()->hide();
    m->table->horizontalHeader()->setStretchLastSection(true);

    m->status = new QLabel(this);
    m->status->setObjectName(QStringLiteral("journalStatus"));
    m->status->setTextFormat(Qt::PlainText);
    m->status->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(m->table, 1);
    layout->addWidget(m->status);

    connect(refresh, &QPushButton::clicked, this, &JournalWindow::refresh);
    connect(m->imei, &QLineEdit::returnPressed, this, &JournalWindow::refresh);
    connect(m->failed, &QCheckBox::toggled, this, &JournalWindow::refresh);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        std::string csv = profile::csvRow(journal::listingColumns());
        for (const journal::Row &row : m->rows)
            csv += profile::csvRow(journal::listingFields(row));
        if (m->exportCsv)
            m->exportCsv(csv);
    });
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::refresh()
{
    // Cleared first, so a missing file or a failed open or query leaves an empty table, an export
    // of the header alone, and the reason in the status line.
    m->rows.clear();
    m->table->setRowCount(0);
    const std::string path = m->path.toStdString();
    // A journal nothing has written to yet is an empty one: reading it creates nothing.
    if (!QFileInfo::exists(m->path)) {
        m->status->setText(tr("%1: no unit recorded yet").arg(m->path));
        return;
    }
    // Write access is asked for only when the process may write the file, so a journal it can only
    // read still lists.
    const journal::Access access =
        ::access(path.c_str(), W_OK) == 0 ? journal::Access::Write : journal::Access::Read;
    Expected<journal::Journal> opened = journal::Journal::open(path, access);
    if (!opened) {
        m->status->setText(utf8(opened.error().message));
        return;
    }
    journal::Query query;
    // Spaces around the IMEI are dropped. An empty box leaves query.imei unset, so no IMEI filter
    // applies.
    const QString imei = m->imei->text().trimmed();
    if (!imei.isEmpty())
        query.imei = imei.toStdString();
    query.failedOnly = m->failed->isChecked();
    Expected<std::vector<journal::Row>> read = opened->rows(query);
    if (!read) {
        m->status->setText(utf8(read.error().message));
        return;
    }
    m->rows = std::move(*read);
    m->table->setRowCount(static_cast<int>(m->rows.size()));
    for (int r = 0; r < static_cast<int>(m->rows.size()); ++r) {
        const journal::Row &row = m->rows[static_cast<std::size_t>(r)];
        // Seconds come from milliseconds with one decimal: 2340 ms shows as 2.3. User and station
        // join with '@', so both empty gives "@".
        const QString cells[Count] = {
            local(row.timeUtc),
            utf8(row.imei),
            utf8(row.command),
            utf8(row.result),
            QString::number(row.exitCode),
            utf8(row.port),
            utf8(row.user + "@" + row.station),
            utf8(row.profileFile),
            utf8(row.account),
            QString::number(static_cast<double>(row.durationMs) / 1000.0, 'f', 1)};
        for (int c = 0; c < Count; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // What the run found different, under the row's pointer.
            if (!row.differences.empty())
                item->setToolTip(utf8(row.differences).toHtmlEscaped().replace('\n', "<br>"));
            m->table->setItem(r, c, item);
        }
    }
    m->table->resizeColumnsToContents();
    // The count is of the rows the filter let through, not of the whole journal.
    m->status->setText(tr("%1: runs shown: %2").arg(m->path).arg(m->rows.size()));
}

// The accessors hand out the dialog's own widgets, which it keeps owning.
QTableWidget *JournalWindow::table() const
{
    return m->table;
}
QLineEdit *JournalWindow::imeiFilter() const
{
    return m->imei;
}
QCheckBox *JournalWindow::failedOnly() const
{
    return m->failed;
}
QLabel *JournalWindow::statusLabel() const
{
    return m->status;
}

}  // namespace cid::ui
