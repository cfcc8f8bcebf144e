#include "sim/ptyhost.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

#include "sim/statefile.h"

namespace cid::sim {

namespace {

// Chatter is skipped while this much output is still waiting: with no client reading, the
// tty fills up and the queue must not grow without end.
constexpr std::size_t kChatterBacklog = 4096;
// After an error or hang-up on the master, leave it alone this long instead of spinning.
constexpr std::int64_t kMasterPauseMs = 100;
// A hang-up throws away whatever the client has not read yet, so the unit waits this long at
// most for the client to take the last reply, looking again every few milliseconds.
constexpr std::int64_t kHangupGraceMs = 2000;
constexpr std::int64_t kHangupRecheckMs = 5;
// Bytes just written may still be on their way into the client's queue, where the unread count
// cannot see them yet; the hang-up also waits this long after the last write.
constexpr std::int64_t kHangupSettleMs = 20;

std::string systemError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The account as a monitoring server sees it: the record's two account bytes, high first.
Bytes accountText(const Bytes &record)
{
    char text[5];
    std::snprintf(text, sizeof text, "%02X%02X", byteAt(record, 375), byteAt(record, 374));
    return Bytes(text, 4);
}

}  // namespace

PtyHost::PtyHost(HostOptions options)
    : m_options(std::move(options)), m_model(m_options.identity), m_scheduler(m_options.timing)
{
    m_model.setIgnoreWrites(m_options.ignoreWrites);
    m_model.setRefuseWrites(m_options.refuseWrites);
}

PtyHost::~PtyHost()
{
    closeLine();
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

void PtyHost::tell(const std::string &text) const
{
    if (m_options.notice)
        m_options.notice(text);
}

bool PtyHost::open()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_master = m_slave = -1;
        m_error = systemError("cannot open a pseudo-terminal");
        return false;
    }
    m_slavePath = name;
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = systemError("cannot create the wake-up pipe");
        closeLine();
        return false;
    }

    if (!m_options.stateFile.empty()) {
        // No state file yet is a first run. Only a regular file of a sane size is read, without
        // blocking: a named pipe or a device there is refused at once, as its save would be.
        constexpr std::uint64_t kStateLimit = 1024 * 1024;
        if (const Expected<Bytes> state = readRegularFile(m_options.stateFile, kStateLimit);
            !state) {
            if (state.error().kind == ErrorKind::Invalid) {
                tell(state.error().message);
                closeLine();
                return false;
            }
            if (state.error().kind != ErrorKind::NotFound)
                tell(state.error().message + "; starting from factory defaults");
        } else if (!m_model.deserialize(*state)) {
            tell("state file " + m_options.stateFile +
                 " is damaged; starting from factory defaults");
        }
    }
    m_savedRevision = m_model.revision();
    return true;
}

void PtyHost::stop()
{
    m_stopRequested.store(true);
    const int fd = m_wake[1];
    if (fd >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &wake, 1);
    }
}

void PtyHost::closeLine()
{
    closeFd(m_master);
    closeFd(m_slave);
}

void PtyHost::saveIfChanged()
{
    if (m_options.stateFile.empty() || m_model.revision() == m_savedRevision)
        return;
    if (const Status saved = writeFileAtomically(m_options.stateFile, m_model.serialize()))
        m_savedRevision = m_model.revision();
    else
        tell(saved.error().message);
}

