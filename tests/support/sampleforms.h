#pragma once

// Forms filled with known values, and a full picture of any forms for comparing two of them.

#include <array>
#include <string>

#include "base/bytes.h"
#include "base/forms.h"

namespace cid::test {

// Entities, raw GBK and other non-ASCII bytes, control bytes, blanks at both ends, ticks giving
// 5, 255 and 128, no protocol item, entries in all three column groups at their first and last
// rows, and cells that are not part of any entry. Saved as a profile, these forms give
// tests/profile/data/varied.xml.
void fillVaried(SettingsForm &settings, AreaCells &cells);

// Puts one SMS entry (00..63) into its three grid cells.
void setEntry(AreaCells &cells, int entry, BytesView partition, BytesView zone, BytesView text);

// Every value the forms hold, through the same seams the profile and the engine use.
struct FormsPicture {
    std::array<Bytes, kSettingsBoxCount> boxes;
    std::array<bool, 40> ticks{};
    int protocol = 0;
    std::array<Bytes, kGridColumns * kGridRows> cells;

    Bytes &box(SettingsBox b) { return boxes[static_cast<std::size_t>(b)]; }
    Bytes &cell(int column, int row)
    {
        return cells[static_cast<std::size_t>(row * kGridColumns + column)];
    }
};

FormsPicture pictureOf(const SettingsForm &settings, const AreaCells &cells);

// Every field that differs, one per line; empty when the two are the same.
std::string differences(const FormsPicture &expected, const FormsPicture &actual);

}  // namespace cid::test
