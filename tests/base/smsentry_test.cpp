// Which SMS entries may go to the device: none whose write request would carry a control byte.

#include "base/smsentry.h"

#include <gtest/gtest.h>

#include <string>

namespace cid {
namespace {

using namespace std::string_literals;

// Each case names the cell smsControlByteCell reports, or 0. The partition is checked first, then
// the zone, then the message, so when several cells hold control bytes the earliest is named: the
// three-way split case gives 'P' though the message cell also takes part.
TEST(SmsControlByte, NamesTheCellWhoseBytesWouldSplitTheRequest)
{
    struct Case {
        const char *name;
        Bytes partition, zone, message;
        char cell;  // 0: the entry may be sent
    };
    // The s suffix on "a\0b"s keeps the NUL inside the string, which a plain literal would cut
    // off. Control bytes at the message's ends are trimmed by the write and pass, as the trimmed
    // and control-bytes-only cases show. 0x7F at either end is still refused, and the partition
    // and zone get no trimming, so "345\r" is refused.
    const Case cases[] = {
        {"a factory reset hidden in a message", "1", "2", "hi\r\n#REFA\r\n", 'M'},
        {"the same spread over the three cells", "\r\n", "#RE", "FA", 'P'},
        {"a tab in the zone", "12", "3\t4", "text", 'Z'},
        {"a control byte at the end of the zone", "12", "345\r", "text", 'Z'},
        {"0x7F in the partition", "1\x7F", "345", "text", 'P'},
        {"0x00 inside the message", "1", "2", "a\0b"s, 'M'},
        {"0x7F at the end of the message", "1", "2", "text\x7F", 'M'},
        {"0x7F at the start of the message", "1", "2", "\x7Ftext", 'M'},
        {"a line break between words", "1", "2", "  Front\ndoor  ", 'M'},
        {"control bytes where the write trims them", "1", "2", "\r\n\t Front door \x01\r\n", 0},
        {"a message of control bytes only", "1", "2", "\r\n\x1F", 0},
        {"the partition is named before the zone", "\n", "\n", "a\nb", 'P'},
        {"blanks", " 1", "2 ", "a b", 0},
        {"code-page bytes", "\xB7\xC0", "\xFF\x80\xA0", "\xC7\xB0\xC3\xC5 \xFF\x80", 0},
        {"an empty entry", "", "", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(smsControlByteCell(c.partition, c.zone, c.message), c.cell) << c.name;
}

TEST(SmsControlByte, EveryByteBelow0x20And0x7FIsAControlByteAndNoOther)
{
    // Every byte value from 0x00 to 0xFF is placed once in each of the three cells, so bytes 0x80
    // to 0xFF must pass.
    for (int b = 0; b <= 0xFF; ++b) {
        const Bytes one(1, static_cast<char>(b));
        // refused is 0 or 1, so refused times the cell letter is either 0 or the letter: byte 0x09
        // expects 'P', 'Z' and 'M', byte 0x41 expects 0 each time.
        const char refused = b < 0x20 || b == 0x7F ? 1 : 0;
        EXPECT_EQ(smsControlByteCell(one, "2", "m"), refused * 'P') << b;
        EXPECT_EQ(smsControlByteCell("1", "2" + one, "m"), refused * 'Z') << b;
        // The byte sits between two letters because a control byte at either end of the message
        // would be trimmed and not reported.
        EXPECT_EQ(smsControlByteCell("1", "2", "a" + one + "b"), refused * 'M') << b;
    }
}

// The entry number is padded to two digits, so 7 reads "07", and each cell letter maps to its own
// wording.
TEST(SmsControlByte, MessageNamesTheEntryInTwoDigitsAndTheCell)
{
    EXPECT_EQ(smsControlByteMessage(7, 'M'),
              "SMS entry 07: the SMS text message holds a control character; delete it");
    EXPECT_EQ(smsControlByteMessage(0, 'P'),
              "SMS entry 00: the partition holds a control character; delete it");
    EXPECT_EQ(smsControlByteMessage(63, 'Z'),
              "SMS entry 63: the zone holds a control character; delete it");
}

}  // namespace
// Blanks and line breaks count as empty, so an all-blank entry is empty and complete. A missing
// cell is named only when something else is filled, partition first, then zone, then text:
// partition "1" alone gives 'Z', and a text without a partition gives 'P' though its zone is empty
// too.
TEST(SmsMissingCell, NamesWhatAnIncompleteEntryLacks)
{
    struct Case {
        const char *name;
        Bytes partition, zone, message;
        char missing;  // 0: complete or empty
    };
    const Case cases[] = {
        {"complete", "1", "2", "text", 0},
        {"empty", "", "", "", 0},
        {"only blanks and line breaks", " ", "\r\n", "  ", 0},
        {"no zone", "1", "", "text", 'Z'},
        {"a blank zone", "1", "   ", "text", 'Z'},
        {"zone named before the text", "1", "", "", 'Z'},
        {"no text", "1", "2", "", 'M'},
        {"a text of blanks", "1", "2", " \t ", 'M'},
        {"a zone without a partition", "", "2", "", 'P'},
        {"a text without a partition", "  ", "", "text", 'P'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(smsMissingCell(c.partition, c.zone, c.message), c.missing) << c.name;
}

// Only 0-9 and B to F in either case pass; A and a are refused.
TEST(SmsCodeCharacter, TakesTheDigitsAndBToFInEitherCaseOnly)
{
    const std::u32string accepted = U"0123456789BCDEFbcdef";
    // The sweep runs past Latin-1, so no accented letter that resembles a digit or B-F passes
    // either.
    for (char32_t c = 0; c < 0x180; ++c)
        EXPECT_EQ(isSmsCodeCharacter(c), accepted.find(c) != std::u32string::npos)
            << static_cast<unsigned>(c);
    EXPECT_FALSE(isSmsCodeCharacter(U'\uFF11')) << "a full-width digit";
}

}  // namespace cid
