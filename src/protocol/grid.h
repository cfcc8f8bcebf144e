#pragma once

// What the SMS grid's own buttons and a factory reset do to the forms, without the engine.

#include "base/forms.h"

namespace cid {

// Writes the grid's headings and the entry numbers of the SN columns.
void sheet3plan(AreaCells &cells);
// "Clear Display": empties rows 1..25 except the SN columns 0, 4 and 8.
void cleardisplay(AreaCells &cells);
// After a factory reset: empties the settings boxes (all but the password and the account
// number), clears the 40 ticks and the grid's data cells.
void emptyinterface(SettingsForm &settings, AreaCells &cells);

}  // namespace cid
