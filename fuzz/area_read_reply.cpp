// An SMS entry read reply: any bytes the device (or line noise) sends back for "#RDnn".

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const cid::BytesView input(reinterpret_cast<const char *>(data), size);
    const cid::proto::AreaReadFields fields = cid::proto::parseAreaReadReply(input);
    // Everything is cut from the 80-byte working copy, so no field can be longer.
    for (const auto *field : {&fields.partition, &fields.zone, &fields.message}) {
        if (*field && (*field)->size() > cid::proto::kAreaReplyCopy)
            std::abort();
    }
    return 0;
}
