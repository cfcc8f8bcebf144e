/*
 * Scans the text once, holding a waiting high digit in high (-1 when none) and adding one byte at
 * each second digit.
 */
#include "link/hexparse.h"

namespace cid {

std::optional<Bytes> parseHexPairs(BytesView text, std::size_t limit)
{
    Bytes out;
    int high = -1;
    for (unsigned char c : text) {
        const int value = hexDigitValue(static_cast<char>(c));
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
            continue;
        }
        // Checked only as a pair completes: with limit 2, "0102 03" fails at the third pair, but
        // "0102 0" passes.
        if (out.size() == limit)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + value));
        high = -1;
    }
    return out;
}

}  // namespace cid
