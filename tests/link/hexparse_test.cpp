#include <gtest/gtest.h>

#include "link/hexparse.h"

namespace cid {
namespace {

TEST(HexPairs, DigitsPairUpAndEverythingElseIsDropped)
{
    struct Case {
        Bytes text;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"01 0203 0afe", Bytes("\x01\x02\x03\x0A\xFE", 5)},
        {"1 23", "\x12"},  // the last, unpaired digit is ignored
        {"", ""},
        {"xyz -- !!", ""},          // no digits at all
        {"0g0", Bytes("\x00", 1)},  // 'g' is not a digit and does not separate
        {"FfaA", "\xFF\xAA"},
        {"\xB7\xC0"
         "41",
         "A"},  // bytes of other characters are skipped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseHexPairs(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.bytes);
    }
}

TEST(HexPairs, ATextBeyondTheSendBufferIsRefusedWhole)
{
    EXPECT_EQ(parseHexPairs(Bytes(2 * kHexSendLimit, 'a'))->size(), kHexSendLimit);
    EXPECT_EQ(parseHexPairs(Bytes(2 * kHexSendLimit + 1, 'a'))->size(), kHexSendLimit)
        << "an unpaired digit past the limit is ignored, not counted";
    EXPECT_FALSE(parseHexPairs(Bytes(2 * kHexSendLimit + 2, 'a')).has_value());
}

}  // namespace
}  // namespace cid
