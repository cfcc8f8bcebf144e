#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "link/portlist.h"
#include "support/recorders.h"
#include "support/scratch.h"

namespace cid {
namespace {

namespace fs = std::filesystem;

// A made-up /sys/class/tty, /dev and /dev/serial/by-id with the kinds of entries a PC has.
class FakeSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root / "dev");
        fs::create_directories(root / "sys/devices/platform/serial8250");
        fs::create_directories(root / "sys/devices/pnp0/00:05");
        addTty("tty0", "");  // virtual console: no device
        addTty("console", "");
        addTty("ttyS0", "devices/pnp0/00:05", "4");            // a real UART
        addTty("ttyS1", "devices/platform/serial8250", "0");   // placeholder
        addTty("ttyS10", "devices/platform/serial8250", "4");  // a UART on the legacy stub
        addTty("ttyS2", "devices/platform/serial8250", "4");
    }

    // A USB device with the given attribute files (an empty value: no such file).
    fs::path addUsbDevice(const std::string &bus, const std::string &vendor,
                          const std::string &product, const std::string &manufacturer,
                          const std::string &productName, const std::string &serial)
    {
        const fs::path dir = root / "sys/devices/pci0000:00/usb1" / bus;
        fs::create_directories(dir);
        const auto write = [&](const char *file, const std::string &value) {
            if (!value.empty())
                std::ofstream(dir / file) << value << "\n";
        };
        write("idVendor", vendor);
        write("idProduct", product);
        write("manufacturer", manufacturer);
        write("product", productName);
        write("serial", serial);
        return dir;
    }
    // A usb-serial port (the tty's device is a port below the interface).
    void addUsbSerial(const std::string &name, const fs::path &usb)
    {
        const fs::path port = usb / (usb.filename().string() + ":1.0") / name;
        fs::create_directories(port);
        addTty(name, fs::relative(port, root / "sys").string());
        addNode(name);
    }
    // An ACM modem (the tty's device is the interface itself).
    void addAcm(const std::string &name, const fs::path &usb)
    {
        const fs::path interface = usb / (usb.filename().string() + ":1.0");
        fs::create_directories(interface);
        addTty(name, fs::relative(interface, root / "sys").string());
        addNode(name);
    }
    void addTty(const std::string &name, const std::string &device, const std::string &type = "")
    {
        const fs::path dir = root / "sys/class/tty" / name;
        fs::create_directories(dir);
        if (!device.empty())
            fs::create_directory_symlink(root / "sys" / device, dir / "device");
        if (!type.empty())
            std::ofstream(dir / "type") << type << "\n";
    }
    void addNode(const std::string &name) { std::ofstream(root / "dev" / name).flush(); }
    void addById(const std::string &link, const std::string &name)
    {
        fs::create_directories(root / "dev/serial/by-id");
        fs::create_symlink("../../" + name, root / "dev/serial/by-id" / link);
    }
    // Unplugging: the tty, its node and its by-id names go.
    void remove(const std::string &name)
    {
        fs::remove_all(root / "sys/class/tty" / name);
        fs::remove(root / "dev" / name);
        std::error_code ec;
        for (const auto &link : fs::directory_iterator(root / "dev/serial/by-id", ec))
            if (fs::read_symlink(link.path()).filename() == name)
                fs::remove(link.path());
    }
    PortRoots roots() const
    {
        return {(root / "sys/class/tty").string(), (root / "dev").string(),
                (root / "dev/serial/by-id").string()};
    }
    std::string dev(const std::string &name) const { return (root / "dev" / name).string(); }
    std::string byId(const std::string &link) const
    {
        return (root / "dev/serial/by-id" / link).string();
    }
    std::vector<std::string> paths(const std::vector<SerialPort> &ports) const
    {
        std::vector<std::string> out;
        for (const SerialPort &p : ports)
            out.push_back(p.path);
        return out;
    }

    test::ScratchFolder m_scratch{"cid_sysfs_"};
    const fs::path &root = m_scratch.path();
};

