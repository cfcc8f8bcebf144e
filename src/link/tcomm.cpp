#include "link/tcomm.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

namespace cid {

using Clock = std::chrono::steady_clock;

namespace detail {

// State the workers of one open port share with the component.
struct CommShared {
    std::mutex mutex;          // guards queue and writerAlive
    std::deque<Bytes> queue;   // write requests, oldest first; a block belongs to the writer
    bool writerAlive = false;  // false once the write worker has ended: posts then fail
    int queueEvent = -1;       // eventfd: wakes the write worker for a new request
    // Read timing, re-applied by the component while the port is open.
    std::atomic<std::uint32_t> readInterval{0};
    std::atomic<std::uint32_t> readTotalMultiplier{0};
    std::atomic<std::uint32_t> readTotalConstant{0};
    std::atomic<bool> ignoreNull{false};

    // Flow control of the receive path. The reader adds what it posts to handedOver; the main
    // thread takes it off as it hands bytes to the owner, and sets backlog for the owner.
    std::atomic<std::size_t> handedOver{0};
    std::atomic<std::size_t> backlog{0};
    // The reader is waiting for room. The reader sets it before it looks at the counts one last
    // time; whoever brings the counts under the low-water mark takes it and wakes the reader.
    // Both sides are sequentially consistent, so at least one of them sees the other's store.
    std::atomic<bool> readerHeld{false};
    // eventfd the main thread writes to wake a held reader. Set before the reader starts; set
    // to -1 by the main thread when it closes it, after the reader has been joined.
    int roomEvent = -1;

