// The version reply to "#RMAC": fixed offsets into whatever arrived, however short.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const cid::BytesView input(reinterpret_cast<const char *>(data), size);
    const cid::proto::VersionFields fields = cid::proto::parseVersionReply(input);
    // The labels show fixed widths whatever the reply's length.
    if (fields.model.size() != 12 || fields.version.size() != 13 || fields.imei.size() != 15)
        std::abort();
    return 0;
}
