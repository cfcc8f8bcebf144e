/*
 * Writes the SMS grid's headings and entry numbers and empties the forms after a factory reset,
 * working only through the SettingsForm and AreaCells interfaces. The SN columns 0, 4 and 8 number
 * the entries 00 to 63, and clearing leaves them in place.
 */
#include "protocol/grid.h"

namespace cid {

namespace {
// Two ASCII digits of n modulo 100 with a leading zero: 7 gives "07" and 63 gives "63".
Bytes twoDigits(int n)
{
    return Bytes{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}
}  // namespace

void sheet3plan(AreaCells &cells)
{
    for (int r = 1; r <= 25; ++r) {
        cells.setCell(0, r, twoDigits(r - 1));
        cells.setCell(4, r, twoDigits(r + 24));
    }
    // Column 8 holds only 14 entries, 50 to 63, so its rows from 15 on carry no number.
    for (int r = 1; r <= 14; ++r)
        cells.setCell(8, r, twoDigits(r + 49));
    for (int group = 0; group < 3; ++group) {
        cells.setCell(group * 4, 0, "SN");
        cells.setCell(group * 4 + 1, 0, "Partition");
        cells.setCell(group * 4 + 2, 0, "Zone");
        cells.setCell(group * 4 + 3, 0, "SMS Text Message(max.59)");
    }
}

void cleardisplay(AreaCells &cells)
{
    for (int r = 1; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            // Columns whose index is a multiple of four (0, 4, 8) hold the SN numbers and are
            // kept, and row 0, the headings, is never touched.
            if (c % 4 != 0)
                cells.setCell(c, r, "");
        }
    }
}

void emptyinterface(SettingsForm &settings, AreaCells &cells)
{
    for (SettingsBox b : {SettingsBox::edt_g_apn, SettingsBox::edt_g_usr, SettingsBox::edt_g_pwd,
                          SettingsBox::edt_oldpin, SettingsBox::edt_newpin, SettingsBox::edt_alrno1,
                          SettingsBox::edt_alrno2, SettingsBox::edt_alrno3, SettingsBox::edt_alrno4,
                          SettingsBox::edt_alrno5, SettingsBox::edt_rname1, SettingsBox::edt_rname2,
                          SettingsBox::edt_gip1, SettingsBox::edt_gip2, SettingsBox::edt_port1,
                          SettingsBox::edt_port2})
        settings.setText(b, "");
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            settings.setTick(n, k, false);
    }
    cleardisplay(cells);
}

}  // namespace cid