    std::size_t queued() const
    {
        return handedOver.load() + std::min(backlog.load(), kReceiveBacklogCounted);
    }
    // Main thread: wakes a held reader once the queued bytes are under the low-water mark.
    void wakeIfRoom()
    {
        if (roomEvent >= 0 && queued() < kReceiveLowWater && readerHeld.exchange(false)) {
            const std::uint64_t one = 1;
            (void)!::write(roomEvent, &one, sizeof one);
        }
    }
    // Main thread: `count` bytes of posted data have gone to the owner.
    void taken(std::size_t count)
    {
        handedOver.fetch_sub(count);
        wakeIfRoom();
    }
};

// A notice on its way to the owner. A data notice is handed over read by read when the owner
// takes single reads, so it stays queued until its last read has gone.
struct PendingNotice {
    Notice code = Notice::ReceiveData;
    std::uint32_t param = 0;
    ReceivedReads reads;
    std::size_t next = 0;  // the next read to hand over
    std::shared_ptr<CommShared> shared;
};

// The main-thread end of posted notices. Notices hold it by shared pointer; the destructor
// of TComm cuts the link, so a notice that is delivered after that is dropped.
struct CommTarget {
    TComm *owner = nullptr;
    // Posted notices not yet handed to the owner, oldest first. Main thread only.
    std::deque<PendingNotice> queue;
};

}  // namespace detail

using detail::CommShared;

namespace {

// What a worker is handed before it starts; it touches nothing else.
struct WorkerContext {
    const SysApi *sys = nullptr;
    int fd = -1;
    int closeEvent = -1;
    std::function<void(Notice, std::uint32_t, ReceivedReads)> notify;  // posts one notice
    std::uint16_t readLen = 1;
    bool countersAvailable = false;  // the driver reports line-error and modem counters
};

// Raises the owner's handler for one notice that carries no data, when it has one.
void dispatchNotice(TComm &owner, Notice code, std::uint32_t param)
{
    switch (code) {
        case Notice::ReceiveData:
            break;
        case Notice::ReceiveError:
            if (owner.onReceiveError)
                owner.onReceiveError(owner, param);
            break;
        case Notice::RequestHangup:
            if (owner.onRequestHangup)
                owner.onRequestHangup(owner);
            break;
        case Notice::ModemStateChange:
            if (owner.onModemStateChange)
                owner.onModemStateChange(owner, param);
            break;
        case Notice::SendDataEmpty:
            if (owner.onSendDataEmpty)
                owner.onSendDataEmpty(owner);
            break;
    }
}

// Hands the queued notices to the owner on the main thread, oldest first. Each handler call
// takes its item off the queue first, so a handler that runs a nested event loop (and with it
// this function again) finds the queue where it left it, and the order holds.
void runNotices(detail::CommTarget &target)
{
    while (!target.queue.empty()) {
        detail::PendingNotice &front = target.queue.front();
        TComm *owner = target.owner;
        if (front.code != Notice::ReceiveData) {
            const Notice code = front.code;
            const std::uint32_t param = front.param;
            target.queue.pop_front();
            if (owner)
                dispatchNotice(*owner, code, param);
            continue;
        }
        if (!owner || owner->onReceiveReads || !owner->onReceiveData) {
            detail::PendingNotice item = std::move(front);
            target.queue.pop_front();
            ReceivedReads rest;
            if (item.next == 0) {
                rest = std::move(item.reads);
            } else {
                for (std::size_t i = item.next; i < item.reads.count(); ++i)
                    rest.add(item.reads.read(i));
            }
            item.shared->taken(rest.bytes().size());
            if (owner && owner->onReceiveReads && !rest.empty())
                owner->onReceiveReads(*owner, rest);
            continue;
        }
        const Bytes read(front.reads.read(front.next++));
        const std::shared_ptr<CommShared> shared = front.shared;
        if (front.next == front.reads.count())
            target.queue.pop_front();
        shared->taken(read.size());
        owner->onReceiveData(*owner, reinterpret_cast<const std::uint8_t *>(read.data()),
                             static_cast<std::uint16_t>(read.size()));
    }
}

// How the workers hand a notice to the main thread. The post seam is thread-safe and outlives
// the workers (the component joins them before it goes).
std::function<void(Notice, std::uint32_t, ReceivedReads)> noticePoster(
    MainThreadPost &post, std::shared_ptr<detail::CommTarget> target,
    std::shared_ptr<CommShared> shared)
{
    return [&post, target = std::move(target), shared = std::move(shared)](
               Notice code, std::uint32_t param, ReceivedReads reads) {
        if (code == Notice::ReceiveData)
            shared->handedOver.fetch_add(reads.bytes().size());
        detail::PendingNotice item{code, param, std::move(reads), 0, shared};
        post.post([target, item = std::move(item)]() mutable {
            target->queue.push_back(std::move(item));
            runNotices(*target);
        });
    };
}

bool closeRequested(const WorkerContext &ctx)
{
    pollfd p{ctx.closeEvent, POLLIN, 0};
    return ctx.sys->poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int remainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline that is under a millisecond away still waits one, so poll never spins.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
}

speed_t speedOf(std::uint32_t baud, bool *known)
{
    struct Rate {
        std::uint32_t baud;
        speed_t speed;
    };
    static constexpr Rate rates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate &r : rates) {
        if (r.baud == baud) {
            *known = true;
            return r.speed;
        }
    }
    *known = false;
    return B0;
}

// The read worker.
//
// Read semantics: a read of readLen bytes completes when that many have arrived, or when more
// than the interval timeout passes between two bytes after the first (0 = no interval limit),
// or when the total timeout (multiplier * readLen + constant, if non-zero) has run out with at
// least one byte in hand. A read never completes with zero bytes. With readLen 1 every byte
// is a completed read.
//
// How many bytes come from the kernel per system call is ours: we take what is there, and the
// reads it completes go to the main thread in one notice, which keeps one poll, one read and
// one post per burst instead of per byte.
//
// Flow control: before it waits for more, the reader looks at how much it has handed over that
// the main thread has not taken yet. At kReceiveHighWater it stops reading and waits on the
// room event instead of the device (timeouts and the close event still count); the main thread
// wakes it once it has taken enough to bring that under kReceiveLowWater. A burst is at most
// one system call's worth, so the queued bytes never pass the high-water mark by more than
// that.
void readWorker(WorkerContext ctx, std::shared_ptr<CommShared> shared)
{
    const SysApi &sys = *ctx.sys;
    std::vector<char> chunk(kReadChunk);
    std::size_t chunkLen = 0;
    std::size_t chunkPos = 0;
    Bytes pending;
    pending.reserve(ctx.readLen);
    ReceivedReads batch;  // reads completed since the last hand-over
    bool held = false;    // waiting for the main thread to take what it has
    Clock::time_point lastByte{};
    Clock::time_point readStart = Clock::now();
    serial_icounter_struct counters{};
    bool haveCounters = ctx.countersAvailable && sys.ioctl(ctx.fd, TIOCGICOUNT, &counters) == 0;

    auto completeRead = [&](Clock::time_point now) {
        batch.add(pending);
        pending.clear();
        readStart = now;
    };
    auto handOver = [&] {
        if (batch.empty())
            return;
        const auto count = static_cast<std::uint32_t>(batch.bytes().size());
        ctx.notify(Notice::ReceiveData, count, std::move(batch));
        batch = ReceivedReads();
    };
    auto hangUp = [&] {
        if (!pending.empty())
            completeRead(Clock::now());
        handOver();
        ctx.notify(Notice::RequestHangup, 0, {});
    };
    // Line errors and modem changes, for drivers that count them (real UARTs; a pty does not).
    auto checkCounters = [&] {
        serial_icounter_struct now{};
        if (!haveCounters || sys.ioctl(ctx.fd, TIOCGICOUNT, &now) != 0)
            return;
        std::uint32_t errors = 0;
        if (now.overrun != counters.overrun || now.buf_overrun != counters.buf_overrun)
            errors |= kLineErrorOverrun;
        if (now.parity != counters.parity)
            errors |= kLineErrorParity;
        if (now.frame != counters.frame)
            errors |= kLineErrorFrame;
        if (now.brk != counters.brk)
            errors |= kLineErrorBreak;
        std::uint32_t modem = 0;
        if (now.dcd != counters.dcd)
            modem |= kModemCarrier;
        if (now.rng != counters.rng)
            modem |= kModemRing;
        counters = now;
        if (errors)
            ctx.notify(Notice::ReceiveError, errors, {});
        if (modem)
            ctx.notify(Notice::ModemStateChange, modem, {});
    };

    for (;;) {
        // Hand on what the last system call brought, read by read.
        if (chunkPos < chunkLen) {
            const bool dropNull = shared->ignoreNull.load(std::memory_order_relaxed);
            lastByte = Clock::now();
            batch.reserve(batch.bytes().size() + pending.size() + (chunkLen - chunkPos));
            while (chunkPos < chunkLen) {
                const char c = chunk[chunkPos++];
                if (dropNull && c == '\0')
                    continue;
                pending.push_back(c);
                if (pending.size() >= ctx.readLen)
                    completeRead(lastByte);
            }
        }

        const std::uint32_t interval = shared->readInterval.load(std::memory_order_relaxed);
        const std::uint32_t totalMul = shared->readTotalMultiplier.load(std::memory_order_relaxed);
        const std::uint32_t totalConst = shared->readTotalConstant.load(std::memory_order_relaxed);
        const bool returnAtOnce = interval == 0xFFFFFFFFu && totalMul == 0 && totalConst == 0;
        if (returnAtOnce && !pending.empty()) {
            completeRead(Clock::now());
            continue;
        }
        handOver();

        if (!held && shared->queued() >= kReceiveHighWater)
            held = true;
        if (held) {
            // Announce the wait, then look once more: the main thread may have taken the bytes
            // between the two looks, without seeing the announcement.
            shared->readerHeld.store(true);
            if (shared->queued() < kReceiveLowWater) {
                held = false;
                shared->readerHeld.store(false);
            }
        }

        int timeout = -1;
        if (!pending.empty() && interval != 0) {
            timeout = remainingMs(lastByte + std::chrono::milliseconds(interval));
        }
        if (totalMul != 0 || totalConst != 0) {
            const auto total =
                std::chrono::milliseconds(std::uint64_t(totalMul) * ctx.readLen + totalConst);
            const int left = remainingMs(readStart + total);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        if (haveCounters)
            timeout = timeout < 0 ? 100 : std::min(timeout, 100);

        pollfd fds[2] = {{ctx.closeEvent, POLLIN, 0},
                         {held ? shared->roomEvent : ctx.fd, POLLIN, 0}};
        const int ready = sys.poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            hangUp();
            break;
        }
        if (fds[0].revents & POLLIN)
            break;  // closing
        checkCounters();
        if (ready == 0) {
            const auto now = Clock::now();
            const bool intervalOver = !pending.empty() && interval != 0 &&
                                      now - lastByte >= std::chrono::milliseconds(interval);
            const bool totalOver =
                (totalMul != 0 || totalConst != 0) &&
                now - readStart >=
                    std::chrono::milliseconds(std::uint64_t(totalMul) * ctx.readLen + totalConst);
            if (!pending.empty() && (intervalOver || totalOver))
                completeRead(now);
            else if (pending.empty() && totalOver)
                readStart = now;  // never complete with zero bytes: start the next read
            continue;
        }
        const short revents = fds[1].revents;
        if (held) {
            if (revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!sys.read(shared->roomEvent, &count, sizeof count);
            }
            continue;
        }
        if (revents & POLLNVAL)
            break;  // the descriptor is gone: end silently
        if (revents & POLLIN) {
            const ssize_t n = sys.read(ctx.fd, chunk.data(), chunk.size());
            if (n > 0) {
                chunkLen = static_cast<std::size_t>(n);
                chunkPos = 0;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n < 0 && errno == EBADF)
                break;
            hangUp();  // a zero-byte read or EIO: the other side is gone
            break;
        }
        if (revents & (POLLHUP | POLLERR)) {
            hangUp();
            break;
        }
    }
    // Abort what is pending and drop the input queue.
    sys.tcflush(ctx.fd, TCIFLUSH);
}

// Writes one block. Returns false when the worker must end; a failure that is not a close or
// a vanished descriptor posts a hang-up notice first.
bool writeBlock(const WorkerContext &ctx, const Bytes &block)
{
    const SysApi &sys = *ctx.sys;
    std::size_t offset = 0;
    while (offset < block.size()) {
        const ssize_t n = sys.write(ctx.fd, block.data() + offset, block.size() - offset);
        if (n > 0) {
            offset += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EBADF)
            return false;
        if (n < 0 && errno != EAGAIN) {
            ctx.notify(Notice::RequestHangup, 0, {});
            return false;
        }
        // The output queue is full: wait until it drains or the port closes.
        for (;;) {
            pollfd fds[2] = {{ctx.closeEvent, POLLIN, 0}, {ctx.fd, POLLOUT, 0}};
            const int ready = sys.poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                ctx.notify(Notice::RequestHangup, 0, {});
                return false;
            }
            if (fds[0].revents & POLLIN)
                return false;
            if (fds[1].revents & POLLNVAL)
                return false;
            if (fds[1].revents & (POLLHUP | POLLERR)) {
                ctx.notify(Notice::RequestHangup, 0, {});
                return false;
            }
            if (fds[1].revents & POLLOUT)
                break;
        }
    }
    return true;
}

