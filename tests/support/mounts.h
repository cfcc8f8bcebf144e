#pragma once

// Mount namespaces for the file fault tests: a small tmpfs makes a real full disk, a read-only
// bind mount a real read-only folder, and neither is seen outside the namespace. Each function
// returns an empty string when it worked, else why not (the test then skips).

#include <filesystem>
#include <string>

namespace cid::test {

// For a child process with one thread: a mount namespace of its own, inside a user namespace
// when not root, with its mounts private so that nothing leaks to the parent's.
std::string enterPrivateMounts();

// For the calling thread of a test process (which has threads, so cannot make a user namespace:
// root only). Leaving drops the namespace and every mount made in it.
class ThreadMounts {
public:
    ThreadMounts() = default;
    ~ThreadMounts() { leave(); }
    ThreadMounts(const ThreadMounts &) = delete;
    ThreadMounts &operator=(const ThreadMounts &) = delete;

    std::string enter();
    // False when the thread could not return to its old namespace.
    bool leave();

private:
    int m_original = -1;
};

// A tmpfs of `size` (as mount takes it: "64k") on `folder`, open to its owner only.
std::string mountTmpfs(const std::filesystem::path &folder, const std::string &size);

// `folder` bound onto itself read-only: writes there fail with EROFS, for root too.
std::string bindReadOnly(const std::filesystem::path &folder);

}  // namespace cid::test
