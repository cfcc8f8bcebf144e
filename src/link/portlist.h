#pragma once

#include <string>
#include <vector>

#include "base/seams.h"

namespace cid {

// The serial devices this machine has, as /dev paths, in a stable (natural) order: every
// /sys/class/tty entry with a device behind it (USB and ACM adapters, real UARTs), skipping the
// legacy 8250 placeholders that have no UART behind them. `extra` (colon-separated paths) is
// put in front; that is how tests and the demo hand in a pty. Trecognitionserial passes
// CIDCONF_PORTS here unless told otherwise.
std::vector<std::string> systemSerialPorts(const std::string &sysClassTty = "/sys/class/tty",
                                           const char *extra = nullptr);

// The port list: fills the port combo box once, at start-up.
class Trecognitionserial {
public:
    // Reads CIDCONF_PORTS and /sys/class/tty unless told otherwise.
    explicit Trecognitionserial(std::string sysClassTty = "/sys/class/tty");
    void setExtraPorts(std::string colonSeparated)
    {
        m_extra = std::move(colonSeparated);
        m_extraSet = true;
    }

    void listports(PortListView &combo) const;

private:
    std::string m_sysClassTty;
    std::string m_extra;
    bool m_extraSet = false;
};

}  // namespace cid
