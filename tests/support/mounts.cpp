/*
 * Wraps unshare, setns and mount for the fault tests; each call returns an empty string on
 * success, or a message ending in errno's text. enterPrivateMounts changes a whole single-threaded
 * process and, when not root, uses a user namespace that maps the caller to id 0. ThreadMounts
 * moves only the calling thread and keeps a descriptor to its old namespace, so that leave can
 * return to it.
 */
#include "support/mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/pty.h"

namespace cid::test {

namespace {

std::string failed(const std::string &what)
{
    // Reads errno when called, so it must run straight after the failing call, before anything
    // else can change errno.
    return what + ": " + std::strerror(errno);
}

std::string makeMountsPrivate()
{
    // Marking every mount under / private stops mounts made later from propagating back to the
    // parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("cannot make the mounts private");
    return {};
}

}  // namespace

std::string enterPrivateMounts()
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return failed("unshare(CLONE_NEWNS)");
    } else {
        // Read before unshare, because inside a new user namespace the ids show as the overflow id
        // until the maps are written.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        // Files can only be made by an id the namespace maps.
        const auto put = [](const char *file, const std::string &text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool done = fd >= 0 && writeAll(fd, text);
            if (fd >= 0)
                ::close(fd);
            return done;
        };
        // setgroups must be set to deny before an unprivileged process may write gid_map; each map
        // puts id 0 inside onto the caller's id, as in "0 1000 1".
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return failed("cannot map the user");
    }
    return makeMountsPrivate();
}

std::string ThreadMounts::enter()
{
    // A thread of a process with several threads cannot make a user namespace, so this path needs
    // real root.
    if (::geteuid() != 0)
        return "needs root";
    if (m_original >= 0)
        return "already entered";
    // Opened before unshare so the thread has a way back; thread-self is used because only this
    // thread changes namespace.
    const int original = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (original < 0)
        return failed("cannot keep the mount namespace");
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string why = failed("unshare(CLONE_NEWNS)");
        ::close(original);
        return why;
    }
    m_original = original;
    return makeMountsPrivate();
}

bool ThreadMounts::leave()
{
    if (m_original < 0)
        return true;
    // The descriptor is closed whether or not setns worked, and m_original is reset, so a second
    // leave returns true.
    const bool back = ::setns(m_original, CLONE_NEWNS) == 0;
    ::close(m_original);
    m_original = -1;
    return back;
}

std::string mountTmpfs(const std::filesystem::path &folder, const std::string &size)
{
    // mode=0700 leaves the tmpfs root open to its owner only.
    const std::string options = "size=" + size + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return failed("cannot mount a tmpfs");
    return {};
}

std::string bindReadOnly(const std::filesystem::path &folder)
{
    // A bind mount ignores MS_RDONLY when it is made, so the folder is bound first and then
    // remounted read-only.
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return failed("cannot mount the folder read-only");
    return {};
}

}  // namespace cid::test
