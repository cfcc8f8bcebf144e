// The GPRS debug monitor scans whatever the device prints for its two tags.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "protocol/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const cid::BytesView input(reinterpret_cast<const char *>(data), size);
    for (const cid::BytesView tag :
         {cid::BytesView(cid::proto::kReceivedTag), cid::BytesView(cid::proto::kSentTag)}) {
        const std::optional<cid::Bytes> line = cid::proto::findDebugLine(input, tag);
        // A line is a piece of the buffer that starts at the colon after the tag's length.
        if (line && (line->empty() || line->front() != ':' || input.find(*line) == input.npos))
            std::abort();
    }
    if (cid::proto::isSetok(input) != (input == "setok"))
        std::abort();
    return 0;
}
