#pragma once

// The serial port list and what tells it that adapters came or went. Main thread only: the
// watcher hands its descriptor to the host's event loop and does its reading when asked.

#include <optional>
#include <string>
#include <vector>

#include "base/seams.h"

namespace cid {

// Where the system shows its serial devices. Tests point these at a made-up tree.
struct PortRoots {
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
    std::string byId = "/dev/serial/by-id";
};

// The serial devices this machine has: every /sys/class/tty entry with a device behind it and
// a node in /dev, skipping the legacy 8250 placeholders that have no UART behind them. USB
// and ACM adapters come first, described from their USB device (product, else maker, else the
// vendor and product ids, then the serial number) and with their /dev/serial/by-id name; the
// rest (built-in UARTs) after them; each group in natural order (ttyS2 before ttyS10).
// `extra` (colon-separated paths) is put in front as it is; that is how tests and the demo
// hand in a pty. Trecognitionserial passes CIDCONF_PORTS here unless told otherwise.
std::vector<SerialPort> systemSerialPorts(const PortRoots &roots = {}, const char *extra = nullptr);

// The ports a write to every unit at once goes to: the USB and ACM adapters of
// systemSerialPorts(), not the built-in UARTs (a machine's own ttyS ports lead to no unit), with
// `extra` in front as it is: a path handed in that way was named on purpose.
std::vector<SerialPort> adapterPorts(const PortRoots &roots = {}, const char *extra = nullptr);

// The port list: fills the port combo box at start-up and again whenever the devices change.
class Trecognitionserial {
public:
    // Reads CIDCONF_PORTS and the system's folders unless told otherwise.
    explicit Trecognitionserial(PortRoots roots = {});
    void setExtraPorts(std::string colonSeparated)
    {
        m_extra = std::move(colonSeparated);
        m_extraSet = true;
    }

    // Fills the box afresh and selects the first port, if any.
    void listports(PortListView &combo);

    // Lists the ports again after a change, keeping what the box shows where it can:
    //  - a port the user picked stays selected while it is listed; a text the user typed stays;
    //  - the open port (`openPort`, empty when none) keeps its entry until it is closed, so
    //    an adapter pulled out under an open link is still shown as the one in use;
    //  - a port that went away while closed leaves the list; when it was the one shown, or
    //    when the list chose the shown port itself, the first port is selected, as at start.
    //  - the port whose line hung up (linegone) stays shown, marked gone while it is not
    //    listed, until the same adapter is listed under another name (which is shown instead),
    //    a port is open, or the box shows another port.
    // Does nothing to the box when neither the ports nor the selection change.
    void relist(PortListView &combo, const std::string &openPort);

    // The open port's line hung up (the adapter was pulled out, the unit lost power). Its entry
    // is kept, so the box goes on naming the port the user worked with rather than jumping to
    // whatever else is there.
    void linegone(const std::string &port);

    // What the box was last given.
    const std::vector<SerialPort> &ports() const { return m_shown; }

private:
    std::vector<SerialPort> find() const;

    PortRoots m_roots;
    std::string m_extra;
    bool m_extraSet = false;
    std::vector<SerialPort> m_shown;
    std::optional<SerialPort> m_gone;
};

// Tells when serial device nodes appear or go: inotify on the device folder, on the by-id
// folder and on its parent (both come and go with the first and last adapter). The owner
// watches fd() in its event loop and calls takeChanges() when it is readable; the list is
// then read again on the main thread. Not thread-safe: one thread uses it.
class PortWatcher {
public:
    explicit PortWatcher(PortRoots roots = {});
    ~PortWatcher();
    PortWatcher(const PortWatcher &) = delete;
    PortWatcher &operator=(const PortWatcher &) = delete;

    // False (with error() saying why) when the device folder cannot be watched.
    bool start();
    const std::string &error() const { return m_error; }
    // Readable when something changed; -1 before a start that worked.
    int fd() const { return m_fd; }

    // Reads every pending event without blocking; true when one of them concerns a serial
    // device node (a tty* or the serial folder in /dev, anything under by-id).
    bool takeChanges();

private:
    void watchById();

    PortRoots m_roots;
    std::string m_byIdParent;
    int m_fd = -1;
    int m_devWatch = -1;
    int m_parentWatch = -1;
    int m_byIdWatch = -1;
    std::string m_error;
};

}  // namespace cid
