/*
 * Gives the cidctl tests two helpers, each tied to a port. ScriptedDevice runs a thread on a
 * pseudo-terminal's master side. That thread splits incoming bytes into CR LF lines, records each
 * line with its arrival time under a mutex, writes back whatever the answer callback returns, and
 * can also send chatter on a fixed period. The destructor stops the thread by writing one byte
 * into a self-pipe that the thread polls, then joins it. PortHolder opens a path and tries to take
 * an immediate exclusive flock on it, and keeps the port held until it is destroyed.
 */
#include "devices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace cid::test {

ScriptedDevice::ScriptedDevice(Answer answer, int chatterMs, Bytes chatter)
    : m_answer(std::move(answer)), m_chatterMs(chatterMs), m_chatter(std::move(chatter))
{
    // If the pty or the stop pipe fails, both pipe ends are set to -1 and no thread is started, so
    // ok() reports false and the destructor has nothing to join.
    if (!m_pty.ok() || ::pipe2(m_stop, O_CLOEXEC) != 0) {
        m_stop[0] = m_stop[1] = -1;
        return;
    }
    m_thread = std::thread([this] { serve(); });
}

ScriptedDevice::~ScriptedDevice()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        (void)!::write(m_stop[1], &byte, 1);
        m_thread.join();
    }
    for (int fd : m_stop) {
        if (fd >= 0)
            ::close(fd);
    }
}

std::vector<ScriptedDevice::Request> ScriptedDevice::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedDevice::serve()
{
    using Clock = std::chrono::steady_clock;
    Bytes pending;
    auto nextChatter = Clock::now() + std::chrono::milliseconds(m_chatterMs);
    for (;;) {
        // Without chatter poll() waits forever (-1). With chatter it waits only until the next
        // send, clamped to 0 when that time has already passed.
        int waitMs = -1;
        if (m_chatterMs > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextChatter - Clock::now());
            waitMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {m_pty.master(), POLLIN, 0}};
        if (::poll(fds, 2, waitMs) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            return;
        // nextChatter advances by whole periods, so with chatterMs 100 the sends aim at 100, 200,
        // 300 ms regardless of how late one went out.
        if (m_chatterMs > 0 && Clock::now() >= nextChatter) {
            writeAll(m_pty.master(), m_chatter);
            nextChatter += std::chrono::milliseconds(m_chatterMs);
        }
        if (!(fds[1].revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
        if (n <= 0)
            continue;
        pending.append(buffer, static_cast<std::size_t>(n));
        // A line is taken only once its CR LF has arrived. For "AT\r\nA", the request "AT" is
        // served and "A" waits in pending for the rest of its line.
        for (std::size_t end; (end = pending.find("\r\n")) != Bytes::npos;) {
            const Bytes request = pending.substr(0, end);
            pending.erase(0, end + 2);
            {
                std::lock_guard lock(m_mutex);
                // Each request is recorded, with its arrival time, before its answer is computed.
                m_requests.push_back({request, Clock::now()});
            }
            const Bytes reply = m_answer ? m_answer(request) : Bytes();
            if (!reply.empty())
                writeAll(m_pty.master(), reply);
        }
    }
}

PortHolder::PortHolder(const std::string &path)
    : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
    // m_locked is true only if the open succeeded and the lock was granted. LOCK_NB makes flock
    // fail at once instead of waiting when the port is already locked.
    m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

PortHolder::~PortHolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace cid::test
