#pragma once

#include <cstddef>
#include <optional>

#include "base/bytes.h"

namespace cid {

// The send buffer of the watch window's hexadecimal mode holds this many bytes.
inline constexpr std::size_t kHexSendLimit = 50000;

// Reads the watch window's hexadecimal send text: only the digits 0-9, a-f and A-F count, in
// their order (blanks and every other character are dropped and do not separate bytes); each
// pair of digits is one byte; a last unpaired digit is ignored. "01 0203 0afe" gives
// 01 02 03 0A FE. A text that would give more than `limit` bytes is refused whole (nullopt)
// rather than cut, so a half-sent frame never reaches the device.
std::optional<Bytes> parseHexPairs(BytesView text, std::size_t limit = kHexSendLimit);

}  // namespace cid