// The write worker: takes requests from its queue, writes each block whole, and says when the
// queue has run dry (once after start and once after each run of completed writes).
void writeWorker(WorkerContext ctx, std::shared_ptr<CommShared> shared)
{
    const SysApi &sys = *ctx.sys;
    bool announce = true;
    for (;;) {
        Bytes block;
        bool taken = false;
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->queue.empty()) {
                block = std::move(shared->queue.front());
                shared->queue.pop_front();
                taken = true;
            }
        }
        if (!taken) {
            if (announce)
                ctx.notify(Notice::SendDataEmpty, 0, {});
            announce = false;
            pollfd fds[2] = {{ctx.closeEvent, POLLIN, 0}, {shared->queueEvent, POLLIN, 0}};
            const int ready = sys.poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                ctx.notify(Notice::RequestHangup, 0, {});
                break;
            }
            if (fds[0].revents & POLLIN)
                break;
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!sys.read(shared->queueEvent, &count, sizeof count);
                continue;
            }
            ctx.notify(Notice::RequestHangup, 0, {});
            break;
        }
        if (closeRequested(ctx))
            break;
        if (!writeBlock(ctx, block))
            break;
        announce = true;
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->writerAlive = false;
        shared->queue.clear();
    }
    // Abort what is pending and drop the output queue.
    sys.tcflush(ctx.fd, TCOFLUSH);
}

}  // namespace

