#pragma once

// A listener on the bytes that cross the link, for a traffic trace. The port connection tells
// it every block it writes (requests and the watch window's console alike), the link host every
// batch of received bytes as it hands them to the receive buffer. Both calls come on the main
// thread, in the order the engine sees the bytes. With no tap set, nothing is copied or kept.

#include "base/bytes.h"

namespace cid {

class ByteTap {
public:
    virtual ~ByteTap() = default;
    virtual void sent(BytesView bytes) = 0;
    virtual void received(BytesView bytes) = 0;
};

}  // namespace cid
