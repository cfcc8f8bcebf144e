#include "link/portlist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// A sysfs attribute's text, made fit to show: its first line, control bytes as blanks, no
// blanks at either end. Empty when there is none.
std::string attribute(const fs::path &file)
{
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text))
        return {};
    for (char &c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = ' ';
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isAdapter(const std::string &name)
{
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

// An adapter's tty sits a few levels below its USB device (the interface, for usb-serial also
// a port of its own); the USB device is the first folder up with a vendor id.
std::string usbDescription(const fs::path &entry)
{
    std::error_code ec;
    fs::path dir = fs::canonical(entry / "device", ec);
    if (ec)
        return {};
    for (int up = 0; up < 6 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", ec))
            continue;
        std::string text = attribute(dir / "product");
        if (text.empty())
            text = attribute(dir / "manufacturer");
        if (text.empty()) {
            const std::string vendor = attribute(dir / "idVendor");
            const std::string product = attribute(dir / "idProduct");
            text = "USB " + vendor + (product.empty() ? "" : ":" + product);
        }
        const std::string serial = attribute(dir / "serial");
        if (!serial.empty())
            text += " (" + serial + ")";
        return text;
    }
    return {};
}

// Each device's stable name under by-id, by the device's file name; the first by name when
// a device has several.
std::vector<std::pair<std::string, std::string>> stableNames(const PortRoots &roots)
{
    std::vector<std::pair<std::string, std::string>> names;
    std::error_code ec;
    const fs::path dev = fs::canonical(roots.dev, ec);
    if (ec)
        return names;
    for (const auto &link : fs::directory_iterator(roots.byId, ec)) {
        std::error_code bad;
        const fs::path target = fs::canonical(link.path(), bad);
        if (bad || target.parent_path() != dev)
            continue;
        names.emplace_back(target.filename().string(), link.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

namespace {

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The path with its control characters as \xNN, for a message of one line.
std::string visible(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControl(c))
            out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        else
            out += c;
    }
    return out;
}

// The colon-separated paths handed in, as they are. A path that holds a control character (a
// line break would split the one-port-a-line list cidctl prints) is left out, and said so on
// stderr; the others still count.
std::vector<SerialPort> extraPorts(const char *extra)
{
    std::vector<SerialPort> ports;
    if (extra) {
        std::string list = extra;
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            const std::string path = list.substr(start, end - start);
            if (std::any_of(path.begin(), path.end(), isControl)) {
                std::fprintf(stderr,
                             "CIDCONF_PORTS: '%s' is left out: a port's path holds no control "
                             "character\n",
                             visible(path).c_str());
            } else if (!path.empty()) {
                ports.push_back({path, {}, {}});
            }
            start = end + 1;
        }
    }
    return ports;
}

}  // namespace

std::vector<SerialPort> adapterPorts(const PortRoots &roots, const char *extra)
{
    std::vector<SerialPort> ports = extraPorts(extra);
    std::vector<SerialPort> system = systemSerialPorts(roots);
    for (SerialPort &port : system) {
        if (isAdapter(fs::path(port.path).filename().string()))
            ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<SerialPort> systemSerialPorts(const PortRoots &roots, const char *extra)
{
    std::vector<SerialPort> ports = extraPorts(extra);

    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(roots.sysClassTty, ec)) {
        std::error_code exists;
        const std::string name = entry.path().filename().string();
        if (!fs::exists(entry.path() / "device", exists) || isPlaceholder(entry.path()) ||
            !fs::exists(fs::path(roots.dev) / name, exists))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        if (isAdapter(a) != isAdapter(b))
            return isAdapter(a);
        return naturalLess(a, b);
    });

    const auto stable = stableNames(roots);
    for (const auto &name : names) {
        SerialPort port{(fs::path(roots.dev) / name).string(), {}, {}};
        if (isAdapter(name))
            port.description = usbDescription(fs::path(roots.sysClassTty) / name);
        const auto found = std::find_if(stable.begin(), stable.end(),
                                        [&](const auto &n) { return n.first == name; });
        if (found != stable.end())
            port.byId = found->second;
        ports.push_back(std::move(port));
    }
    return ports;
}

Trecognitionserial::Trecognitionserial(PortRoots roots) : m_roots(std::move(roots)) {}

std::vector<SerialPort> Trecognitionserial::find() const
{
    const char *extra = m_extraSet ? m_extra.c_str() : std::getenv("CIDCONF_PORTS");
    return systemSerialPorts(m_roots, extra);
}

void Trecognitionserial::listports(PortListView &combo)
{
    m_shown = find();
    combo.showPorts(m_shown, m_shown.empty() ? PortListView::kNoPort : 0, false);
}

void Trecognitionserial::relist(PortListView &combo, const std::string &openPort)
{
    std::vector<SerialPort> ports = find();
    const auto indexOf = [](const std::vector<SerialPort> &list, const std::string &path) {
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const SerialPort &p) { return p.path == path; });
        return at == list.end() ? -1 : static_cast<int>(at - list.begin());
    };
    const int shown = combo.shownPort();
    const std::string shownPath = shown >= 0 && static_cast<std::size_t>(shown) < m_shown.size()
                                      ? m_shown[shown].path
                                      : std::string();

    // The port whose line went stays shown, marked while the system does not list it (the
    // node may go only after the hang-up, or come back): until the same adapter is listed under
    // a new name, a port is open, or the user shows another.
    const bool goneShown = m_gone && shownPath == m_gone->path;
    int sameAdapter = -1;
    if (m_gone && (!goneShown || !openPort.empty())) {
        m_gone.reset();
    } else if (m_gone && indexOf(ports, m_gone->path) < 0) {
        const auto same = std::find_if(ports.begin(), ports.end(), [&](const SerialPort &p) {
            return (!p.byId.empty() && p.byId == m_gone->byId) ||
                   (!p.description.empty() && p.description == m_gone->description);
        });
        if (same != ports.end()) {
            sameAdapter = static_cast<int>(same - ports.begin());
            m_gone.reset();
        } else {
            const auto at =
                std::min(static_cast<std::size_t>(indexOf(m_shown, m_gone->path)), ports.size());
            ports.insert(ports.begin() + static_cast<std::ptrdiff_t>(at), *m_gone);
        }
    }
    // The open port stays where it stood until it is closed.
    if (!openPort.empty() && indexOf(ports, openPort) < 0) {
        const int was = indexOf(m_shown, openPort);
        if (was >= 0) {
            const auto at = std::min(static_cast<std::size_t>(was), ports.size());
            ports.insert(ports.begin() + static_cast<std::ptrdiff_t>(at), m_shown[was]);
        }
    }

    int select = ports.empty() ? PortListView::kNoPort : 0;
    bool picked = false;
    if (shown == PortListView::kTypedText) {
        select = PortListView::kTypedText;
    } else if (!shownPath.empty()) {
        const bool chosen = combo.portPicked() || shownPath == openPort || goneShown;
        const int now = indexOf(ports, shownPath);
        if (chosen && now >= 0) {
            select = now;
            picked = combo.portPicked();
        } else if (sameAdapter >= 0) {
            select = sameAdapter;
            picked = combo.portPicked();
        }
    }

    if (ports == m_shown && select == shown)
        return;
    m_shown = std::move(ports);
    combo.showPorts(m_shown, select, picked);
}

