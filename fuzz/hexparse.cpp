// The watch window's hexadecimal send text: anything the user types or pastes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "link/hexparse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks a small limit, so refusal at the limit is reached often.
    const std::size_t limit = data[0];
    const cid::BytesView text(reinterpret_cast<const char *>(data) + 1, size - 1);

    std::size_t digits = 0;
    for (const char c : text)
        digits += cid::hexDigitValue(c) >= 0 ? 1 : 0;

    const std::optional<cid::Bytes> bytes = cid::parseHexPairs(text, limit);
    if (bytes.has_value() != (digits / 2 <= limit))
        std::abort();
    if (bytes && bytes->size() != digits / 2)
        std::abort();
    const std::optional<cid::Bytes> unlimited = cid::parseHexPairs(text);
    if (unlimited.has_value() != (digits / 2 <= cid::kHexSendLimit))
        std::abort();
    if (bytes && unlimited && *bytes != *unlimited)
        std::abort();
    return 0;
}
