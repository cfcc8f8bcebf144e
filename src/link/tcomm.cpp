#include "link/tcomm.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/translate.h"
#include "link/commnotices.h"
#include "link/commworkers.h"

namespace cid {

using detail::CommShared;

namespace {

ErrorKind kindOfErrno(int err)
{
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
        case EIO:  // a node left behind by an adapter that was pulled out
            return ErrorKind::NotFound;
        case EACCES:
        case EPERM:
            return ErrorKind::Permission;
        case EBUSY:
            return ErrorKind::Busy;
        case ENOTTY:
        case EISDIR:
            return ErrorKind::Invalid;
        default:
            return ErrorKind::Other;
    }
}

// The failure texts the port connection has always shown, with the system's reason after them.
Error openError(ErrorKind kind, const char *text, const std::string &reason, int err)
{
    std::string message = text;
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    if (!reason.empty())
        message += ": " + reason;
    return makeError(kind, std::move(message), err);
}

}  // namespace

TComm::TComm(MainThreadPost &post, const SysApi &sys)
    : m_post(post), m_sys(sys), m_target(std::make_shared<detail::CommTarget>())
{
    m_target->owner = this;
}

TComm::~TComm()
{
    if (portOpen())
        ClosePort();
    m_target->owner = nullptr;
}

void TComm::setInputLen(std::uint16_t len)
{
    if (len == 0)
        m_inputLen = m_inBufferSize;
    else if (len <= m_inBufferSize)
        m_inputLen = len;
}

void TComm::setInBufferSize(std::uint16_t size)
{
    m_inBufferSize = size == 0 ? 1 : size;
}

// A terminal whose driver keeps no serial-port record (a pty, a virtual console, a USB
// gadget's tty) is not a line to a device but somebody's terminal: whoever picked it by mistake
// gets it back as it was when it is closed, not raw at our speed. A driver that answers, or
// fails for another reason, is taken for a serial port and left as the close leaves it.
bool TComm::isSerialPort(const SysApi &sys, int fd)
{
    serial_struct info{};
    if (sys.ioctl(fd, TIOCGSERIAL, &info) == 0)
        return true;
    return errno != ENOTTY && errno != EINVAL;
}

std::string TComm::portPath() const
{
    return m_commName.find('/') == std::string::npos ? "/dev/" + m_commName : m_commName;
}

Status TComm::OpenPort()
{
    if (portOpen())
        return openError(ErrorKind::Busy, "This serial port already opened", {}, 0);

    const std::string path = portPath();
    // Non-blocking, so a modem line without carrier cannot hold the open; the workers poll.
    const int fd = m_sys.open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return openError(kindOfErrno(err), "Error opening serial port",
                         err == EBUSY ? "in use" : std::strerror(err), err);
    }
    // Exclusive use: another process (root included, whom TIOCEXCL does not stop) that holds
    // the port keeps it.
    if (m_sys.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        m_sys.close(fd);
        // A lock held elsewhere is the port in use, as an exclusive open refused with EBUSY.
        if (err == EWOULDBLOCK)
            return openError(ErrorKind::Busy, "Error opening serial port", "in use", EBUSY);
        return openError(kindOfErrno(err), "Error opening serial port", std::strerror(err), err);
    }
    if (!m_sys.isatty(fd)) {
        m_sys.close(fd);
        return openError(ErrorKind::Invalid, "File handle is not a comm handle ",
                         "not a terminal device", ENOTTY);
    }
    m_sys.ioctl(fd, TIOCEXCL, nullptr);  // refused by some drivers; the flock still holds
    termios original{};
    if (m_sys.tcgetattr(fd, &original) != 0) {
        const int err = errno;
        m_sys.close(fd);
        return openError(ErrorKind::Io, "Cannot setup comm buffer", std::strerror(err), err);
    }
    m_fd = fd;
    m_applied = original;
    m_found = original;
    m_restoreAtClose = !isSerialPort(m_sys, fd);
    m_sys.tcflush(fd, TCIOFLUSH);

    auto shared = std::make_shared<CommShared>();
    m_shared = shared;
    applyReadTiming();
    if (Status applied = applyLineSettings(m_line); !applied) {
        releasePort();
        return applied;
    }

    m_closeEvent = m_sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->queueEvent = m_closeEvent < 0 ? -1 : m_sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->roomEvent = shared->queueEvent < 0 ? -1 : m_sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_closeEvent < 0 || shared->queueEvent < 0 || shared->roomEvent < 0) {
        const int err = errno;
        releasePort();
        return openError(ErrorKind::Other, "Unable to create event", std::strerror(err), err);
    }

    detail::WorkerContext ctx;
    ctx.sys = &m_sys;
    ctx.fd = m_fd;
    ctx.closeEvent = m_closeEvent;
    ctx.readLen = std::min(m_inputLen, m_inBufferSize);
    serial_icounter_struct probe{};
    ctx.countersAvailable = m_sys.ioctl(m_fd, TIOCGICOUNT, &probe) == 0;
    ctx.notify = detail::noticePoster(m_post, m_target, shared);

    try {
        m_reader = std::thread(detail::readWorker, ctx, shared);
    } catch (const std::system_error &e) {
        releasePort();
        return openError(ErrorKind::Other, "Unable to create read thread", e.what(),
                         e.code().value());
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->writerAlive = true;
    }
    try {
        m_writer = std::thread(detail::writeWorker, ctx, shared);
    } catch (const std::system_error &e) {
        {
            std::lock_guard lock(shared->mutex);
            shared->writerAlive = false;
        }
        stopWorker(m_reader, TCIFLUSH);
        releasePort();
        return openError(ErrorKind::Other, "Unable to create write thread", e.what(),
                         e.code().value());
    }
    return {};
}