void Trecognitionserial::linegone(const std::string &port)
{
    m_gone.reset();
    const auto at = std::find_if(m_shown.begin(), m_shown.end(),
                                 [&](const SerialPort &p) { return p.path == port; });
    if (at == m_shown.end())
        return;
    m_gone = *at;
    m_gone->gone = true;
}

PortWatcher::PortWatcher(PortRoots roots)
    : m_roots(std::move(roots)), m_byIdParent(fs::path(m_roots.byId).parent_path().string())
{
}

PortWatcher::~PortWatcher()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PortWatcher::start()
{
    if (m_fd >= 0)
        return true;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_error = std::string("cannot watch for serial devices: ") + std::strerror(errno);
        return false;
    }
    constexpr std::uint32_t kNodes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    m_devWatch = ::inotify_add_watch(m_fd, m_roots.dev.c_str(), kNodes | IN_ONLYDIR);
    if (m_devWatch < 0) {
        m_error = "cannot watch " + m_roots.dev + ": " + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    watchById();
    return true;
}

// The by-id folder and its parent exist only while an adapter is plugged in; each is watched
// from the moment it is there (a watch ends by itself when its folder goes).
void PortWatcher::watchById()
{
    constexpr std::uint32_t kNodes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (m_parentWatch < 0 && m_byIdParent != m_roots.dev)
        m_parentWatch = ::inotify_add_watch(m_fd, m_byIdParent.c_str(), kNodes | IN_ONLYDIR);
    if (m_byIdWatch < 0)
        m_byIdWatch = ::inotify_add_watch(m_fd, m_roots.byId.c_str(), kNodes | IN_ONLYDIR);
}

bool PortWatcher::takeChanges()
{
    if (m_fd < 0)
        return false;
    const std::string byIdName = fs::path(m_roots.byId).filename().string();
    const std::string parentName = fs::path(m_byIdParent).filename().string();
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break;  // EAGAIN: all read
        }
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? event->name : "";
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;
            } else if (event->mask & IN_IGNORED) {
                if (event->wd == m_byIdWatch)
                    m_byIdWatch = -1;
                if (event->wd == m_parentWatch)
                    m_parentWatch = -1;
                changed = true;
            } else if (event->wd == m_byIdWatch) {
                changed = true;
            } else if (event->wd == m_devWatch) {
                if (name.rfind("tty", 0) == 0 || name == parentName)
                    changed = true;
            } else if (event->wd == m_parentWatch) {
                if (name == byIdName)
                    changed = true;
            }
        }
    }
    if (changed)
        watchById();
    return changed;
}

}  // namespace cid
