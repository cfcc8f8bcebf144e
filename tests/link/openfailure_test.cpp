// Who holds a port, as /proc tells: a fake /proc tree in a scratch folder stands for the
// machine's processes.

#include "link/openfailure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace cid {
namespace {

namespace fs = std::filesystem;

// A process of the fake /proc: its pid, its command name (none: no comm file) and where its
// descriptors point.
struct FakeProcess {
    std::string pid;
    std::string comm;
    std::vector<std::string> descriptors;
    bool listable = true;  // another user's process: its fd folder cannot be read
};

void makeProcess(const fs::path &root, const FakeProcess &p)
{
    const fs::path folder = root / p.pid;
    fs::create_directories(folder);
    if (!p.comm.empty())
        std::ofstream(folder / "comm") << p.comm << '\n';
    if (!p.listable)
        return;  // no fd folder at all: as unreadable as a stranger's
    fs::create_directories(folder / "fd");
    int n = 0;
    for (const std::string &target : p.descriptors)
        fs::create_symlink(target, folder / "fd" / std::to_string(n++));
}

std::vector<std::string> shown(const std::vector<PortUser> &users)
{
    std::vector<std::string> out;
    for (const PortUser &u : users)
        out.push_back(u.name + " " + std::to_string(u.pid));
    return out;
}

TEST(PortUsers, EveryProcessWithADescriptorOnTheDeviceIsNamedOnceInPidOrder)
{
    const test::ScratchFolder scratch("cid_portusers_");
    ASSERT_TRUE(scratch.ok());
    const fs::path dev = fs::canonical(scratch.path()) / "dev";
    fs::create_directories(dev / "serial");
    const std::string device = (dev / "ttyUSB0").string();
    const std::string other = (dev / "ttyUSB1").string();
    std::ofstream(device).put('x');
    std::ofstream(other).put('x');
    // The name a udev rule gives the adapter: the kernel lists the device under its own name.
    const std::string byId = (dev / "serial" / "usb-adapter").string();
    fs::create_symlink(device, byId);

    const fs::path proc = scratch.path() / "proc";
    const std::vector<FakeProcess> processes = {
        {"4242", "minicom", {"/dev/null", device}},
        {"77", "screen", {device, device}},  // two descriptors, one holder
        {"99", "bash", {"/dev/pts/0", other}},
        {"1234", "", {device}},  // no command name to read
        {"555", "stranger", {}, false},
    };
    for (const FakeProcess &p : processes)
        makeProcess(proc, p);
    // What else /proc holds is no process.
    fs::create_directories(proc / "net");
    fs::create_directory_symlink(proc / "4242", proc / "self");
    std::ofstream(proc / "uptime") << "1.0 1.0\n";

    const struct {
        std::string path;
        std::vector<std::string> users;
    } cases[] = {
        {device, {"screen 77", " 1234", "minicom 4242"}},
        {byId, {"screen 77", " 1234", "minicom 4242"}},
        {other, {"bash 99"}},
        {(dev / "ttyUSB2").string(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shown(findPortUsers(c.path, proc.string())), c.users);
    }
    EXPECT_TRUE(findPortUsers(device, (scratch.path() / "no-proc").string()).empty());
}

}  // namespace
}  // namespace cid
