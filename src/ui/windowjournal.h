#pragma once

// The window's rows in the journal of every unit: one per command that reached the unit, as
// cidctl adds its own.

#include <QString>

#include <functional>
#include <string>

#include "protocol/outcome.h"

namespace cid::ui {

class WindowJournal : public EngineObserver {
public:
    // What a row holds besides the outcome, as the window shows it when the command ends.
    struct Unit {
        std::string port, imei, model, firmware, account;
    };

    // `unit` reads the window's labels; `failed` says why the journal could not take a row.
    WindowJournal(QString path, std::function<Unit()> unit,
                  std::function<void(const std::string &reason)> failed);

    void started(Operation operation) override;
    void ended(const Outcome &outcome) override;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::function<Unit()> m_unit;
    std::function<void(const std::string &)> m_failed;
    std::int64_t m_startedMs = 0;
};

}  // namespace cid::ui
