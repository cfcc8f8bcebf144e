#pragma once

// "Check What Was Written": after an SMS table write the unit acknowledged entry by entry, the
// table is read back and compared with what was written, so a unit that acknowledges and keeps
// nothing (or something else) is caught. The grid shows what was written again afterwards, and
// one box names the entries the unit holds otherwise. Off unless the user ticks it.
//
// Main thread only. An observer may not give the engine a command, so the read is given from
// the event loop right after the write's end.

#include <QObject>

#include <array>
#include <vector>

#include "base/bytes.h"
#include "base/forms.h"
#include "base/seams.h"
#include "protocol/outcome.h"

namespace cid {
class PageActions;
}

namespace cid::ui {

class WrittenCheck : public QObject, public EngineObserver {
public:
    WrittenCheck(PageActions &actions, AreaCells &cells, MessageBox &box);

    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }

    void started(Operation op) override;
    void ended(const Outcome &outcome) override;

private:
    using Table = std::vector<std::array<Bytes, 3>>;
    Table snapshot() const;
    void restore(const Table &table);
    void compare();

    PageActions &m_actions;
    AreaCells &m_cells;
    MessageBox &m_box;
    bool m_enabled = false;
    Table m_written;     // the grid as the write started
    bool m_reading = false;  // the read under way is this check's
};

}  // namespace cid::ui
