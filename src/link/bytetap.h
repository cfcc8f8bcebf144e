#pragma once

// A listener on the bytes that cross the link, for a traffic trace. The port connection tells
// it every block it writes (requests and the watch window's console alike), the link host every
// batch of received bytes as it hands them to the receive buffer, and the port connection also
// when the port opens and closes. All calls come on the main thread, in the order the engine
// sees the bytes. With no tap set, nothing is copied or kept.

#include <string>

#include "base/bytes.h"
#include "link/linecounts.h"

namespace cid {

class ByteTap {
public:
    virtual ~ByteTap() = default;
    virtual void sent(BytesView bytes) = 0;
    virtual void received(BytesView bytes) = 0;
    // Bytes that were meant for the device and never reached the line: refused because the
    // write worker had ended, or left over when a write failed (they were told as sent when
    // they were queued). In the order they were handed over.
    virtual void notSent(BytesView /*bytes*/) {}
    // The line's error and modem-line counters changed by this much.
    virtual void lineEvents(const LineCounts & /*changes*/) {}
    // The port connection opened the port, or closed it (lineGone: because the line hung up).
    virtual void opened(const std::string &) {}
    virtual void closed(bool /*lineGone*/) {}
};

}  // namespace cid
