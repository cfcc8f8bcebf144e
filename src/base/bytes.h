#pragma once

// Byte strings: every request, reply, field, cell and control text travels as one.
// std::string already holds any byte (0x00 and 0xFF included) and counts its length;
// the alias says which strings are bytes in the device's code page rather than UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace cid {

using Bytes = std::string;
using BytesView = std::string_view;

// Builds a byte string from raw bytes.
inline Bytes bytesOf(const std::uint8_t *data, std::size_t count)
{
    return Bytes(reinterpret_cast<const char *>(data), count);
}

inline std::uint8_t byteAt(BytesView bytes, std::size_t index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two upper-case hexadecimal digits per byte, no separators ("0A" for a line feed).
Bytes toHexDigits(BytesView bytes);

// The bytes as the window's reply memo and cidctl's messages show them: 0x00 and 0xFF (a field's
// padding, never text) as spaces, every other byte as it is.
Bytes blankedPadding(BytesView bytes);

// Removes leading and trailing bytes 0x00..0x20 (blanks and control characters).
Bytes trimControl(BytesView bytes);

}  // namespace cid
