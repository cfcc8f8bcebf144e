/*
 * Tests Codec, which turns bytes in a named code page into UTF-32 text and back. Every byte string
 * must survive decode then encode unchanged: a byte the page cannot decode becomes a reserved
 * character that encodes to that byte again, and a character the page cannot hold becomes '?'.
 * charEnd and canEncode are checked against what decode and encode actually do. An unknown code
 * page keeps bytes through the reserved characters alone, and one codec is shared across threads.
 * The UTF-8 helpers for the program's own texts are checked last.
 */
#include "base/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cid {
namespace {

// "B7 C0" -> the two bytes B7 C0.
Bytes hex(std::string_view digits)
{
    Bytes bytes;
    // Spaces between pairs are skipped, and each other position reads two hex digits, so a lone
    // trailing digit becomes one byte and a non-hex digit makes std::stoi throw.
    for (std::size_t at = 0; at < digits.size();) {
        if (digits[at] == ' ') {
            ++at;
            continue;
        }
        bytes.push_back(
            static_cast<char>(std::stoi(std::string(digits.substr(at, 2)), nullptr, 16)));
        at += 2;
    }
    return bytes;
}

char32_t reserved(std::uint8_t byte)
{
    // The character standing for an undecodable byte is the base plus the byte value, so the 256
    // reserved characters form one run, the range the decodes-back-to-itself test skips.
    return Codec::kReservedBase + byte;
}

// Every byte value, lengths 0..63, fixed seed.
std::vector<Bytes> randomByteStrings(unsigned seed, int count)
{
    // A fixed seed gives the same strings on every run with one standard library; lengths may be
    // zero, so empty input can come up too.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(0, 63);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Bytes> strings;
    for (int i = 0; i < count; ++i) {
        Bytes bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char &b : bytes)
            b = static_cast<char>(byte(random));
        strings.push_back(std::move(bytes));
    }
    return strings;
}

// The pages the round-trip tests loop over: GBK with its two-byte characters, a single-byte page,
// UTF-8, and GB18030 with its four-byte sequences.
const char *const kCodePages[] = {"GBK", "CP1252", "UTF-8", "GB18030"};

TEST(Codec, OpensKnownCodePages)
{
    for (const char *name : kCodePages) {
        const Codec codec(name);
        EXPECT_TRUE(codec.isValid()) << name << ": " << codec.error();
        EXPECT_EQ(codec.codePage(), name);
        // A valid page leaves the error empty, so error text appears only when opening failed.
        EXPECT_EQ(codec.error(), "");
    }
    // A codec built with no name uses GBK.
    EXPECT_EQ(Codec().codePage(), "GBK");
}

TEST(Codec, EverySingleByteIsOneCharacterAndRoundTrips)
{
    for (const char *name : kCodePages) {
        const Codec codec(name);
        // Each byte on its own decodes to exactly one character, a mapped one or a reserved one,
        // and that character encodes back to the same byte.
        for (int b = 0; b < 256; ++b) {
            const Bytes bytes(1, static_cast<char>(b));
            const std::u32string text = codec.decode(bytes);
            EXPECT_EQ(text.size(), 1u) << name << " byte " << b;
            EXPECT_EQ(codec.encode(text), bytes) << name << " byte " << b;
        }
    }
}

TEST(Codec, EveryBytePairRoundTrips)
{
    for (const char *name : kCodePages) {
        const Codec codec(name);
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const Bytes bytes{static_cast<char>(first), static_cast<char>(second)};
                // ASSERT rather than EXPECT: with 65536 pairs per page, the first failure ends the
                // test instead of flooding the log.
                ASSERT_EQ(codec.encode(codec.decode(bytes)), bytes)
                    << name << " " << first << " " << second;
            }
        }
    }
}

TEST(Codec, RandomByteStringsRoundTrip)
{
    for (const char *name : kCodePages) {
        const Codec codec(name);
        // 3000 strings per page; ASSERT stops at the first string that does not come back whole.
        for (const Bytes &bytes : randomByteStrings(20240611, 3000))
            ASSERT_EQ(codec.encode(codec.decode(bytes)), bytes) << name;
    }
}

TEST(Codec, CharEndAgreesWithDecodeOnRandomBytes)
{
    for (const char *name : kCodePages) {
        const Codec codec(name);
        for (const Bytes &bytes : randomByteStrings(7, 1000)) {
            const std::u32string text = codec.decode(bytes);
            // chars runs from 0 to the full length; the expected end is the byte length of
            // re-encoding the first chars characters, which equals the byte offset only because
            // decode then encode gives the bytes back.
            for (std::size_t chars = 0; chars <= text.size(); ++chars)
                ASSERT_EQ(codec.charEnd(bytes, chars), codec.encode(text.substr(0, chars)).size())
                    << name;
        }
    }
}

