// The window's port box following adapters as they are plugged in and pulled out, on a
// made-up /sys/class/tty and /dev that the window watches instead of the machine's.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "link/linkhost.h"
#include "support/pty.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;

constexpr int kGenerousMs = 10000;

class PortBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root / "dev");
        fs::create_directories(root / "sys/devices/pnp0/00:05");
        addTty("ttyS0", root / "sys/devices/pnp0/00:05");
        std::ofstream(root / "sys/class/tty/ttyS0/type") << "4\n";
        std::ofstream(root / "dev/ttyS0").flush();
    }
    void start()
    {
        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = std::string();
        o.show = false;
        o.portRoots = {(root / "sys/class/tty").string(), (root / "dev").string(),
                       (root / "dev/serial/by-id").string()};
        m_app = std::make_unique<Configurator>(o);
    }
    void TearDown() override { m_app.reset(); }

    void addTty(const std::string &name, const fs::path &device)
    {
        fs::create_directories(root / "sys/class/tty" / name);
        fs::create_directory_symlink(device, root / "sys/class/tty" / name / "device");
    }
    // Plugs in a usb-serial adapter as the kernel and udev do: sysfs, the node, the by-id
    // name. The node is a file, or a link to `node` when given.
    void plug(const std::string &name, const std::string &product, const std::string &serial,
              const std::string &node = {})
    {
        const fs::path usb = root / "sys/devices/usb1" / name;
        fs::create_directories(usb / "1-1:1.0" / name);
        std::ofstream(usb / "idVendor") << "0403\n";
        std::ofstream(usb / "idProduct") << "6001\n";
        std::ofstream(usb / "product") << product << "\n";
        std::ofstream(usb / "serial") << serial << "\n";
        addTty(name, usb / "1-1:1.0" / name);
        if (node.empty())
            std::ofstream(root / "dev" / name).flush();
        else
            fs::create_symlink(node, root / "dev" / name);
        fs::create_directories(root / "dev/serial/by-id");
        fs::create_symlink("../../" + name, byId(name));
    }
    void unplug(const std::string &name)
    {
        fs::remove(byId(name));
        fs::remove(root / "dev" / name);
        fs::remove_all(root / "sys/class/tty" / name);
        fs::remove_all(root / "sys/devices/usb1" / name);
    }
    fs::path byId(const std::string &name) const
    {
        return root / "dev/serial/by-id" / ("usb-FTDI-" + name + "-if00-port0");
    }
    std::string dev(const std::string &name) const { return (root / "dev" / name).string(); }

    MainWindow &window() { return m_app->mainWindow(); }
    QComboBox &box() { return *window().portCombo(); }
    // The device paths the box lists, in order.
    std::vector<std::string> listed()
    {
        std::vector<std::string> paths;
        for (int i = 0; i < box().count(); ++i)
            paths.push_back(box().itemData(i).toString().toStdString());
        return paths;
    }
    // Lets the event loop run until the box lists `paths`.
    bool waitForList(const std::vector<std::string> &paths)
    {
        return QTest::qWaitFor([&] { return listed() == paths; }, kGenerousMs);
    }

    test::ScratchFolder m_scratch{"cid_ports_"};
    const fs::path &root = m_scratch.path();
    test::RecordingMessageBox m_box;
    std::unique_ptr<Configurator> m_app;
};

