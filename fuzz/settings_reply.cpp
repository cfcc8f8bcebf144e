// The settings record reply comes from the device whole, so any bytes may stand in it; the write
// path then builds a record from whatever the page holds, read back or typed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "protocol/codecs.h"

namespace {

void checkRecord(const cid::proto::SettingsValues &values)
{
    const auto built = cid::proto::buildSettingsRecord(values);
    if (const auto *record = std::get_if<cid::Bytes>(&built)) {
        if (record->size() != cid::proto::kRecordSize)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const cid::BytesView input(reinterpret_cast<const char *>(data), size);

    // As a reply: what the read puts into the page must build back into a whole record.
    cid::proto::SettingsReply reply = cid::proto::parseSettingsReply(input);
    if (reply.account)
        reply.values.box(cid::SettingsBox::Edit1) = *reply.account;
    checkRecord(reply.values);

    // As typed texts: the boxes one per line, the last line's bytes as the ticks and protocol.
    cid::proto::SettingsValues typed;
    std::size_t at = 0;
    for (std::size_t box = 0; box < typed.boxes.size() && at <= input.size(); ++box) {
        const std::size_t end = input.find('\n', at);
        const std::size_t stop = end == cid::BytesView::npos ? input.size() : end;
        typed.boxes[box] = cid::Bytes(input.substr(at, stop - at));
        at = stop + 1;
    }
    for (std::size_t i = 0; i < typed.flags.size() && i < size; ++i)
        typed.flags[i] = data[size - 1 - i];
    typed.protocolIndex = size > 0 ? static_cast<int>(data[0] % 3) - 1 : 0;
    checkRecord(typed);
    return 0;
}
