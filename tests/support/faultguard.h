#pragma once

// File faults a test puts in place around the program's own calls, undone when the guard goes.

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cid::test {

// Undoes, when it goes, whatever a fault case changed: the calling thread's mount namespace, the
// file size limit, a folder's permissions.
class FaultGuard {
public:
    FaultGuard() = default;
    FaultGuard(const FaultGuard &) = delete;
    FaultGuard &operator=(const FaultGuard &) = delete;
    ~FaultGuard();

    // A mount namespace of this thread's own, so that a mount made for a fault is seen by the
    // program's calls on this thread and by nothing else. False, with `why`, when it cannot be.
    bool enterPrivateMounts(std::string &why);

    // Writes of the whole process past `bytes` into a regular file fail (EFBIG), for root too;
    // SIGXFSZ is ignored meanwhile, so that the write fails instead of ending the process.
    void limitFileSize(rlim_t bytes);

    // The folder open to its owner for reading and listing only.
    void closeFolder(const std::filesystem::path &folder);

private:
    std::vector<std::function<void()>> m_undo;
};

}  // namespace cid::test
