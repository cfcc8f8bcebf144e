#pragma once

// Which serial ports cidctl sees, and which one a command talks to.

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/session.h"
#include "link/portlist.h"

namespace cid::cli {

// The ports the window's combo box would list: CIDCONF_PORTS first, then the machine's.
std::vector<SerialPort> listedPorts(const Host &host);

// "path", or "path<TAB>description<TAB>by-id name" with what is known: the path stays the first
// field for scripts, and a described port reads as it does in the window.
std::string portLine(const SerialPort &port);

// A port as the user named it (-p, CIDCTL_PORT): a name with a '/' is a path as it stands; a
// bare name is the file of that name in the current folder when there is one, as any relative
// file name is, else the device of that name under /dev ("ttyUSB0").
std::string portArgument(const std::string &name);

// The ports --all-ports writes to: the USB and ACM adapters, CIDCONF_PORTS in front.
std::vector<SerialPort> adapterPortsOf(const Host &host);

// The port to use: -p, else CIDCTL_PORT, else the config file's port, else the only USB or ACM
// adapter (adapterPortsOf). A built-in UART is never taken unless named. Nothing when there is
// no adapter or more than one; `error` then says so and names what was found.
std::optional<std::string> choosePort(const Options &options, const Host &host, std::string &error);

// The device a port name leads to, following links: two names for one device give the same
// text. A name that leads nowhere stands for itself.
std::string deviceOf(const std::string &port);

// "A and B are the same port ..." for the first two of `ports` that lead to one device; empty
// when each is a device of its own.
std::string samePortNamedTwice(const std::vector<std::string> &ports);

}  // namespace cid::cli
