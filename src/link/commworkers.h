#pragma once

// Inside the serial component: its two worker threads. Each is handed everything it touches
// before it starts (see WorkerContext) and talks to the main thread only through notices and
// the shared write queue. Not for use outside src/link.

#include <cstdint>
#include <memory>

#include "link/commnotices.h"
#include "link/sysapi.h"

namespace cid::detail {

// What a worker is handed before it starts; it touches nothing else.
struct WorkerContext {
    const SysApi *sys = nullptr;
    int fd = -1;
    int closeEvent = -1;
    NoticePoster notify;
    std::uint16_t readLen = 1;
    bool countersAvailable = false;  // the driver reports line-error and modem counters
};

// Reads the port until the close event or a hang-up; see commworkers.cpp for the timing.
void readWorker(WorkerContext ctx, std::shared_ptr<CommShared> shared);
// Writes the queued blocks until the close event or a write the line refuses.
void writeWorker(WorkerContext ctx, std::shared_ptr<CommShared> shared);

}  // namespace cid::detail
