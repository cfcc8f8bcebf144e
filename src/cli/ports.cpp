#include "cli/ports.h"

#include <sys/stat.h>

#include <cstdlib>

namespace cid::cli {

std::vector<SerialPort> listedPorts(const Host &host)
{
    if (host.listPorts)
        return host.listPorts();
    return systemSerialPorts({}, std::getenv("CIDCONF_PORTS"));
}

std::string portLine(const SerialPort &port)
{
    std::string line = port.path;
    if (!port.description.empty() || !port.byId.empty())
        line += '\t' + port.description;
    if (!port.byId.empty())
        line += '\t' + port.byId;
    return line;
}

std::string portArgument(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return name;
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0)
        return "./" + name;
    return "/dev/" + name;
}

std::optional<std::string> choosePort(const Options &options, const Host &host, std::string &error)
{
    if (options.port)
        return portArgument(*options.port);
    if (host.portFromEnvironment && !host.portFromEnvironment->empty())
        return portArgument(*host.portFromEnvironment);
    const std::vector<SerialPort> ports = listedPorts(host);
    if (ports.size() == 1)
        return ports.front().path;
    if (ports.empty()) {
        error = "no serial port found; name one with -p PORT or CIDCTL_PORT";
    } else {
        std::string list;
        for (const SerialPort &p : ports)
            list += (list.empty() ? "" : ", ") + p.path;
        error = "several serial ports (" + list + "); choose one with -p PORT or CIDCTL_PORT";
    }
    return std::nullopt;
}

}  // namespace cid::cli
