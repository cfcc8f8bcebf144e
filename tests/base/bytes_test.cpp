/*
 * Checks the two byte helpers against tables of cases: toHexDigits gives two upper-case digits per
 * byte, and trimControl strips bytes from both ends.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

namespace cid {
namespace {

TEST(Bytes, ToHexDigits)
{
    struct Case {
        Bytes bytes;
        Bytes digits;
    };
    const Case cases[] = {
        {"", ""},
        {"\x0A", "0A"},
        {Bytes(1, '\0'), "00"},
        {"\xFF", "FF"},
        {Bytes("\x00\x7F\x80\xAB", 4), "007F80AB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toHexDigits(c.bytes), c.digits) << c.digits;
}

// The cases show the rule: bytes up to 0x20 go from both ends, 0x7F and 0xFF stay, and anything
// between kept characters stays.
TEST(Bytes, TrimControl)
{
    struct Case {
        Bytes bytes;
        Bytes trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {Bytes("\x00\x01\x1F\x20", 4), ""},
        {Bytes("\x00 A B\r\n\x00", 8), "A B"},
        {"\x20\x21\x20", "\x21"},
        {"\xFF\x10", "\xFF"},
        {" \xFF ", "\xFF"},
        {"\x7F", "\x7F"},
        {Bytes("A\x00\x20Z", 4), Bytes("A\x00\x20Z", 4)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trimControl(c.bytes), c.trimmed) << toHexDigits(c.bytes);
}

}  // namespace
}  // namespace cid
