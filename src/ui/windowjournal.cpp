#include "ui/windowjournal.h"

#include <QDateTime>

#include "journal/journal.h"

namespace cid::ui {

WindowJournal::WindowJournal(QString path, std::function<Unit()> unit,
                             std::function<void(const std::string &)> failed)
    : m_path(std::move(path)), m_unit(std::move(unit)), m_failed(std::move(failed))
{
}

void WindowJournal::started(Operation)
{
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
}

void WindowJournal::ended(const Outcome &outcome)
{
    // Only what reached the unit: a command refused before anything was sent is no run on it.
    if (!outcome.started || m_path.isEmpty())
        return;
    const Unit unit = m_unit ? m_unit() : Unit{};
    journal::Row row;
    journal::stampNow(row);
    row.port = unit.port;
    row.imei = unit.imei;
    row.model = unit.model;
    row.firmware = unit.firmware;
    row.command = std::string(operationName(outcome.operation));
    if (outcome.operation == Operation::SettingsWrite)
        row.account = unit.account;
    row.result = std::string(resultName(outcome.result));
    // The window has no exit status: 0 for a command that completed, 1 for any other end.
    row.exitCode = outcome.result == Result::Completed ? 0 : 1;
    row.durationMs = m_startedMs > 0 ? QDateTime::currentMSecsSinceEpoch() - m_startedMs : 0;
    m_startedMs = 0;
    Expected<journal::Journal> opened = journal::Journal::open(m_path.toStdString());
    Status added = opened ? opened->add(row) : Status(opened.error());
    if (!added && m_failed)
        m_failed(added.error().message);
}

}  // namespace cid::ui