TEST_F(PortBox, FollowsAdaptersAndKeepsTheUsersChoice)
{
    start();
    ASSERT_EQ(listed(), std::vector<std::string>{dev("ttyS0")});
    EXPECT_EQ(box().currentText().toStdString(), dev("ttyS0"));

    // Plugged in after start: listed before the UART, described, and taken, since the UART was
    // the list's own choice.
    QSignalSpy shown(&window(), &MainWindow::portsShown);
    plug("ttyUSB0", "FT232R USB UART", "A50285BI");
    ASSERT_TRUE(waitForList({dev("ttyUSB0"), dev("ttyS0")}));
    EXPECT_GE(shown.count(), 1);
    EXPECT_EQ(box().itemText(0), QString::fromUtf8("ttyUSB0 \u2014 FT232R USB UART (A50285BI)"));
    EXPECT_EQ(box().currentIndex(), 0);
    // The box is narrower than the entry; its list shows the entry whole.
    EXPECT_LT(box().width(), box().fontMetrics().horizontalAdvance(box().itemText(0)));
    EXPECT_GE(box().view()->minimumWidth(),
              box().view()->fontMetrics().horizontalAdvance(box().itemText(0)));
    EXPECT_EQ(window().portName(), dev("ttyUSB0"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return box().toolTip().contains(QString::fromStdString(byId("ttyUSB0").string())); },
        kGenerousMs))
        << box().toolTip().toStdString();

    // The user picks the UART; a second adapter, listed first, does not take its place.
    box().setFocus();
    QTest::keyClick(&box(), Qt::Key_Down);
    ASSERT_EQ(box().currentIndex(), 1);
    plug("ttyACM0", "Uno", "7543931");
    ASSERT_TRUE(waitForList({dev("ttyACM0"), dev("ttyUSB0"), dev("ttyS0")}));
    EXPECT_EQ(box().currentIndex(), 2);
    EXPECT_EQ(window().portName(), dev("ttyS0"));

    // Pulled out while closed: the adapters leave the list; the choice stays.
    unplug("ttyACM0");
    unplug("ttyUSB0");
    ASSERT_TRUE(waitForList({dev("ttyS0")}));
    EXPECT_EQ(window().portName(), dev("ttyS0"));

    // A typed port name stays as typed.
    box().setEditText("/dev/ttyXR7");
    plug("ttyUSB3", "CP2102", "0001");
    ASSERT_TRUE(waitForList({dev("ttyUSB3"), dev("ttyS0")}));
    EXPECT_EQ(box().currentText(), "/dev/ttyXR7");
    EXPECT_EQ(window().portName(), "/dev/ttyXR7");
}

TEST_F(PortBox, DeviceTextsArePlainText)
{
    start();
    plug("ttyUSB0", "<b>UART</b> & <i>co</i>", "<br>");
    ASSERT_TRUE(waitForList({dev("ttyUSB0"), dev("ttyS0")}));
    EXPECT_EQ(box().itemText(0),
              QString::fromUtf8("ttyUSB0 \u2014 <b>UART</b> & <i>co</i> (<br>)"));
    const QString tip = box().itemData(0, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("&lt;b&gt;UART&lt;/b&gt; &amp; &lt;i&gt;co&lt;/i&gt; (&lt;br&gt;)"))
        << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>")) << tip.toStdString();
}

// An adapter pulled out under an open port and plugged back in comes back under a new name;
// the old entry stays until the hang-up has closed the port, then the new one is offered.
TEST_F(PortBox, AnAdapterRepluggedWhileOpenIsOfferedUnderItsNewName)
{
    test::PtyPair first(false);
    ASSERT_TRUE(first.ok());
    plug("ttyUSB0", "FT232R USB UART", "A50285BI", first.slavePath());
    start();
    ASSERT_EQ(listed(), (std::vector<std::string>{dev("ttyUSB0"), dev("ttyS0")}));

    Tcomtest &com = m_app->link().comtest();
    com.togglecom(window().portName());
    ASSERT_TRUE(com.iscomopen()) << (com.lastOpen() ? std::string()
                                                    : com.lastOpen().error().message);

    unplug("ttyUSB0");
    test::PtyPair second(false);
    ASSERT_TRUE(second.ok());
    plug("ttyUSB1", "FT232R USB UART", "A50285BI", second.slavePath());
    ASSERT_TRUE(waitForList({dev("ttyUSB0"), dev("ttyUSB1"), dev("ttyS0")}));
    EXPECT_EQ(window().portName(), dev("ttyUSB0")) << "the open port stays the one shown";

    first.closeMaster();  // the line hangs up
    ASSERT_TRUE(waitForList({dev("ttyUSB1"), dev("ttyS0")}));
    EXPECT_FALSE(com.iscomopen());
    EXPECT_EQ(withoutMnemonic(window().openButton()->text()), "Open Com");
    EXPECT_EQ(window().portName(), dev("ttyUSB1"));

    QTest::mouseClick(window().openButton(), Qt::LeftButton);
    EXPECT_TRUE(com.iscomopen()) << (com.lastOpen() ? std::string()
                                                    : com.lastOpen().error().message);
    QTest::mouseClick(window().openButton(), Qt::LeftButton);
    EXPECT_FALSE(com.iscomopen());
}

}  // namespace
}  // namespace cid::ui
