#pragma once

// Trouble on the line the driver counts for us: receive errors (overrun, parity, framing, break)
// and changes of the modem lines (CTS, DSR, DCD, RI). Real UARTs and most USB adapters count
// them; a pseudo-terminal does not. The serial component hands over what changed since it last
// looked; the link host keeps the totals of the open port.

#include <cstdint>
#include <string>

namespace cid {

struct LineCounts {
    std::uint32_t overrun = 0;  // bytes lost in the UART or the driver's buffer
    std::uint32_t parity = 0;
    std::uint32_t framing = 0;
    std::uint32_t breaks = 0;
    std::uint32_t cts = 0;  // modem line changes
    std::uint32_t dsr = 0;
    std::uint32_t dcd = 0;
    std::uint32_t ri = 0;

    bool errors() const { return overrun || parity || framing || breaks; }
    bool modemChanges() const { return cts || dsr || dcd || ri; }
    bool any() const { return errors() || modemChanges(); }
    LineCounts &operator+=(const LineCounts &other);
    bool operator==(const LineCounts &) const = default;
};

// What was counted, in the user's language: "3 framing errors, 1 overrun"; empty when nothing.
std::string describeLineCounts(const LineCounts &counts);

// The same with what the errors usually mean: "3 framing errors: wrong speed or a noisy cable?".
// Modem line changes alone get no guess. cidctl prints it; the window's status bar shows it.
std::string describeLineTrouble(const LineCounts &counts);

}  // namespace cid
