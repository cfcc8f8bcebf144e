#include "base/stopawareoutput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cid {

StopAwareOutput::StopAwareOutput(int fd, std::function<bool()> stopping, bool lineBuffered)
    : m_fd(fd), m_stopping(std::move(stopping)), m_lineBuffered(lineBuffered), m_buffer(4096)
{
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

StopAwareOutput::~StopAwareOutput()
{
    drain();
}

StopAwareOutput::int_type StopAwareOutput::overflow(int_type ch)
{
    if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    if (m_lineBuffered && traits_type::to_char_type(ch) == '\n' && !drain())
        return traits_type::eof();
    return ch;
}

std::streamsize StopAwareOutput::xsputn(const char *data, std::streamsize size)
{
    if (m_broken)
        return 0;
    std::streamsize put = 0;
    while (put < size) {
        if (pptr() == epptr() && !drain())
            return put;
        const std::streamsize room = epptr() - pptr();
        const std::streamsize n = std::min(room, size - put);
        std::memcpy(pptr(), data + put, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        put += n;
    }
    if (m_lineBuffered && std::memchr(data, '\n', static_cast<std::size_t>(size)) && !drain())
        return 0;
    return put;
}

int StopAwareOutput::sync()
{
    return drain() ? 0 : -1;
}

bool StopAwareOutput::drain()
{
    const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
    const bool ok = !m_broken && writeAll(pbase(), held);
    // Bytes that could not go are dropped: the stream has failed and says so.
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    m_broken = !ok;
    return ok;
}

bool StopAwareOutput::writeAll(const char *data, std::size_t size)
{
    while (size > 0) {
        if (!writeOnce(data, size))
            return false;
    }
    return true;
}

// One step of a write: a plain write while no stop was asked for (a signal then ends it
// early, as nothing restarts it); after that, a write that cannot block, and a wait of at most
// kGraceMs for room.
bool StopAwareOutput::writeOnce(const char *&data, std::size_t &size)
{
    const bool stopping = m_stopping && m_stopping();
    ssize_t n = -1;
    int err = 0;
    if (!stopping) {
        n = ::write(m_fd, data, size);
        err = errno;
    } else {
        // The descriptor is shared with whoever started us, so it is made non-blocking only
        // for this one call.
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0)
            return false;
        if (!(flags & O_NONBLOCK))
            ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
        n = ::write(m_fd, data, size);
        err = errno;
        if (!(flags & O_NONBLOCK))
            ::fcntl(m_fd, F_SETFL, flags);
        if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
            pollfd ready{m_fd, POLLOUT, 0};
            const int r = ::poll(&ready, 1, kGraceMs);
            if (r > 0 && !(ready.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return true;  // room now: the next step writes
            return r < 0 && errno == EINTR;
        }
    }
    if (n > 0) {
        data += n;
        size -= static_cast<std::size_t>(n);
        return true;
    }
    if (n < 0 && err == EPIPE)
        m_readerLeft = true;
    // Interrupted: the next step asks whether a stop was meant.
    return n < 0 && err == EINTR;
}

}  // namespace cid