void TComm::stopWorker(std::thread &worker, int queue)
{
    if (m_closeEvent >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_closeEvent, &one, sizeof one);
    }
    if (m_fd >= 0)
        m_sys.tcflush(m_fd, queue);
    if (worker.joinable())
        worker.join();
}

void TComm::releasePort()
{
    if (m_shared && m_shared->queueEvent >= 0)
        m_sys.close(m_shared->queueEvent);
    // Notices still on their way hold the shared state; they must not wake a closed event.
    if (m_shared && m_shared->roomEvent >= 0) {
        m_sys.close(m_shared->roomEvent);
        m_shared->roomEvent = -1;
    }
    m_shared.reset();
    if (m_closeEvent >= 0)
        m_sys.close(m_closeEvent);
    m_closeEvent = -1;
    if (m_fd >= 0) {
        if (m_restoreAtClose)
            m_sys.tcsetattr(m_fd, TCSANOW, &m_found);  // a peer gone may refuse it; no matter
        m_restoreAtClose = false;
        // Drop exclusivity before the last close: the flag outlives us on a pty.
        m_sys.ioctl(m_fd, TIOCNXCL, nullptr);
        m_sys.close(m_fd);
    }
    m_fd = -1;
}

void TComm::ClosePort()
{
    if (!portOpen())
        return;
    // Both workers wait on the close event beside the device, so neither a silent peer nor a
    // full output queue can hold them.
    stopWorker(m_reader, TCIFLUSH);
    stopWorker(m_writer, TCOFLUSH);
    releasePort();
}

void TComm::setReceiveBacklog(std::size_t bytes)
{
    if (!m_shared)
        return;
    m_shared->backlog.store(bytes);
    m_shared->wakeIfRoom();
}

std::size_t TComm::receiveQueued() const
{
    return m_shared ? m_shared->handedOver.load() : 0;
}

bool TComm::WriteBytes(const std::uint8_t *data, std::uint16_t count)
{
    if (count == 0 || !m_shared)
        return false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->writerAlive)
            return false;
        m_shared->queue.emplace_back(reinterpret_cast<const char *>(data), count);
    }
    const std::uint64_t one = 1;
    (void)!::write(m_shared->queueEvent, &one, sizeof one);
    return true;
}

void TComm::setReadTiming(const ReadTiming &timing)
{
    if (timing == m_timing)
        return;
    m_timing = timing;
    applyReadTiming();
}

void TComm::applyReadTiming()
{
    if (!m_shared)
        return;
    m_shared->readInterval = m_timing.interval;
    m_shared->readTotalMultiplier = m_timing.totalMultiplier;
    m_shared->readTotalConstant = m_timing.totalConstant;
}

Status TComm::setLineSettings(const LineSettings &line)
{
    if (line == m_line)
        return {};
    if (!portOpen()) {
        m_line = line;
        return {};
    }
    Status applied = applyLineSettings(line);
    if (applied)
        m_line = line;
    return applied;
}

// A driver takes what it can of new attributes and says so only when it takes none of them,
// and a speed it cannot make is often left as it was without a word. So the port is read back
// after every change, and a line that is not what we asked for is a failure, not a surprise
// for whoever reads the garbage later. A port that refused is put back to what it had.
Status TComm::applyLineSettings(const LineSettings &line)
{
    termios current{};
    if (m_sys.tcgetattr(m_fd, &current) != 0)
        current = m_applied;
    Expected<termios> wanted = toTermios(line, current);
    if (!wanted)
        return wanted.error();
    if (m_sys.tcsetattr(m_fd, TCSANOW, &*wanted) != 0) {
        const int err = errno;
        return makeError(ErrorKind::Io,
                         fillArguments(translate("cid::Link", "Cannot set up the line of %1: %2"),
                                       {portPath(), std::strerror(err)}),
                         err);
    }
    termios got{};
    if (m_sys.tcgetattr(m_fd, &got) != 0) {
        const int err = errno;
        m_sys.tcsetattr(m_fd, TCSANOW, &current);
        return makeError(
            ErrorKind::Io,
            fillArguments(translate("cid::Link", "Cannot read back the line of %1: %2"),
                          {portPath(), std::strerror(err)}),
            err);
    }
    if (const std::string mismatch = lineMismatch(*wanted, got); !mismatch.empty()) {
        m_sys.tcsetattr(m_fd, TCSANOW, &current);
        return makeError(
            ErrorKind::Unsupported,
            fillArguments(translate("cid::Link", "%1 did not take the line settings: %2"),
                          {portPath(), mismatch}));
    }
    m_applied = got;
    ++m_lineApplied;

    // Modem lines: DTR and RTS held low, as the unit expects. A pty refuses these; that is fine.
    int dtr = TIOCM_DTR;
    m_sys.ioctl(m_fd, TIOCMBIC, &dtr);
    int rts = TIOCM_RTS;
    m_sys.ioctl(m_fd, TIOCMBIC, &rts);
    return {};
}

}  // namespace cid
