// The simulated device reads whatever the line carries, split wherever the line splits it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/devicemodel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    cid::sim::DeviceModel device;
    // Each chunk: one byte with its length, then that many bytes (or what is left).
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at] % 64 + 1, size - at - 1);
        const cid::BytesView chunk(reinterpret_cast<const char *>(data) + at + 1, length);
        at += 1 + length;
        for (const cid::Bytes &reply : device.feed(chunk)) {
            if (reply.empty())
                std::abort();
        }
        // The held request is bounded: a settings write frame or one over-long text line.
        if (device.partialSize() > cid::sim::kMaxRequestSize + cid::sim::kWriteFrameSize + 64)
            std::abort();
    }
    device.idle();
    if (device.hasPartialRequest() || device.record().size() != cid::sim::kRecordSize)
        std::abort();
    return 0;
}
