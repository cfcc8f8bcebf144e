/*
 * Finds the serial ports a command may use and picks one. Listing and adapter lookup use the
 * host's hooks when they are set, and otherwise scan the system with CIDCONF_PORTS from the
 * environment. choosePort tries the names given by the user first, each through portArgument, and
 * otherwise takes a sole adapter; it fills `error` when there is none or several. deviceOf and
 * samePortNamedTwice compare names by the device they reach, not by their text.
 */
#include "cli/ports.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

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
    // The description field is written, even when empty, whenever a by-id name follows, so that
    // the by-id name always stays the third field: an empty description with by-id "x" gives
    // "path\t\tx".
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
    // lstat, not stat, so a link in the current folder counts even when it leads nowhere. The "./"
    // prefix puts a '/' in the result, so passing it through again leaves it unchanged.
    if (::lstat(name.c_str(), &st) == 0)
        return "./" + name;
    return "/dev/" + name;
}

std::vector<SerialPort> adapterPortsOf(const Host &host)
{
    if (host.listAdapters)
        return host.listAdapters();
    return adapterPorts({}, std::getenv("CIDCONF_PORTS"));
}

namespace {

std::string pathsOf(const std::vector<SerialPort> &ports)
{
    std::string list;
    for (const SerialPort &p : ports)
        list += (list.empty() ? "" : ", ") + p.path;
    return list;
}

}  // namespace

std::optional<std::string> choosePort(const Options &options, const Host &host, std::string &error)
{
    if (options.port)
        return portArgument(*options.port);
    if (host.portFromEnvironment && !host.portFromEnvironment->empty())
        return portArgument(*host.portFromEnvironment);
    if (options.portFromFile)
        return portArgument(*options.portFromFile);
    const std::vector<SerialPort> adapters = adapterPortsOf(host);
    if (adapters.size() == 1)
        return adapters.front().path;
    if (adapters.empty()) {
        const std::vector<SerialPort> others = listedPorts(host);
        error = "no USB or ACM adapter found";
        if (!others.empty())
            error += " (built-in ports, used only when named: " + pathsOf(others) + ")";
        error += "; name a port with -p PORT or CIDCTL_PORT";
    } else {
        error = "several serial ports (" + pathsOf(adapters) +
                "); choose one with -p PORT or CIDCTL_PORT";
    }
    return std::nullopt;
}

std::string deviceOf(const std::string &port)
{
    struct stat st {};
    if (::stat(port.c_str(), &st) == 0) {
        // stat follows links, so two names for one character device give the same text from its
        // device number; any other file is told apart by its device and inode.
        if (S_ISCHR(st.st_mode))
            return "char " + std::to_string(st.st_rdev);
        return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    std::error_code failed;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(port, failed);
    return "path " + (failed ? port : resolved.string());
}

std::string samePortNamedTwice(const std::vector<std::string> &ports)
{
    for (std::size_t i = 0; i < ports.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            // Each name is checked against every earlier one, so the pair reported is the first
            // one found by the later name's position.
            if (deviceOf(ports[k]) == deviceOf(ports[i]))
                return ports[k] + " and " + ports[i] +
                       " are the same port; name each unit's port once";
        }
    }
    return {};
}

}  // namespace cid::cli
