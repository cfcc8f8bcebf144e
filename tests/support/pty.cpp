/*
 * Opens a raw-mode pseudo-terminal pair and moves bytes through descriptors with poll-bounded
 * loops, and reads CPU-time and /proc counters for the running process. PtyPair's constructor
 * opens both ends and records the slave's path; its write and read go through writeAll and
 * readUntil on the master. The CPU-time and /proc helpers stand apart from the pair.
 */
#include "support/pty.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>

namespace cid::test {

PtyPair::PtyPair(bool keepSlaveOpen)
{
    // openpty writes the slave's path into this buffer; the raw termios makes the pair start in
    // raw mode.
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        // Both set to -1 so ok() is false and the destructor closes nothing; m_path stays empty.
        m_master = m_slave = -1;
        return;
    }
    // Close-on-exec: a program a test starts with exec does not inherit either end.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_path = name;
    if (!keepSlaveOpen)
        closeSlave();
}

PtyPair::~PtyPair()
{
    closeMaster();
    closeSlave();
}

bool writeAll(int fd, BytesView bytes)
{
    // Partial writes shrink the view; EINTR or EAGAIN waits up to 100 ms for room and retries. A
    // write of zero bytes or any other error gives false.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

Bytes readUntil(int fd, const std::function<bool(const Bytes &)> &done,
                std::chrono::milliseconds timeout, std::size_t maxBytes)
{
    Bytes received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    // `done` is tested before any read, so a predicate already true for empty input returns at
    // once with nothing read.
    while (!done(received) && received.size() < maxBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Truncated to whole ms: under 1 ms left counts as expired.
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error only loops back to recheck the deadline.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        // Capped so the total never passes maxBytes: with maxBytes 10 and 7 received, at most 3
        // are read.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - received.size()));
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return received;
}

bool PtyPair::write(BytesView bytes)
{
    return writeAll(m_master, bytes);
}

Bytes PtyPair::read(std::size_t count, std::chrono::milliseconds timeout)
{
    // `count` is both the goal and the cap, so at most `count` bytes come back.
    return readUntil(
        m_master, [count](const Bytes &got) { return got.size() >= count; }, timeout, count);
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Reset to -1 so a second call and the destructor close nothing twice.
    m_master = -1;
}

void PtyPair::closeSlave()
{
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
}

namespace {
int countEntries(const char *dir)
{
    int count = 0;
    if (DIR *d = opendir(dir)) {
        while (dirent *e = readdir(d)) {
            // Skips every name starting with '.', which drops "." and "..".
            if (e->d_name[0] != '.')
                ++count;
        }
        closedir(d);
    }
    return count;
}
}  // namespace

namespace {
double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // 2 s and 500000 ns give 2000.5 ms.
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
}  // namespace

double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

int openDescriptorCount()
{
    return countEntries("/proc/self/fd") - 1;  // the directory stream's own descriptor
}

int threadCount()
{
    // Each entry under /proc/self/task is one thread.
    return countEntries("/proc/self/task");
}

}  // namespace cid::test
