#include "link/portlist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace cid {

namespace fs = std::filesystem;

namespace {

// "ttyS2" before "ttyS10": digit runs compare by value.
bool naturalLess(const std::string &a, const std::string &b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            const auto ta = na.find_first_not_of('0'), tb = nb.find_first_not_of('0');
            const std::string va = ta == std::string::npos ? "" : na.substr(ta);
            const std::string vb = tb == std::string::npos ? "" : nb.substr(tb);
            if (va.size() != vb.size())
                return va.size() < vb.size();
            if (va != vb)
                return va < vb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

// The 8250 driver registers a fixed number of ports whether or not a UART is there; those
// stand on the platform stub, and the serial core reports their type as 0 (unknown).
bool isPlaceholder(const fs::path &entry)
{
    std::error_code ec;
    const fs::path device = fs::canonical(entry / "device", ec);
    if (ec)
        return true;
    if (device.filename() != "serial8250")
        return false;
    std::ifstream type(entry / "type");
    int value = 0;
    return !(type >> value) || value == 0;
}

}  // namespace

std::vector<std::string> systemSerialPorts(const std::string &sysClassTty, const char *extra)
{
    std::vector<std::string> ports;
    if (extra) {
        std::string list = extra;
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                ports.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }

    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(sysClassTty, ec)) {
        std::error_code exists;
        if (!fs::exists(entry.path() / "device", exists) || isPlaceholder(entry.path()))
            continue;
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end(), naturalLess);
    for (const auto &name : names)
        ports.push_back("/dev/" + name);
    return ports;
}

Trecognitionserial::Trecognitionserial(std::string sysClassTty)
    : m_sysClassTty(std::move(sysClassTty))
{
}

void Trecognitionserial::listports(PortListView &combo) const
{
    combo.clearPorts();
    const char *extra = m_extraSet ? m_extra.c_str() : std::getenv("CIDCONF_PORTS");
    const std::vector<std::string> ports = systemSerialPorts(m_sysClassTty, extra);
    for (const auto &port : ports)
        combo.addPort(port);
    if (!ports.empty())
        combo.selectFirstPort();
}

}  // namespace cid
