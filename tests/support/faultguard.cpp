/*
 * Each fault method pushes a step that undoes it, and the destructor runs those steps newest
 * first, so later faults are taken down before earlier ones.
 */
#include "support/faultguard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "support/mounts.h"

namespace cid::test {

namespace fs = std::filesystem;

FaultGuard::~FaultGuard()
{
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        (*it)();
}

bool FaultGuard::enterPrivateMounts(std::string &why)
{
    // Held by a shared pointer so the undo step owns it; the step is pushed even when entering
    // failed, and leave then has nothing to undo.
    auto mounts = std::make_shared<ThreadMounts>();
    why = mounts->enter();
    m_undo.push_back([mounts] { EXPECT_TRUE(mounts->leave()) << std::strerror(errno); });
    return why.empty();
}

void FaultGuard::limitFileSize(rlim_t bytes)
{
    rlimit saved{};
    // ASSERT_EQ returns from this function on failure, so no undo step is pushed for a limit that
    // was never read.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Pushed before the limit is lowered, so even if setrlimit fails the SIGXFSZ disposition is
    // restored.
    m_undo.push_back([saved, savedSignal] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);
    });
    rlimit small = saved;
    small.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
}

void FaultGuard::closeFolder(const fs::path &folder)
{
    // The undo step is pushed first and replaces the permissions with exactly owner read, write
    // and execute.
    m_undo.push_back([folder] { fs::permissions(folder, fs::perms::owner_all); });
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
}

}  // namespace cid::test
