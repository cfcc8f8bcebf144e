#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/portlist.h"
#include "support/recorders.h"
#include "support/scratch.h"

namespace cid {
namespace {

namespace fs = std::filesystem;

// A made-up /sys/class/tty with the kinds of entries a PC has.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root / "devices/platform/serial8250");
        fs::create_directories(root / "devices/pnp0/00:05");
        fs::create_directories(root / "devices/usb1/1-1");
        fs::create_directories(root / "devices/usb1/1-2");
        addTty("tty0", "");  // virtual console: no device
        addTty("console", "");
        addTty("ttyS0", "devices/pnp0/00:05", "4");            // a real UART
        addTty("ttyS1", "devices/platform/serial8250", "0");   // placeholder
        addTty("ttyS10", "devices/platform/serial8250", "4");  // a UART on the legacy stub
        addTty("ttyS2", "devices/platform/serial8250", "4");
        addTty("ttyUSB0", "devices/usb1/1-1");
        addTty("ttyACM0", "devices/usb1/1-2");
    }
    void addTty(const std::string &name, const std::string &device, const std::string &type = "")
    {
        const fs::path dir = root / "class/tty" / name;
        fs::create_directories(dir);
        if (!device.empty())
            fs::create_directory_symlink(root / device, dir / "device");
        if (!type.empty())
            std::ofstream(dir / "type") << type << "\n";
    }
    std::string classTty() const { return (root / "class/tty").string(); }

    test::ScratchFolder m_scratch{"cid_sysfs_"};
    const fs::path &root = m_scratch.path();
};

TEST_F(FakeSysfs, ListsRealSerialDevicesInNaturalOrderWithExtraPortsFirst)
{
    EXPECT_EQ(systemSerialPorts(classTty(), "/dev/pts/7::/tmp/sim"),
              (std::vector<std::string>{"/dev/pts/7", "/tmp/sim", "/dev/ttyACM0", "/dev/ttyS0",
                                        "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}));
}

TEST_F(FakeSysfs, ListportsFillsTheComboBoxAndSelectsTheFirst)
{
    Trecognitionserial list(classTty());
    list.setExtraPorts("/dev/pts/3");
    test::RecordingPortList combo;
    list.listports(combo);
    ASSERT_EQ(combo.items.size(), 6u);
    EXPECT_EQ(combo.items.front(), "/dev/pts/3");
    EXPECT_EQ(combo.selected, 0);
    EXPECT_EQ(combo.text, "/dev/pts/3");
}

TEST(PortList, NoPortsLeavesTheComboBoxEmptyAndUnselected)
{
    Trecognitionserial list("/nonexistent/sys/class/tty");
    list.setExtraPorts("");
    test::RecordingPortList combo;
    list.listports(combo);
    EXPECT_TRUE(combo.items.empty());
    EXPECT_EQ(combo.text, "");
    EXPECT_EQ(combo.selected, -1);
}

}  // namespace
}  // namespace cid