TEST(Codec, DecodesAndEncodesKnownText)
{
    struct Case {
        const char *codePage;
        const char *bytes;
        std::u32string text;
    };
    const Case cases[] = {
        {"GBK", "B7 C0 C7 F8", U"\u9632\u533A"},            // 防区
        {"GBK", "41 A3 AC 30", U"A\uFF0C0"},                // full-width comma
        {"GBK", "80", U"\u20AC"},                           // glibc's GBK has the euro sign
        {"CP1252", "80 E9 9F", U"\u20AC\u00E9\u0178"},      // €éŸ
        {"UTF-8", "E9 98 B2 C3 A9", U"\u9632\u00E9"},       // 防é
        {"GB18030", "B7 C0 81 30 81 30", U"\u9632\u0080"},  // four-byte sequence
        {"GB18030", "E3 32 9A 35", U"\U0010FFFF"},
    };
    // Each case is checked both ways, so the listed bytes are also the ones encode chooses for the
    // text.
    for (const Case &c : cases) {
        const Codec codec(c.codePage);
        EXPECT_EQ(codec.decode(hex(c.bytes)), c.text) << c.codePage << " " << c.bytes;
        EXPECT_EQ(codec.encode(c.text), hex(c.bytes)) << c.codePage << " " << c.bytes;
    }
}

TEST(Codec, DeviceMessageSurvivesGbk)
{
    const Codec codec;
    const std::u32string text = Codec::fromUtf8("防区07未填写完，请填写完:Z");
    const Bytes bytes = codec.encode(text);
    // Eleven double-byte characters and four ASCII ones.
    EXPECT_EQ(bytes.size(), 26u);
    EXPECT_EQ(bytes.substr(0, 6), hex("B7 C0 C7 F8 30 37"));
    // No '?' in the bytes shows that GBK held every character of the message.
    EXPECT_EQ(bytes.find('?'), Bytes::npos);
    EXPECT_EQ(codec.decode(bytes), text);
}

TEST(Codec, UndecodableBytesBecomeReservedCharacters)
{
    struct Case {
        const char *codePage;
        const char *bytes;
        std::u32string text;
    };
    const Case cases[] = {
        {"GBK", "FF", {reserved(0xFF)}},
        {"GBK", "41 B7", {U'A', reserved(0xB7)}},                     // lead byte at the end
        {"GBK", "81 7F 41", {reserved(0x81), U'\x7F', U'A'}},         // 7F cannot follow a lead
        {"GBK", "A2 E3 20", {reserved(0xA2), reserved(0xE3), U' '}},  // unassigned pair
        {"CP1252",
         "81 8D 8F 90 9D",
         {reserved(0x81), reserved(0x8D), reserved(0x8F), reserved(0x90), reserved(0x9D)}},
        {"UTF-8", "E9 98", {reserved(0xE9), reserved(0x98)}},                     // truncated
        {"UTF-8", "C0 80", {reserved(0xC0), reserved(0x80)}},                     // overlong
        {"UTF-8", "ED A0 80", {reserved(0xED), reserved(0xA0), reserved(0x80)}},  // surrogate
        {"GB18030", "81 30 81", {reserved(0x81), U'0', reserved(0x81)}},
        // These decode to U+F700 itself, which would collide with the reserved byte 00.
        {"UTF-8", "EF 9C 80", {reserved(0xEF), reserved(0x9C), reserved(0x80)}},
        {"GB18030", "83 39 CB 39", {reserved(0x83), U'9', reserved(0xCB), U'9'}},
        {"BIG5", "C6 F0", {reserved(0xC6), reserved(0xF0)}},
        // Decodes to U+5341, which encodes as A4 51.
        {"BIG5", "A2 CC", {reserved(0xA2), reserved(0xCC)}},
        // U+3000 written the long way; its own bytes are A1 A1.
        {"EUC-TW", "8E A1 A1 A1", {reserved(0x8E), U'\u3000', reserved(0xA1)}},
    };
    // Encoding the decoded text, reserved characters included, must give back the exact input, so
    // even bytes the page rejects survive a round trip.
    for (const Case &c : cases) {
        const Codec codec(c.codePage);
        EXPECT_EQ(codec.decode(hex(c.bytes)), c.text) << c.codePage << " " << c.bytes;
        EXPECT_EQ(codec.encode(c.text), hex(c.bytes)) << c.codePage << " " << c.bytes;
    }
}