bool PtyHost::run()
{
    if (m_master < 0 || m_wake[0] < 0) {
        m_error = "the pseudo-terminal is not open";
        return false;
    }
    const auto origin = std::chrono::steady_clock::now();
    const auto nowMs = [origin] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - origin)
            .count();
    };

    std::deque<TimedChunk> queue;
    std::size_t frontSent = 0;  // bytes of queue.front() already written
    std::size_t queuedBytes = 0;
    const auto enqueue = [&](std::vector<TimedChunk> chunks) {
        for (TimedChunk &chunk : chunks) {
            queuedBytes += chunk.bytes.size();
            queue.push_back(std::move(chunk));
        }
    };
    std::int64_t lastInput = 0;
    // When the last byte received so far would have finished arriving on a real line. A pty
    // hands over a whole request at once; the unit answers as if it had come at the line rate.
    std::int64_t inboundDoneAt = 0;
    const int chatterMs = m_options.chatterMs;
    std::int64_t nextChatter = chatterMs > 0 ? chatterMs : -1;
    std::uint64_t chatterCount = 0;
    std::int64_t masterPausedUntil = -1;
    std::int64_t hangupGraceUntil = -1;
    std::int64_t lastWriteMs = -1;

    while (!m_stopRequested.load()) {
        std::int64_t now = nowMs();
        if (masterPausedUntil >= 0 && now >= masterPausedUntil)
            masterPausedUntil = -1;

        // Carry out what is due. A full tty leaves the rest for when the master is writable.
        bool stalled = false;
        bool awaitingReader = false;
        while (!queue.empty() && queue.front().atMs <= now && masterPausedUntil < 0) {
            TimedChunk &chunk = queue.front();
            if (chunk.hangUp) {
                if (hangupGraceUntil < 0)
                    hangupGraceUntil = now + kHangupGraceMs;
                int unread = 0;
                const bool settling = lastWriteMs >= 0 && now < lastWriteMs + kHangupSettleMs;
                if (now < hangupGraceUntil &&
                    (settling || (::ioctl(m_slave, TIOCINQ, &unread) == 0 && unread > 0))) {
                    awaitingReader = true;
                    break;
                }
                closeLine();
                return true;
            }
            const ssize_t n =
                ::write(m_master, chunk.bytes.data() + frontSent, chunk.bytes.size() - frontSent);
            if (n >= 0) {
                lastWriteMs = now;
                frontSent += static_cast<std::size_t>(n);
                queuedBytes -= static_cast<std::size_t>(n);
                if (frontSent == chunk.bytes.size()) {
                    queue.pop_front();
                    frontSent = 0;
                }
            } else if (errno == EAGAIN) {
                stalled = true;
                break;
            } else if (errno != EINTR) {
                // The line cannot take it: drop the chunk rather than retry it forever.
                queuedBytes -= chunk.bytes.size() - frontSent;
                queue.pop_front();
                frontSent = 0;
                masterPausedUntil = now + kMasterPauseMs;
            }
        }

        if (m_model.hasPartialRequest() && now - lastInput >= m_options.idleGapMs)
            m_model.idle();

        if (nextChatter >= 0 && now >= nextChatter) {
            if (queuedBytes < kChatterBacklog)
                enqueue(m_scheduler.chatter(
                    now, m_options.chatterText
                             ? gprsDebugLine(++chatterCount % 2 == 1 ? GprsDirection::Received
                                                                     : GprsDirection::Sent,
                                             *m_options.chatterText)
                             : chatterBurst(++chatterCount, accountText(m_model.record()))));
            nextChatter += chatterMs;
            if (nextChatter <= now)
                nextChatter = now + chatterMs;  // fell behind: skip, do not burst to catch up
            continue;                           // the burst may be due at once
        }

        // Sleep until the next thing that has a time, or until input or a stop arrives.
        std::int64_t deadline = -1;
        const auto consider = [&deadline](std::int64_t at) {
            if (at >= 0 && (deadline < 0 || at < deadline))
                deadline = at;
        };
        if (!queue.empty() && !stalled && masterPausedUntil < 0)
            consider(queue.front().atMs);
        if (m_model.hasPartialRequest())
            consider(lastInput + m_options.idleGapMs);
        consider(nextChatter);
        consider(masterPausedUntil);
        if (awaitingReader)
            consider(now + kHangupRecheckMs);
        const int timeout =
            deadline < 0 ? -1
                         : static_cast<int>(std::clamp<std::int64_t>(deadline - now, 0, 60000));

        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {-1, 0, 0}};
        if (masterPausedUntil < 0)
            fds[1] = {m_master, static_cast<short>(POLLIN | (stalled ? POLLOUT : 0)), 0};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            m_error = systemError("poll failed");
            closeLine();
            return false;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents == 0)
            continue;

        bool gotInput = false;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                gotInput = true;
                lastInput = nowMs();
                const int rate = m_options.timing.bytesPerSecond;
                inboundDoneAt = std::max(inboundDoneAt, lastInput) +
                                (rate > 0 ? static_cast<std::int64_t>(n) * 1000 / rate : 0);
                // A unit about to hang up takes no more orders.
                if (m_scheduler.hungUp())
                    continue;
                const BytesView input(buffer, static_cast<size_t>(n));
                if (m_options.timing.loopback) {
                    enqueue(m_scheduler.echo(lastInput, input));
                    continue;
                }
                for (const Bytes &reply : m_model.feed(input)) {
                    enqueue(m_scheduler.reply(inboundDoneAt, m_options.timing.versionForEverything
                                                                 ? m_model.versionReply()
                                                                 : reply));
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // EAGAIN: all read. EIO or end of file: no slave open anywhere, which our own
            // slave descriptor should prevent; either way, back off instead of spinning.
            if (n == 0 || errno != EAGAIN)
                masterPausedUntil = nowMs() + kMasterPauseMs;
            break;
        }
        if (!gotInput && (fds[1].revents & (POLLHUP | POLLERR)))
            masterPausedUntil = nowMs() + kMasterPauseMs;
        saveIfChanged();
    }
    return true;
}

}  // namespace cid::sim