TEST_F(FakeSystem, ListsHandedInPortsThenAdaptersDescribedThenRealUarts)
{
    for (const char *uart : {"ttyS0", "ttyS1", "ttyS2", "ttyS10"})
        addNode(uart);
    addUsbSerial("ttyUSB0",
                 addUsbDevice("1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"));
    addAcm("ttyACM0",
           addUsbDevice("1-2", "2341", "0043", "Arduino (www.arduino.cc)", "", "7543931"));
    addUsbSerial("ttyUSB1", addUsbDevice("1-3", "1a86", "7523", "", "", ""));
    // Device strings are the device's own: control bytes become blanks, ends are trimmed.
    addUsbSerial("ttyUSB10",
                 addUsbDevice("1-4", "067b", "2303", "", " Dual\x01RS232\x7F ", "\tX1 "));
    addById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    addById("usb-Arduino__www.arduino.cc__0043_7543931-if00", "ttyACM0");
    addTty("ttyS3", "devices/pnp0/00:05", "4");  // in sysfs, but no node in /dev
    addNode("ttyUSB2");                          // a node with nothing in sysfs

    const struct {
        std::string path, description, byId, label;
    } expected[] = {
        {"/dev/pts/7", "", "", "/dev/pts/7"},
        {"/tmp/sim", "", "", "/tmp/sim"},
        {dev("ttyACM0"), "Arduino (www.arduino.cc) (7543931)",
         byId("usb-Arduino__www.arduino.cc__0043_7543931-if00"),
         "ttyACM0 \xE2\x80\x94 Arduino (www.arduino.cc) (7543931)"},
        {dev("ttyUSB0"), "FT232R USB UART (A50285BI)",
         byId("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
         "ttyUSB0 \xE2\x80\x94 FT232R USB UART (A50285BI)"},
        {dev("ttyUSB1"), "USB 1a86:7523", "", "ttyUSB1 \xE2\x80\x94 USB 1a86:7523"},
        {dev("ttyUSB10"), "Dual RS232 (X1)", "", "ttyUSB10 \xE2\x80\x94 Dual RS232 (X1)"},
        {dev("ttyS0"), "", "", dev("ttyS0")},
        {dev("ttyS2"), "", "", dev("ttyS2")},
        {dev("ttyS10"), "", "", dev("ttyS10")},
    };
    const std::vector<SerialPort> ports = systemSerialPorts(roots(), "/dev/pts/7::/tmp/sim");
    ASSERT_EQ(ports.size(), std::size(expected)) << ::testing::PrintToString(paths(ports));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(ports[i].path, expected[i].path);
        EXPECT_EQ(ports[i].description, expected[i].description);
        EXPECT_EQ(ports[i].byId, expected[i].byId);
        EXPECT_EQ(ports[i].label(), expected[i].label);
    }
}

// A path with a control character would break cidctl's one-port-a-line list: it is left out,
// said on stderr with the variable's name, and the other paths still count, in both lists.
TEST_F(FakeSystem, AHandedInPathWithAControlCharacterIsLeftOutAndSaidSo)
{
    addUsbSerial("ttyUSB0", addUsbDevice("1-1", "0403", "6001", "FTDI", "FT232R", ""));
    const struct {
        const char *extra;
        std::vector<std::string> expected;
        std::vector<std::string> said;
    } cases[] = {
        {"/tmp/a\nb:/dev/pts/7", {"/dev/pts/7", dev("ttyUSB0")},
         {"CIDCONF_PORTS: '/tmp/a\\x0Ab' is left out"}},
        {"/dev/pts/7:\r:/dev/pts/9\t:/dev/pts/8",
         {"/dev/pts/7", "/dev/pts/8", dev("ttyUSB0")},
         {"CIDCONF_PORTS: '\\x0D' is left out", "CIDCONF_PORTS: '/dev/pts/9\\x09' is left out"}},
        {"/dev/pts/7\x7F", {dev("ttyUSB0")}, {"'/dev/pts/7\\x7F' is left out"}},
    };
    using Lister = std::vector<SerialPort> (*)(const PortRoots &, const char *);
    for (const Lister list : {Lister(&systemSerialPorts), Lister(&adapterPorts)}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::PrintToString(std::string(c.extra)));
            ::testing::internal::CaptureStderr();
            const std::vector<SerialPort> ports = list(roots(), c.extra);
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(paths(ports), c.expected);
            for (const std::string &part : c.said)
                EXPECT_NE(said.find(part), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'),
                      static_cast<std::ptrdiff_t>(c.said.size()))
                << said;
        }
    }
}