TEST(Codec, UnencodableCharactersBecomeQuestionMarks)
{
    struct Case {
        const char *codePage;
        std::u32string text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"CP1252", U"\u9632A\u533A", "?A?"},
        {"GBK", U"\U0001F600\u0E01", "??"},  // beyond BMP; Thai
        {"UTF-8", U"\xD800-", "?-"},         // a lone surrogate
        {"UTF-8", U"\x110000", "?"},
        {"GB18030", U"\xDFFF", "?"},
        // iconv would write 5C for both, which reads back as a yen sign and a backslash.
        {"SHIFT_JIS", U"\\", "?"},
        {"EUC-JP", U"\u00A5", "?"},  // a page with three-byte sequences, encoded through iconv
    };
    // Each character the page cannot hold becomes one '?', while held characters in between, such
    // as the A, are kept.
    for (const Case &c : cases)
        EXPECT_EQ(Codec(c.codePage).encode(c.text), c.bytes) << c.codePage;
}

// canEncode says beforehand what encode would turn into '?': the two never disagree.
TEST(Codec, CanEncodeIsFalseExactlyWhereEncodeGivesAQuestionMark)
{
    struct Case {
        const char *codePage;
        char32_t ch;
        bool held;
    };
    const Case cases[] = {
        {"GBK", U'A', true},
        {"GBK", U'?', true},
        {"GBK", U'\u9632', true},   // 防
        {"GBK", U'\u0142', false},  // ł: not in GBK
        {"GBK", U'\U0001F600', false},
        {"GBK", Codec::kReservedBase + 0x81, true},  // stands for a byte
        {"CP1252", U'\u00E9', true},                 // é
        {"CP1252", U'\u0142', false},
        {"CP1250", U'\u0142', true},   // the Central European page holds it
        {"GB18030", U'\u0142', true},  // through a four-byte sequence
        {"GB18030", U'\U0001F600', true},
        {"NO-SUCH-CODE-PAGE", U'A', false},
        {"NO-SUCH-CODE-PAGE", Codec::kReservedBase + 0x41, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " U+" + std::to_string(c.ch));
        const Codec codec(c.codePage);
        EXPECT_EQ(codec.canEncode(c.ch), c.held);
        const Bytes bytes = codec.encode(std::u32string(1, c.ch));
        // A '?' result is expected when the character is not held, and also when the character is
        // '?' itself, which encodes to the same byte while being held.
        EXPECT_EQ(bytes == "?", !c.held || c.ch == U'?');
    }
    for (const char *name : kCodePages) {
        const Codec codec(name);
        // Every seventh code point of the Basic Multilingual Plane keeps the sweep short; '?' is
        // skipped because its encoding cannot be told apart from a refusal.
        for (char32_t ch = 0; ch < 0x10000; ch += 7) {
            if (ch == U'?')
                continue;
            ASSERT_EQ(codec.canEncode(ch), codec.encode(std::u32string(1, ch)) != "?")
                << name << " U+" << std::hex << static_cast<std::uint32_t>(ch);
        }
    }
}

TEST(Codec, UnknownCodePageMessageNamesThePageAndWhy)
{
    const Codec codec("BOGUS");
    // The message is the page name in quotes followed by the codec's own error, which must not be
    // empty.
    EXPECT_EQ(unknownCodePageMessage(codec), "unknown code page 'BOGUS': " + codec.error());
    EXPECT_FALSE(codec.error().empty());
}

// Text typed into a field must read back as typed: a character either encodes to bytes that
// decode to it again or to '?', never to a look-alike.
TEST(Codec, EncodedCharacterDecodesBackToItself)
{
    for (const char *name : kCodePages) {
        const Codec codec(name);
        for (char32_t ch = 0; ch < 0x10000; ++ch) {
            // '?' and the reserved characters are left out: '?' is what a refusal looks like, and
            // a reserved character encodes to one raw byte that may decode to a different
            // character where the page maps that byte.
            if (ch == U'?' || (ch >= Codec::kReservedBase && ch < Codec::kReservedBase + 256))
                continue;
            const std::u32string text(1, ch);
            const Bytes bytes = codec.encode(text);
            if (bytes != "?") {
                ASSERT_EQ(codec.decode(bytes), text)
                    << name << " U+" << std::hex << static_cast<std::uint32_t>(ch);
            }
        }
    }
}

