#pragma once

// Inside the serial component: what the workers of one open port share with the main thread,
// and the road their notices take to the owner. Not for use outside src/link.
//
// The workers post a notice through the MainThreadPost seam; on the main thread it joins the
// target's queue, and the queue is handed to the owner's events oldest first. The target is
// held by shared pointer, so a notice that arrives after the component has gone is dropped.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/bytes.h"
#include "base/seams.h"
#include "link/linecounts.h"
#include "link/tcomm.h"

namespace cid::detail {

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
    void wakeIfRoom();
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
    ReceivedReads reads;   // ReceiveData
    LineCounts counts;     // LineEvents: what changed since the last look
    int sysErrno = 0;      // WriteFailed
    Bytes unsent;          // WriteFailed
    std::size_t next = 0;  // the next read to hand over
    std::shared_ptr<CommShared> shared;
};

// The main-thread end of posted notices. The destructor of TComm cuts the link to the owner.
struct CommTarget {
    TComm *owner = nullptr;
    // Posted notices not yet handed to the owner, oldest first. Main thread only.
    std::deque<PendingNotice> queue;
};

// How a worker hands a notice to the main thread. Thread-safe; the post seam outlives the
// workers (the component joins them before it goes).
using NoticePoster = std::function<void(PendingNotice notice)>;
NoticePoster noticePoster(MainThreadPost &post, std::shared_ptr<CommTarget> target,
                          std::shared_ptr<CommShared> shared);

}  // namespace cid::detail