void ReceivedReads::add(BytesView read)
{
    if (m_ends.empty() && read.size() != 1) {
        // The first read of another length: from here on every read's end is kept.
        m_ends.reserve(m_bytes.size() + 1);
        for (std::size_t i = 1; i <= m_bytes.size(); ++i)
            m_ends.push_back(static_cast<std::uint32_t>(i));
    }
    m_bytes.append(read);
    if (!m_ends.empty() || read.size() != 1)
        m_ends.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

BytesView ReceivedReads::read(std::size_t index) const
{
    if (m_ends.empty())
        return BytesView(m_bytes).substr(index, 1);
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return BytesView(m_bytes).substr(begin, m_ends[index] - begin);
}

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

void TComm::setPortOpen(bool open)
{
    if (open)
        OpenPort();
    else
        ClosePort();
}

void TComm::setCommPort(std::uint8_t port)
{
    if (port == 0 || port == m_commPort)
        return;
    m_commPort = port;
    m_commName = "COM" + std::to_string(port);
}

void TComm::setOutput(Bytes text)
{
    m_output = std::move(text);
    if (m_output.size() <= 0xFFFF) {
        WriteBytes(reinterpret_cast<const std::uint8_t *>(m_output.data()),
                   static_cast<std::uint16_t>(m_output.size()));
    }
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

void TComm::fail(const char *text, std::string reason, int err)
{
    m_portOpenError = text;
    m_portOpenReason = std::move(reason);
    m_portOpenErrno = err;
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

void TComm::OpenPort()
{
    m_portOpenError.clear();
    m_portOpenReason.clear();
    m_portOpenErrno = 0;
    if (portOpen()) {
        m_portOpenError = "This serial port already opened";
        return;
    }

    const std::string path = portPath();
    // Non-blocking, so a modem line without carrier cannot hold the open; the workers poll.
    const int fd = m_sys.open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        fail("Error opening serial port", err == EBUSY ? "in use" : std::strerror(err), err);
        throw ECommsError(m_portOpenError);
    }
    // Exclusive use: another process (root included, whom TIOCEXCL does not stop) that holds
    // the port keeps it.
    if (m_sys.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        m_sys.close(fd);
        // A lock held elsewhere is the port in use, as an exclusive open refused with EBUSY.
        const bool held = err == EWOULDBLOCK;
        fail("Error opening serial port", held ? "in use" : std::strerror(err), held ? EBUSY : err);
        throw ECommsError(m_portOpenError);
    }
    if (!m_sys.isatty(fd)) {
        m_sys.close(fd);
        fail("File handle is not a comm handle ", "not a terminal device", ENOTTY);
        return;
    }
    m_sys.ioctl(fd, TIOCEXCL, nullptr);  // refused by some drivers; the flock still holds
    termios original{};
    if (m_sys.tcgetattr(fd, &original) != 0) {
        const int err = errno;
        m_sys.close(fd);
        fail("Cannot setup comm buffer", std::strerror(err), err);
        throw ECommsError(m_portOpenError);
    }
    m_fd = fd;
    m_applied = original;
    m_found = original;
    m_restoreAtClose = !isSerialPort(m_sys, fd);
    m_sys.tcflush(fd, TCIOFLUSH);

    auto shared = std::make_shared<CommShared>();
    m_shared = shared;
    applyTimeouts();
    applyLineSettings();

    m_closeEvent = m_sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->queueEvent = m_closeEvent < 0 ? -1 : m_sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    shared->roomEvent = shared->queueEvent < 0 ? -1 : m_sys.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_closeEvent < 0 || shared->queueEvent < 0 || shared->roomEvent < 0) {
        const int err = errno;
        releasePort();
        fail("Unable to create event", std::strerror(err), err);
        return;
    }

    WorkerContext ctx;
    ctx.sys = &m_sys;
    ctx.fd = m_fd;
    ctx.closeEvent = m_closeEvent;
    ctx.readLen = std::min(m_inputLen, m_inBufferSize);
    serial_icounter_struct probe{};
    ctx.countersAvailable = m_sys.ioctl(m_fd, TIOCGICOUNT, &probe) == 0;
    ctx.notify = noticePoster(m_post, m_target, shared);

    try {
        m_reader = std::thread(readWorker, ctx, shared);
    } catch (const std::system_error &e) {
        releasePort();
        fail("Unable to create read thread", e.what(), e.code().value());
        return;
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->writerAlive = true;
    }
    try {
        m_writer = std::thread(writeWorker, ctx, shared);
    } catch (const std::system_error &e) {
        {
            std::lock_guard lock(shared->mutex);
            shared->writerAlive = false;
        }
        stopWorker(m_reader, TCIFLUSH);
        releasePort();
        fail("Unable to create write thread", e.what(), e.code().value());
        return;
    }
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
    m_portOpenError.clear();
    m_portOpenReason.clear();
    m_portOpenErrno = 0;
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

void TComm::applyTimeouts()
{
    if (m_shared) {
        m_shared->readInterval = m_timeouts.readInterval;
        m_shared->readTotalMultiplier = m_timeouts.readTotalMultiplier;
        m_shared->readTotalConstant = m_timeouts.readTotalConstant;
    }
    // Writes have no time limit here: the write worker waits for the line, or the close.
    ++m_timeoutsApplied;
}

void TComm::applyLineSettings()
{
    termios t{};
    if (m_sys.tcgetattr(m_fd, &t) != 0)
        t = m_applied;
    // Raw: nothing translates, echoes or swallows a byte (0x0D, 0x11, 0x13 included) unless
    // XON/XOFF flow is asked for below.
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP | IGNBRK | BRKINT);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD;

    bool known = false;
    const speed_t speed = speedOf(m_line.baudRate, &known);
    if (known) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[static_cast<int>(m_line.byteSize)];
    switch (m_line.parity) {
        case TParity::None:
            break;
        case TParity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case TParity::Even:
            t.c_cflag |= PARENB;
            break;
        case TParity::Mark:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case TParity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (m_line.parityCheck)
        t.c_iflag |= INPCK;
    if (m_line.stopBits != TStopBits::_1)
        t.c_cflag |= CSTOPB;  // the line knows no one and a half; two is the nearest
    if (m_line.outxCtsFlow || m_line.rtsControl == TRtsControl::RtsHandshake)
        t.c_cflag |= CRTSCTS;
    if (m_line.outxXonXoffFlow)
        t.c_iflag |= IXON;
    if (m_line.inxXonXoffFlow)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(m_line.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(m_line.xoffChar);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    m_sys.tcsetattr(m_fd, TCSANOW, &t);  // the result is not checked, as before
    m_applied = t;
    if (m_shared)
        m_shared->ignoreNull = m_line.ignoreNullChar;

    // Modem lines. A pty refuses these; that is fine.
    int dtr = TIOCM_DTR;
    m_sys.ioctl(m_fd, m_line.dtrControl == TDtrControl::DtrDisable ? TIOCMBIC : TIOCMBIS, &dtr);
    if (m_line.rtsControl != TRtsControl::RtsHandshake) {
        int rts = TIOCM_RTS;
        m_sys.ioctl(m_fd, m_line.rtsControl == TRtsControl::RtsDisable ? TIOCMBIC : TIOCMBIS, &rts);
    }
    ++m_lineApplied;
}

}  // namespace cid
