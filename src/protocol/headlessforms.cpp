/*
 * Keeps every page control in memory: settings boxes, 40 ticks, grid cells and the view texts. A
 * position outside its range reads as empty or false, and a write to it is dropped. Each monitor
 * line is stored and also passed to onDebugLine when one is set.
 */
#include "protocol/headlessforms.h"

#include "base/defaults.h"
#include "protocol/grid.h"

namespace cid {

HeadlessForms::HeadlessForms()
{
    setText(SettingsBox::edt_passcode, defaultDevicePassword());
    setText(SettingsBox::edt_port1, "1234");
    setText(SettingsBox::edt_port2, "1234");
    // The object is its own AreaCells, so the grid's headings and entry numbers go straight into
    // m_cells.
    sheet3plan(*this);
}

bool HeadlessForms::tick(int number, int column) const
{
    if (number < 1 || number > 5 || column < 1 || column > 8)
        return false;
    // Flat index with eight columns per number: number 2, column 3 is index 10.
    return m_ticks[static_cast<std::size_t>((number - 1) * 8 + column - 1)];
}

void HeadlessForms::setTick(int number, int column, bool on)
{
    if (number < 1 || number > 5 || column < 1 || column > 8)
        return;
    m_ticks[static_cast<std::size_t>((number - 1) * 8 + column - 1)] = on;
}

Bytes HeadlessForms::cell(int column, int row) const
{
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows)
        return {};
    // Row-major: each row takes kGridColumns cells.
    return m_cells[static_cast<std::size_t>(row * kGridColumns + column)];
}

void HeadlessForms::setCell(int column, int row, BytesView text)
{
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows)
        return;
    m_cells[static_cast<std::size_t>(row * kGridColumns + column)] = Bytes(text);
}

void HeadlessForms::appendReceived(BytesView line)
{
    received.emplace_back(line);
    if (onDebugLine)
        onDebugLine(true, line);
}

void HeadlessForms::appendSent(BytesView line)
{
    sent.emplace_back(line);
    if (onDebugLine)
        onDebugLine(false, line);
}

}  // namespace cid
