/*
 * Fills the settings and grid forms with a fixed mix of awkward values, captures every form value
 * into a FormsPicture, and lists field-by-field differences between two pictures. pictureOf and
 * differences share one layout: tick (n, k) sits at index (n-1)*8 + k-1 and cell (column, row) at
 * row*kGridColumns + column, and differences turns each index back into those coordinates.
 * setEntry writes one SMS entry's three adjacent cells, the same way fillVaried's local helper
 * does.
 */
#include "support/sampleforms.h"

namespace cid::test {

void fillVaried(SettingsForm &settings, AreaCells &cells)
{
    // Blanks around the APN, markup characters and both kinds of quote in the user and password
    // exercise trimming and escaping.
    settings.setText(SettingsBox::edt_g_apn, "  cmnet  ");
    settings.setText(SettingsBox::edt_g_usr, "a&b<c>d");
    settings.setText(SettingsBox::edt_g_pwd, "it's \"x\"");
    settings.setText(SettingsBox::edt_alrno1, "13800138000");
    // A leading tab and a trailing control byte around the number.
    settings.setText(SettingsBox::edt_alrno2, "\t+86 139\x01");
    settings.setText(SettingsBox::edt_alrno5, "110");
    settings.setText(SettingsBox::edt_passcode, "1234");
    settings.setText(SettingsBox::edt_oldpin, "0000");
    settings.setText(SettingsBox::edt_newpin, "4321");
    settings.setText(SettingsBox::edt_rname1, "\xB2\xBC\xB7\xC0");  // GBK "arm"
    // Non-ASCII bytes before plain text.
    settings.setText(SettingsBox::edt_rname2, "\xFF\x80 raw");
    settings.setText(SettingsBox::edt_gip1, "192.168.1.10");
    settings.setText(SettingsBox::edt_port1, "5001");
    settings.setText(SettingsBox::edt_gip2, "cms.example.com");
    // One leading blank before the port number.
    settings.setText(SettingsBox::edt_port2, " 7000");
    settings.setText(SettingsBox::Edit1, "BC12");
    settings.setTick(1, 1, true);
    settings.setTick(1, 3, true);
    for (int k = 1; k <= 8; ++k)
        settings.setTick(2, k, true);
    settings.setTick(4, 8, true);
    settings.setProtocolIndex(-1);

    // Partition, zones and message go to three adjacent columns starting at the column
    // areaPosition gives for the entry.
    auto entry = [&](int e, BytesView partition, BytesView zones, BytesView message) {
        const AreaPosition at = areaPosition(e);
        cells.setCell(at.column, at.row, partition);
        cells.setCell(at.column + 1, at.row, zones);
        cells.setCell(at.column + 2, at.row, message);
    };
    entry(0, "12", "123", "Front door");
    // Letters and mixed case in partition and zones, markup characters and quotes in the message.
    entry(1, "B", "C0f", "<Tom & Jerry's \"den\">");
    entry(24, "A1", "x", "  spaced  ");
    entry(25, "01", "002", "\xC7\xB0\xC3\xC5\xB1\xA8\xBE\xAF");  // GBK "front door alarm"
    // Empty partition and zones with only a message.
    entry(49, "", "", "only message");
    // Control bytes only at the message's ends, where the write trims them: anywhere else an
    // entry holding one is refused.
    entry(50, "99", "999",
          "\x01"
          "ctrl\x1F");
    entry(63, "FF", "FFF", "last");
    cells.setCell(9, 15, "not an entry");
    cells.setCell(0, 3, "zz");
}

FormsPicture pictureOf(const SettingsForm &settings, const AreaCells &cells)
{
    FormsPicture p;
    // Boxes are stored in SettingsBox order 0 .. kSettingsBoxCount-1.
    for (int b = 0; b < kSettingsBoxCount; ++b)
        p.boxes[static_cast<std::size_t>(b)] = settings.text(static_cast<SettingsBox>(b));
    // Five groups of eight fill the 40 slots: group 2, tick 1 lands at index 8.
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            p.ticks[static_cast<std::size_t>((n - 1) * 8 + k - 1)] = settings.tick(n, k);
    }
    p.protocol = settings.protocolIndex();
    // Row-major: cell (2, 1) lands at index kGridColumns + 2.
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c)
            p.cells[static_cast<std::size_t>(r * kGridColumns + c)] = cells.cell(c, r);
    }
    return p;
}

std::string differences(const FormsPicture &expected, const FormsPicture &actual)
{
    std::string out;
    // Loops over expected's sizes; both pictures have the same fixed array sizes.
    for (std::size_t b = 0; b < expected.boxes.size(); ++b) {
        if (expected.boxes[b] != actual.boxes[b])
            out += "box " + std::to_string(b) + ": expected [" + toHexDigits(expected.boxes[b]) +
                   "] got [" + toHexDigits(actual.boxes[b]) + "]\n";
    }
    for (std::size_t t = 0; t < expected.ticks.size(); ++t) {
        if (expected.ticks[t] != actual.ticks[t])
            out += "tick " + std::to_string(t / 8 + 1) + "_" + std::to_string(t % 8 + 1) + "\n";
    }
    if (expected.protocol != actual.protocol)
        out += "protocol: expected " + std::to_string(expected.protocol) + " got " +
               std::to_string(actual.protocol) + "\n";
    for (std::size_t i = 0; i < expected.cells.size(); ++i) {
        if (expected.cells[i] != actual.cells[i])
            out += "cell " + std::to_string(i % kGridColumns) + "," +
                   std::to_string(i / kGridColumns) + ": expected [" +
                   toHexDigits(expected.cells[i]) + "] got [" + toHexDigits(actual.cells[i]) +
                   "]\n";
    }
    // Empty exactly when no field differs.
    return out;
}

void setEntry(AreaCells &cells, int entry, BytesView partition, BytesView zone, BytesView text)
{
    const AreaPosition at = areaPosition(entry);
    cells.setCell(at.column, at.row, partition);
    cells.setCell(at.column + 1, at.row, zone);
    cells.setCell(at.column + 2, at.row, text);
}

}  // namespace cid::test
