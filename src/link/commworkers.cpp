#include "link/commworkers.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace cid::detail {

using Clock = std::chrono::steady_clock;

namespace {

void notifyCode(const WorkerContext &ctx, Notice code)
{
    PendingNotice notice;
    notice.code = code;
    ctx.notify(std::move(notice));
}

LineCounts countsBetween(const serial_icounter_struct &before, const serial_icounter_struct &now)
{
    const auto diff = [](int from, int to) {
        return static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from);
    };
    LineCounts c;
    c.overrun = diff(before.overrun, now.overrun) + diff(before.buf_overrun, now.buf_overrun);
    c.parity = diff(before.parity, now.parity);
    c.framing = diff(before.frame, now.frame);
    c.breaks = diff(before.brk, now.brk);
    c.cts = diff(before.cts, now.cts);
    c.dsr = diff(before.dsr, now.dsr);
    c.dcd = diff(before.dcd, now.dcd);
    c.ri = diff(before.rng, now.rng);
    return c;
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

}  // namespace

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
        PendingNotice notice;
        notice.code = Notice::ReceiveData;
        notice.reads = std::move(batch);
        ctx.notify(std::move(notice));
        batch = ReceivedReads();
    };
    auto hangUp = [&] {
        if (!pending.empty())
            completeRead(Clock::now());
        handOver();
        notifyCode(ctx, Notice::RequestHangup);
    };
    // Line errors and modem changes, for drivers that count them (real UARTs; a pty does not).
    auto checkCounters = [&] {
        serial_icounter_struct now{};
        if (!haveCounters || sys.ioctl(ctx.fd, TIOCGICOUNT, &now) != 0)
            return;
        const LineCounts changes = countsBetween(counters, now);
        counters = now;
        if (changes.any()) {
            PendingNotice notice;
            notice.code = Notice::LineEvents;
            notice.counts = changes;
            ctx.notify(std::move(notice));
        }
    };

    for (;;) {
        // Hand on what the last system call brought, read by read.
        if (chunkPos < chunkLen) {
            lastByte = Clock::now();
            batch.reserve(batch.bytes().size() + pending.size() + (chunkLen - chunkPos));
            while (chunkPos < chunkLen) {
                const char c = chunk[chunkPos++];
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

namespace {

// How the write of one block ended.
struct BlockResult {
    enum class End { Written, Closing, Failed } end = End::Written;
    std::size_t written = 0;  // bytes of the block the line took
    int sysErrno = 0;         // Failed: why
};

// Writes one block whole, waiting out a full output queue, until the port closes or the line
// fails.
BlockResult writeBlock(const WorkerContext &ctx, const Bytes &block)
{
    const SysApi &sys = *ctx.sys;
    BlockResult result;
    const auto failed = [&result](int err) {
        result.end = BlockResult::End::Failed;
        result.sysErrno = err;
        return result;
    };
    while (result.written < block.size()) {
        const ssize_t n =
            sys.write(ctx.fd, block.data() + result.written, block.size() - result.written);
        if (n > 0) {
            result.written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EBADF) {
            result.end = BlockResult::End::Closing;  // the descriptor is gone: end silently
            return result;
        }
        if (n < 0 && errno != EAGAIN)
            return failed(errno);
        // The output queue is full: wait until it drains or the port closes.
        for (;;) {
            pollfd fds[2] = {{ctx.closeEvent, POLLIN, 0}, {ctx.fd, POLLOUT, 0}};
            const int ready = sys.poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return failed(errno);
            if (fds[0].revents & POLLIN) {
                result.end = BlockResult::End::Closing;
                return result;
            }
            if (fds[1].revents & POLLNVAL) {
                result.end = BlockResult::End::Closing;
                return result;
            }
            if (fds[1].revents & (POLLHUP | POLLERR))
                return failed(EIO);  // the line hung up under the write
            if (fds[1].revents & POLLOUT)
                break;
        }
    }
    return result;
}

}  // namespace

// The write worker: takes requests from its queue, writes each block whole, and says when the
// queue has run dry (once after start and once after each run of completed writes). A write
// the line refuses ends it: what was not written, this block's rest and everything queued
// behind it, goes back to the owner with the reason, then the hang-up.
void writeWorker(WorkerContext ctx, std::shared_ptr<CommShared> shared)
{
    const SysApi &sys = *ctx.sys;
    bool announce = true;
    Bytes unsent;
    int failure = 0;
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
                notifyCode(ctx, Notice::SendDataEmpty);
            announce = false;
            pollfd fds[2] = {{ctx.closeEvent, POLLIN, 0}, {shared->queueEvent, POLLIN, 0}};
            const int ready = sys.poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                failure = errno;
                break;
            }
            if (fds[0].revents & POLLIN)
                break;
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                (void)!sys.read(shared->queueEvent, &count, sizeof count);
                continue;
            }
            failure = EIO;
            break;
        }
        if (closeRequested(ctx))
            break;
        const BlockResult result = writeBlock(ctx, block);
        if (result.end == BlockResult::End::Closing)
            break;
        if (result.end == BlockResult::End::Failed) {
            failure = result.sysErrno;
            unsent = block.substr(result.written);
            break;
        }
        announce = true;
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->writerAlive = false;
        if (failure != 0) {
            for (const Bytes &queued : shared->queue)
                unsent += queued;
        }
        shared->queue.clear();
    }
    if (failure != 0) {
        PendingNotice notice;
        notice.code = Notice::WriteFailed;
        notice.sysErrno = failure;
        notice.unsent = std::move(unsent);
        ctx.notify(std::move(notice));
        notifyCode(ctx, Notice::RequestHangup);
    }
    // Abort what is pending and drop the output queue.
    sys.tcflush(ctx.fd, TCOFLUSH);
}

}  // namespace cid::detail
