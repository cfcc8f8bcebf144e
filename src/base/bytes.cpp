/*
 * Three helpers that each build a new byte string from their input: hex digits for display,
 * padding bytes shown as spaces, and the bytes with blanks and control characters trimmed from
 * both ends.
 */
#include "base/bytes.h"

namespace cid {

Bytes toHexDigits(BytesView bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    Bytes out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

Bytes blankedPadding(BytesView bytes)
{
    Bytes out(bytes);
    for (char &c : out) {
        if (c == '\0' || c == '\xFF')
            c = ' ';
    }
    return out;
}

Bytes trimControl(BytesView bytes)
{
    std::size_t begin = 0;
    std::size_t end = bytes.size();
    // Compared as unsigned bytes, so bytes 0x80 and above count as text and stay.
    while (begin < end && byteAt(bytes, begin) <= 0x20)
        ++begin;
    while (end > begin && byteAt(bytes, end - 1) <= 0x20)
        --end;
    return Bytes(bytes.substr(begin, end - begin));
}

}  // namespace cid