TEST_F(FakeSystem, AdapterPortsAreTheHandedInOnesAndTheUsbAndAcmAdaptersNotTheUarts)
{
    for (const char *uart : {"ttyS0", "ttyS2", "ttyS10"})
        addNode(uart);
    addUsbSerial("ttyUSB1", addUsbDevice("1-3", "1a86", "7523", "", "", ""));
    addAcm("ttyACM0", addUsbDevice("1-2", "2341", "0043", "Arduino", "", ""));
    addUsbSerial("ttyUSB0", addUsbDevice("1-1", "0403", "6001", "FTDI", "FT232R", ""));

    const struct {
        const char *extra;
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, {dev("ttyACM0"), dev("ttyUSB0"), dev("ttyUSB1")}},
        {"/dev/pts/7:/dev/pts/9",
         {"/dev/pts/7", "/dev/pts/9", dev("ttyACM0"), dev("ttyUSB0"), dev("ttyUSB1")}},
        // A UART handed in by name is taken: whoever named it meant it.
        {"/dev/ttyS4", {"/dev/ttyS4", dev("ttyACM0"), dev("ttyUSB0"), dev("ttyUSB1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra ? c.extra : "(none)");
        const std::vector<SerialPort> ports = adapterPorts(roots(), c.extra);
        EXPECT_EQ(paths(ports), c.expected);
        // Adapters come described, as in the full list.
        if (ports.size() >= 3) {
            EXPECT_EQ(ports[ports.size() - 2].description, "FT232R");
        }
    }
}

TEST_F(FakeSystem, ListportsFillsTheComboBoxAndSelectsTheFirst)
{
    addNode("ttyS0");
    Trecognitionserial list(roots());
    list.setExtraPorts("/dev/pts/3");
    test::RecordingPortList combo;
    list.listports(combo);
    EXPECT_EQ(combo.items, (std::vector<std::string>{"/dev/pts/3", dev("ttyS0")}));
    EXPECT_EQ(combo.selected, 0);
    EXPECT_EQ(combo.text, "/dev/pts/3");
    EXPECT_FALSE(combo.picked);
}

TEST(PortList, NoPortsLeavesTheComboBoxEmptyAndUnselected)
{
    Trecognitionserial list(PortRoots{"/nonexistent/sys/class/tty", "/nonexistent/dev",
                                      "/nonexistent/dev/serial/by-id"});
    list.setExtraPorts("");
    test::RecordingPortList combo;
    list.listports(combo);
    EXPECT_TRUE(combo.items.empty());
    EXPECT_EQ(combo.text, "");
    EXPECT_EQ(combo.selected, -1);
}

// The box after each change of devices, from a start with one real UART and one adapter.
TEST_F(FakeSystem, RelistKeepsWhatTheBoxShows)
{
    addNode("ttyS0");
    const fs::path ftdi = addUsbDevice("1-1", "0403", "6001", "", "FT232R USB UART", "A1");
    const fs::path ch340 = addUsbDevice("1-3", "1a86", "7523", "", "", "");
    const fs::path acm = addUsbDevice("1-2", "2341", "0043", "", "Uno", "");

    Trecognitionserial list(roots());
    list.setExtraPorts("");
    test::RecordingPortList combo;
    list.listports(combo);
    ASSERT_EQ(combo.items, (std::vector<std::string>{dev("ttyS0")}));
    ASSERT_EQ(combo.text, dev("ttyS0"));

    // The list chose the UART by itself: an adapter plugged in later is listed first and
    // taken instead, as it would have been at start-up.
    addUsbSerial("ttyUSB0", ftdi);
    list.relist(combo, "");
    EXPECT_EQ(combo.items, (std::vector<std::string>{dev("ttyUSB0"), dev("ttyS0")}));
    EXPECT_EQ(combo.text, dev("ttyUSB0"));

    // Nothing changed: the box is left alone.
    const int shows = combo.shows;
    list.relist(combo, "");
    EXPECT_EQ(combo.shows, shows);

    // The user's pick stays while it is listed, wherever it moves to.
    combo.pick(1);
    addAcm("ttyACM0", acm);
    list.relist(combo, "");
    EXPECT_EQ(combo.items,
              (std::vector<std::string>{dev("ttyACM0"), dev("ttyUSB0"), dev("ttyS0")}));
    EXPECT_EQ(combo.text, dev("ttyS0"));
    EXPECT_TRUE(combo.picked);

    // A port that goes while closed leaves the list; the pick stays.
    remove("ttyACM0");
    list.relist(combo, "");
    EXPECT_EQ(combo.items, (std::vector<std::string>{dev("ttyUSB0"), dev("ttyS0")}));
    EXPECT_EQ(combo.text, dev("ttyS0"));

    // The open adapter is pulled out and comes back under a new name while the port is still
    // open: its entry stays, selected, beside the new one until the port is closed.
    combo.pick(0);
    remove("ttyUSB0");
    addUsbSerial("ttyUSB1", ch340);
    list.relist(combo, dev("ttyUSB0"));
    EXPECT_EQ(combo.items,
              (std::vector<std::string>{dev("ttyUSB0"), dev("ttyUSB1"), dev("ttyS0")}));
    EXPECT_EQ(combo.text, dev("ttyUSB0"));
    EXPECT_EQ(list.ports().at(0).description, "FT232R USB UART (A1)");

    // Closed: the gone entry leaves and the list selects its first port, the new name.
    list.relist(combo, "");
    EXPECT_EQ(combo.items, (std::vector<std::string>{dev("ttyUSB1"), dev("ttyS0")}));
    EXPECT_EQ(combo.text, dev("ttyUSB1"));
    EXPECT_FALSE(combo.picked);

    // A text the user typed stays as it is.
    combo.type("/dev/ttyXR0");
    remove("ttyUSB1");
    list.relist(combo, "");
    EXPECT_EQ(combo.items, (std::vector<std::string>{dev("ttyS0")}));
    EXPECT_EQ(combo.text, "/dev/ttyXR0");

    // Everything gone from an emptied box: empty and unselected.
    combo.type("");
    remove("ttyS0");
    list.relist(combo, "");
    EXPECT_TRUE(combo.items.empty());
    EXPECT_EQ(combo.selected, -1);
    EXPECT_EQ(combo.text, "");
}

// The adapter under an open port is pulled out: once the hang-up has closed the port, its entry
// stays, marked gone and shown, instead of the box jumping to another port. It is back to an
// ordinary entry when the port comes back; it gives way to the same adapter under another name,
// and to another port the user shows.
TEST_F(FakeSystem, APortWhoseLineWentStaysShownMarkedGone)
{
    addNode("ttyS0");
    const fs::path ftdi = addUsbDevice("1-1", "0403", "6001", "", "FT232R USB UART", "A1");
    const fs::path ch340 = addUsbDevice("1-3", "1a86", "7523", "", "", "");
    const auto flags = [](const std::vector<SerialPort> &ports) {
        std::vector<bool> gone;
        for (const SerialPort &p : ports)
            gone.push_back(p.gone);
        return gone;
    };
    struct Case {
        const char *name;
        std::function<void(test::RecordingPortList &)> user;  // what the user does meanwhile
        std::function<void()> plugged;                        // what comes back, if anything
        std::vector<std::string> listed;
        std::string shown;
        std::vector<bool> gone;
    };
    const std::vector<Case> cases = {
        {"nothing comes back",
         [](test::RecordingPortList &) {},
         [] {},
         {dev("ttyUSB0"), dev("ttyS0")},
         dev("ttyUSB0"),
         {true, false}},
        {"it comes back under its name",
         [](test::RecordingPortList &) {},
         [&] { addUsbSerial("ttyUSB0", ftdi); },
         {dev("ttyUSB0"), dev("ttyS0")},
         dev("ttyUSB0"),
         {false, false}},
        {"the same adapter comes back under another name",
         [](test::RecordingPortList &) {},
         [&] { addUsbSerial("ttyUSB1", ftdi); },
         {dev("ttyUSB1"), dev("ttyS0")},
         dev("ttyUSB1"),
         {false, false}},
        {"another adapter comes",
         [](test::RecordingPortList &) {},
         [&] { addUsbSerial("ttyUSB1", ch340); },
         {dev("ttyUSB0"), dev("ttyUSB1"), dev("ttyS0")},
         dev("ttyUSB0"),
         {true, false, false}},
        {"the user picks another port",
         [](test::RecordingPortList &c) { c.pick(1); },
         [] {},
         {dev("ttyS0")},
         dev("ttyS0"),
         {false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addUsbSerial("ttyUSB0", ftdi);
        Trecognitionserial list(roots());
        list.setExtraPorts("");
        test::RecordingPortList combo;
        list.listports(combo);
        ASSERT_EQ(combo.text, dev("ttyUSB0"));

        // Open, hung up and closed; the node goes only after that.
        list.relist(combo, dev("ttyUSB0"));
        list.linegone(dev("ttyUSB0"));
        list.relist(combo, "");
        ASSERT_EQ(combo.text, dev("ttyUSB0"));
        ASSERT_EQ(flags(list.ports()), (std::vector<bool>{false, false}));
        remove("ttyUSB0");
        list.relist(combo, "");
        ASSERT_EQ(combo.items, (std::vector<std::string>{dev("ttyUSB0"), dev("ttyS0")}));
        ASSERT_EQ(combo.text, dev("ttyUSB0"));
        ASSERT_EQ(flags(list.ports()), (std::vector<bool>{true, false}));
        // Other device events keep it as it is.
        list.relist(combo, "");
        ASSERT_EQ(combo.text, dev("ttyUSB0"));

        c.user(combo);
        c.plugged();
        list.relist(combo, "");
        EXPECT_EQ(combo.items, c.listed);
        EXPECT_EQ(combo.text, c.shown);
        EXPECT_EQ(flags(list.ports()), c.gone);
        remove("ttyUSB0");
        remove("ttyUSB1");
    }
}

// Waits for the watcher's descriptor to become readable, as an event loop would.
bool readable(const PortWatcher &watcher, int timeoutMs = 5000)
{
    pollfd p{watcher.fd(), POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

TEST_F(FakeSystem, WatcherSeesSerialNodesAndByIdNamesComeAndGo)
{
    PortWatcher watcher(roots());
    ASSERT_TRUE(watcher.start()) << watcher.error();
    ASSERT_GE(watcher.fd(), 0);
    EXPECT_FALSE(watcher.takeChanges()) << "nothing has happened yet";

    const struct {
        const char *what;
        std::function<void()> change;
        bool concernsPorts;
    } steps[] = {
        {"a tty node appears", [&] { addNode("ttyUSB0"); }, true},
        {"another device node appears", [&] { addNode("video0"); }, false},
        {"the serial folder appears", [&] { fs::create_directory(root / "dev/serial"); }, true},
        {"the by-id folder appears", [&] { fs::create_directory(root / "dev/serial/by-id"); },
         true},
        {"a by-id name appears", [&] { addById("usb-FTDI_A1-if00-port0", "ttyUSB0"); }, true},
        {"the by-id name goes", [&] { fs::remove(byId("usb-FTDI_A1-if00-port0")); }, true},
        {"the serial folders go", [&] { fs::remove_all(root / "dev/serial"); }, true},
        {"the tty node goes", [&] { fs::remove(root / "dev/ttyUSB0"); }, true},
        {"the serial folders come back with a name at once",
         [&] { addById("usb-CH340-if00-port0", "ttyUSB1"); }, true},
        {"a by-id name in the folder that came back", [&] { addById("usb-X-if00", "ttyACM0"); },
         true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(readable(watcher));
        EXPECT_EQ(watcher.takeChanges(), step.concernsPorts);
    }
}

TEST(PortWatcher, AFolderThatCannotBeWatchedIsSaid)
{
    PortWatcher watcher(PortRoots{"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/by-id"});
    EXPECT_FALSE(watcher.start());
    EXPECT_NE(watcher.error().find("/nonexistent/dev"), std::string::npos) << watcher.error();
    EXPECT_EQ(watcher.fd(), -1);
    EXPECT_FALSE(watcher.takeChanges());
}

}  // namespace
}  // namespace cid
