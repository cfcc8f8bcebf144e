#include "link/hexparse.h"

namespace cid {

namespace {
int digitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Bytes> parseHexPairs(BytesView text, std::size_t limit)
{
    Bytes out;
    int high = -1;
    for (unsigned char c : text) {
        const int value = digitValue(c);
        if (value < 0)
            continue;
        if (high < 0) {
            high = value;
            continue;
        }
        if (out.size() == limit)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + value));
        high = -1;
    }
    return out;
}

}  // namespace cid