TEST(Codec, CharEndCountsCharactersNotBytes)
{
    struct Case {
        const char *codePage;
        const char *bytes;
        std::size_t chars;
        std::size_t end;
    };
    // A, 防, FF (undecodable), B, 区, and a lead byte cut off at the end.
    const char *mixed = "41 B7 C0 FF 42 C7 F8 81";
    // Traced through mixed: 2 characters end at byte 3, after A and the two-byte 防; 5 end at 7,
    // after 区; the cut-off lead byte counts as one character ending at 8, and any larger count
    // stops there too. In UTF-8 one three-byte character plus a first stray byte make 2 characters
    // ending at 4.
    const Case cases[] = {
        {"GBK", mixed, 0, 0},
        {"GBK", mixed, 1, 1},
        {"GBK", mixed, 2, 3},
        {"GBK", mixed, 3, 4},
        {"GBK", mixed, 4, 5},
        {"GBK", mixed, 5, 7},
        {"GBK", mixed, 6, 8},
        {"GBK", mixed, 7, 8},
        {"GBK", mixed, 1000, 8},
        {"GBK", "", 3, 0},
        {"GB18030", "41 81 30 81 30 42", 2, 5},
        {"UTF-8", "E9 98 B2 E9 98", 2, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Codec(c.codePage).charEnd(hex(c.bytes), c.chars), c.end)
            << c.codePage << " " << c.bytes << " chars " << c.chars;
}

TEST(Codec, UnknownCodePageKeepsEveryByte)
{
    const Codec codec("NO-SUCH-CODE-PAGE");
    EXPECT_FALSE(codec.isValid());
    EXPECT_EQ(codec.codePage(), "NO-SUCH-CODE-PAGE");
    EXPECT_NE(codec.error().find("NO-SUCH-CODE-PAGE"), std::string::npos) << codec.error();
    // The error carries the system's reason, the text of EINVAL, which iconv_open sets for a
    // conversion it does not support.
    EXPECT_NE(codec.error().find("Invalid argument"), std::string::npos) << codec.error();

    // Builds all 256 byte values beside their reserved characters, the only mapping an invalid
    // codec has.
    Bytes bytes;
    std::u32string text;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
        text.push_back(reserved(static_cast<std::uint8_t>(b)));
    }
    EXPECT_EQ(codec.decode(bytes), text);
    EXPECT_EQ(codec.encode(text), bytes);
    // Ten characters are ten bytes here, as each reserved character stands for exactly one byte.
    EXPECT_EQ(codec.charEnd(bytes, 10), 10u);
    EXPECT_EQ(codec.encode(U"A"), "?");

    EXPECT_FALSE(Codec("").isValid());
}

// Decoding GB18030's four-byte sequences goes through iconv descriptors, which hold state;
// threads sharing one codec must not share a descriptor.
TEST(Codec, SharedBetweenThreads)
{
    const Codec codec("GB18030");
    Bytes bytes;
    // 2000 copies of the 12-byte pattern give each decode 24000 bytes to work through.
    for (int i = 0; i < 2000; ++i)
        bytes += hex("81 30 81 30 B7 C0 E3 32 9A 35 41 FF");
    // The expected text is decoded once before any thread starts, so every thread compares against
    // the same value.
    const std::u32string expected = codec.decode(bytes);

    // One counter per thread, each written only by its own thread, so counting needs no lock.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int &count : mismatches) {
        threads.emplace_back([&codec, &bytes, &expected, &count] {
            for (int round = 0; round < 20; ++round) {
                // Each round also builds a new codec for the encode, so opening a codec runs while
                // other threads decode with the shared one.
                const Codec own("GB18030");
                if (codec.decode(bytes) != expected || own.encode(expected) != bytes)
                    ++count;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(Codec, Utf8ConversionOfOwnTexts)
{
    struct Case {
        std::string utf8;
        std::u32string text;
    };
    const Case valid[] = {
        {"", U""},
        {"A\x7F", U"A\x7F"},
        {"\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
        {"\xE9\x98\xB2\xEF\x9C\x80", U"\u9632\uF700"},
        {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", U"\U0001F600\U0010FFFF"},
    };
    // Valid UTF-8 converts both ways unchanged, four-byte sequences up to U+10FFFF included.
    for (const Case &c : valid) {
        EXPECT_EQ(Codec::fromUtf8(c.utf8), c.text) << c.utf8;
        EXPECT_EQ(Codec::toUtf8(c.text), c.utf8) << c.utf8;
    }

    const Case invalid[] = {
        {"\xFF-", U"\uFFFD-"},
        {"\xC0\x80", U"\uFFFD\uFFFD"},                      // overlong
        {"\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xE9\x98", U"\uFFFD\uFFFD"},                      // truncated
        {"\xE9-", U"\uFFFD-"},
    };
    // Invalid input is not rejected: each bad sequence becomes replacement characters, one per
    // byte in these cases, and valid bytes after it, like '-', are kept.
    for (const Case &c : invalid)
        EXPECT_EQ(Codec::fromUtf8(c.utf8), c.text) << c.utf8;

    // toUtf8 also replaces what UTF-8 cannot carry, a surrogate and a value past U+10FFFF, with
    // the replacement character's three bytes each.
    EXPECT_EQ(Codec::toUtf8(U"\xD800\x110000"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace cid
