/*
 * Checks an SMS table write by reading the table back and comparing it with the grid as it stood
 * when the write began. started(SmsWrite) takes a snapshot of the grid's three cells per entry
 * when the check is enabled. A completed write then starts a read with m_reading set, and the
 * read's ended() either compares or just puts the snapshot back. The read fills the grid with what
 * the unit holds, so in both cases the grid ends up showing what was written.
 */
#include "ui/writtencheck.h"

#include <QCoreApplication>
#include <QTimer>

#include "protocol/constants.h"
#include "protocol/grid.h"
#include "protocol/pageactions.h"

namespace cid::ui {

WrittenCheck::WrittenCheck(PageActions &actions, AreaCells &cells, MessageBox &box)
    : m_actions(actions), m_cells(cells), m_box(box)
{
}

WrittenCheck::Table WrittenCheck::snapshot() const
{
    Table table(proto::kAreaEntries);
    for (int n = 0; n < proto::kAreaEntries; ++n) {
        const AreaPosition p = areaPosition(n);
        for (int c = 0; c < 3; ++c)
            table[static_cast<std::size_t>(n)][static_cast<std::size_t>(c)] =
                m_cells.cell(p.column + c, p.row);
    }
    return table;
}

void WrittenCheck::restore(const Table &table)
{
    for (int n = 0; n < proto::kAreaEntries; ++n) {
        const AreaPosition p = areaPosition(n);
        for (int c = 0; c < 3; ++c)
            m_cells.setCell(p.column + c, p.row,
                            table[static_cast<std::size_t>(n)][static_cast<std::size_t>(c)]);
    }
}

void WrittenCheck::started(Operation op)
{
    // Any operation other than the read itself clears m_reading, so a later SmsRead is not taken
    // for the check's read.
    if (op == Operation::SmsWrite && m_enabled)
        m_written = snapshot();
    else if (op != Operation::SmsRead)
        m_reading = false;
}

void WrittenCheck::ended(const Outcome &outcome)
{
    if (outcome.operation == Operation::SmsWrite && outcome.result == Result::Completed &&
        m_enabled && !m_written.empty()) {
        // The read starts on a later event-loop pass, after this end has been delivered. m_reading
        // is set just before it, so the read's own end is recognized.
        QTimer::singleShot(0, this, [this] {
            m_reading = true;
            m_actions.readSmsTable();
        });
        return;
    }
    if (outcome.operation != Operation::SmsRead || !m_reading)
        return;
    m_reading = false;
    if (outcome.result == Result::Completed) {
        QTimer::singleShot(0, this, [this] { compare(); });
    } else {
        // The read's own box said how it ended; what was written stays in the grid.
        const Table written = std::move(m_written);
        m_written.clear();
        // The table is copied into the lambda, since m_written is emptied now.
        QTimer::singleShot(0, this, [this, written] { restore(written); });
    }
}

void WrittenCheck::compare()
{
    // Here the grid holds what the read brought back.
    const Table held = snapshot();
    const Table written = std::move(m_written);
    m_written.clear();
    std::string entries;
    for (int n = 0; n < proto::kAreaEntries; ++n) {
        const auto &w = written[static_cast<std::size_t>(n)];
        const auto &h = held[static_cast<std::size_t>(n)];
        // An empty entry reads back with blanks where nothing was written.
        const auto blank = [](const Bytes &b) { return b.find_first_not_of(' ') == Bytes::npos; };
        bool same = true;
        for (std::size_t c = 0; c < 3; ++c)
            same = same && (w[c] == h[c] || (blank(w[c]) && blank(h[c])));
        if (!same) {
            // Entry numbers are written as two digits: differences in entries 3 and 12 give "03,
            // 12".
            entries += (entries.empty() ? "" : ", ") + std::string(1, char('0' + n / 10)) +
                       char('0' + n % 10);
        }
    }
    // The written values go back into the grid, as the message below says.
    restore(written);
    if (entries.empty()) {
        m_box.show(QCoreApplication::translate("cid::ui::WrittenCheck",
                                               "Checked: the unit holds the SMS table as written.")
                       .toStdString());
    } else {
        m_box.show(QCoreApplication::translate("cid::ui::WrittenCheck",
                                               "Written, but the unit holds other values in SMS "
                                               "entries %1. The grid shows what was written.")
                       .arg(QString::fromStdString(entries))
                       .toStdString());
    }
}

}  // namespace cid::ui
