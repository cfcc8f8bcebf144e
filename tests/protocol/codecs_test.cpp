// The pure codecs of the device protocol, against known byte arrays: the settings record both
// ways, the version reply, the SMS table requests and replies, and the debug-line finder.

#include "protocol/codecs.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace cid {
namespace {

using namespace std::string_literals;
using proto::SettingsValues;

// Checks the device protocol's pure codecs by feeding them fixed byte strings and comparing the
// results byte for byte. Small builders make the inputs: ff and ffPadded give 0xFF runs, while
// emptyPage, lettersPage and ffRecord give whole settings pages or records. The same records drive
// both the write tests and the read tests, so each side checks the other. recordOf unwraps the
// variant that buildSettingsRecord returns, and sameBytes prints hex digits on a mismatch. The
// case tables pin the record layout: 376 bytes with texts at fixed offsets, ports at 48 and 82,
// the flag block at 242, the protocol byte at 372 and the account at 374.
Bytes ff(std::size_t count)
{
    return Bytes(count, '\xFF');
}

// `text` followed by 0xFF up to `width`.
Bytes ffPadded(const Bytes &text, std::size_t width)
{
    // For example, ffPadded("cmnet", 16) gives the five letters followed by eleven 0xFF bytes,
    // which is how ffRecord lays out a padded text field.
    return text + ff(width - text.size());
}

// Shows byte strings as hexadecimal digits in failure messages.
::testing::AssertionResult sameBytes(const Bytes &actual, const Bytes &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\n  actual:   " << toHexDigits(actual) << "\n  expected: " << toHexDigits(expected);
}

// The page as it stands after start-up with both ports set to 8080 and every other box empty.
SettingsValues emptyPage()
{
    SettingsValues page;
    // Both ports need a number, because an empty port text is itself a conversion failure; with
    // any other box empty, buildSettingsRecord still succeeds.
    page.box(SettingsBox::edt_port1) = "8080";
    page.box(SettingsBox::edt_port2) = "8080";
    return page;
}

// buildSettingsRecord returns either the record bytes or a ConversionFailure. On failure the test
// is marked failed and an empty value comes back, so the caller's comparisons against a 376-byte
// record fail as well.
Bytes recordOf(const SettingsValues &page)
{
    auto built = proto::buildSettingsRecord(page);
    if (auto *failure = std::get_if<proto::ConversionFailure>(&built)) {
        ADD_FAILURE() << "conversion failed on '" << failure->text << "'";
        return {};
    }
    return std::get<Bytes>(built);
}

// ---- toInteger ----

TEST(ToInteger, AcceptsTheForms)
{
    struct Case {
        Bytes text;
        std::optional<std::int32_t> value;
    };
    // The table pins the accepted forms: leading blanks, an optional sign, then an optional $ or
    // 0x prefix, then digits of that base with nothing after. Hex is read as a 32-bit pattern, so
    // $FFFFFFFF is -1 and $80000000 is INT_MIN, while decimal values outside the int range give no
    // value. A sign after the prefix ("$-1") is refused.
    const Case cases[] = {
        {"0", 0},
        {"8080", 8080},
        {"   8080", 8080},
        {"+12", 12},
        {"-12", -12},
        {"000000000000000000012", 12},
        {"$1F90", 8080},
        {"$1f90", 8080},
        {"0x1f90", 8080},
        {"0X1F90", 8080},
        {"-$10", -16},
        {" -0x10", -16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", INT_MIN},
        {"$FFFFFFFF", -1},
        // out of 32 bits
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967296", std::nullopt},
        {"$100000000", std::nullopt},
        // nothing to convert
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        // anything left over, or not a digit of the base
        {"12a", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"- 1", std::nullopt},
        {"1F", std::nullopt},
        {"$G1", std::nullopt},
        {"$-1", std::nullopt},
        {"12\0"s, std::nullopt},
        {"12\xFF", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(proto::toInteger(c.text), c.value) << "'" << c.text << "'";
}

TEST(ToInteger, FailureMessageNamesTheText)
{
    // The account failures later in this file report texts such as "$G1", so the message quotes
    // whatever text toInteger was given, prefix included.
    EXPECT_EQ(proto::notAnIntegerMessage("$G1"), "'$G1' is not a valid integer value");
}

// ---- padfield and the flag block ----

TEST(Padfield, CutsOrPadsWithFF)
{
    struct Case {
        Bytes text;
        std::size_t width;
        Bytes field;
    };
    // The width counts bytes, not characters, so an embedded 0x00 is kept as a byte of the text. A
    // text that is itself 0xFF cannot be told apart from the padding that follows it.
    const Case cases[] = {
        {"", 4, "\xFF\xFF\xFF\xFF"},
        {"ab", 4, "ab\xFF\xFF"},
        {"abcd", 4, "abcd"},
        {"abcdef", 4, "abcd"},
        {"a\0b"s, 4, "a\0b\xFF"s},
        {"\xFF", 2, "\xFF\xFF"},
        // cut in bytes, even through a double-byte character (GBK "中文")
        {"\xD6\xD0\xCE\xC4", 3, "\xD6\xD0\xCE"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(sameBytes(proto::padfield(c.text, c.width), c.field)) << "'" << c.text << "'";
}

TEST(AlarmBlock, ZeroByteBeforeEachFlagByte)
{
    // Five flag bytes become the ten-byte block stored at record offsets 242 to 251, with each
    // flag at an odd position behind a zero byte.
    EXPECT_TRUE(sameBytes(proto::alarmBlock({0x01, 0x80, 0xFF, 0x00, 0x5A}),
                          "\0\x01\0\x80\0\xFF\0\0\0\x5A"s));
}

TEST(AlarmBlock, FlagsComeOnlyFromTheOddPositions)
{
    // The 0xEE bytes at even positions are ignored, so the reader takes flags only from positions
    // 1, 3, 5, 7 and 9 and never checks that the filler is zero.
    const auto flags = proto::flagsOfBlock("\xEE\x01\xEE\x02\xEE\x04\xEE\x08\xEE\x10");
    EXPECT_EQ(flags, (std::array<std::uint8_t, 5>{0x01, 0x02, 0x04, 0x08, 0x10}));
}

// ---- settings record, write side ----

TEST(SettingsWrite, EmptyPageGivesTheKnownFrame)
{
    // Everything is 0xFF except the following: both ports hold 8080 = 0x1F90, stored low byte
    // first at 48 and 82; the flag block is all zeros; the protocol byte at 372 is 0; and offset
    // 373 holds 0x30.
    Bytes expected = ff(proto::kRecordSize);
    expected[48] = '\x90';
    expected[49] = '\x1F';
    expected[82] = '\x90';
    expected[83] = '\x1F';
    for (std::size_t i = 242; i <= 251; ++i)
        expected[i] = '\0';
    expected[372] = '\0';
    expected[373] = '\x30';

    const Bytes record = recordOf(emptyPage());
    EXPECT_TRUE(sameBytes(record, expected));
    // Worked checksum: 360 bytes are 0xFF, and an even count of them cancels out; the two 90 1F
    // port pairs cancel each other; the zeros add nothing. That leaves 0x30.
    EXPECT_EQ(proto::xorChecksum(record), 0x30);

    const Bytes frame = proto::settingsWriteFrame(record);
    // 384 = 5 bytes of "#WSYS" + 376 record bytes + 1 checksum byte + CR LF.
    ASSERT_EQ(frame.size(), 384u);
    EXPECT_EQ(proto::kWriteFrameSize, 384u);
    EXPECT_TRUE(sameBytes(frame, "#WSYS" + expected + "\x30\r\n"));
}

// One text per box, each longer than its field, with a letter of its own: the record shows
// where every field stands and that each is cut to its width.
struct TextField {
    SettingsBox box;
    std::size_t width;
    char letter;
};
// The text fields are split into four lists at the places where non-text bytes stand: port 1 at
// 48, port 2 at 82, the flag block at 242, and the protocol byte, 0x30 and account at 372 to 375.
const std::vector<TextField> kFieldsBeforePort1 = {
    {SettingsBox::edt_passcode, 4, 'a'},
    {SettingsBox::edt_oldpin, 6, 'b'},
    {SettingsBox::edt_newpin, 6, 'c'},
    {SettingsBox::edt_gip1, 32, 'd'},
};
const std::vector<TextField> kFieldsBeforePort2 = {{SettingsBox::edt_gip2, 32, 'e'}};
const std::vector<TextField> kFieldsBeforeFlags = {
    {SettingsBox::edt_g_apn, 16, 'f'},  {SettingsBox::edt_g_usr, 16, 'g'},
    {SettingsBox::edt_g_pwd, 16, 'h'},  {SettingsBox::edt_alrno1, 22, 'i'},
    {SettingsBox::edt_alrno2, 22, 'j'}, {SettingsBox::edt_alrno3, 22, 'k'},
    {SettingsBox::edt_alrno4, 22, 'l'}, {SettingsBox::edt_alrno5, 22, 'm'},
};
const std::vector<TextField> kFieldsBeforeProtocol = {
    {SettingsBox::edt_rname1, 60, 'n'},
    {SettingsBox::edt_rname2, 60, 'o'},
};

// Each field contributes exactly its width in its own letter, which is what the writer must
// produce after cutting the longer page texts.
Bytes lettersOf(const std::vector<TextField> &fields)
{
    Bytes bytes;
    for (const TextField &f : fields)
        bytes += Bytes(f.width, f.letter);
    return bytes;
}

// The record of lettersPage(), put together field by field in record order.
Bytes lettersRecord()
{
    // Worked values: port 12345 = 0x3039 is stored as 39 30, and port 1234 = 0x04D2 as D2 04. The
    // flags 81 00 FF 01 40 each get a zero byte in front. Then come protocol index 1, the 0x30
    // byte, and account "BC12" stored as 12 BC.
    return lettersOf(kFieldsBeforePort1) + "\x39\x30" + lettersOf(kFieldsBeforePort2) + "\xD2\x04" +
           lettersOf(kFieldsBeforeFlags) + "\0\x81\0\0\0\xFF\0\x01\0\x40"s +
           lettersOf(kFieldsBeforeProtocol) + "\x01\x30\x12\xBC";
}

SettingsValues lettersPage()
{
    SettingsValues page;
    for (const auto *fields :
         {&kFieldsBeforePort1, &kFieldsBeforePort2, &kFieldsBeforeFlags, &kFieldsBeforeProtocol}) {
        // Each box gets three letters more than its field width, so a writer that failed to cut
        // would shift every later offset and the whole comparison would fail.
        for (const TextField &f : *fields)
            page.box(f.box) = Bytes(f.width + 3, f.letter);
    }
    page.box(SettingsBox::edt_port1) = "12345";
    page.box(SettingsBox::edt_port2) = "1234";
    page.flags = {0x81, 0x00, 0xFF, 0x01, 0x40};
    page.protocolIndex = 1;
    page.box(SettingsBox::Edit1) = "BC12";
    return page;
}

TEST(SettingsWrite, EveryFieldAtItsOffsetCutToItsWidth)
{
    const Bytes expected = lettersRecord();
    // The widths plus the fixed bytes must add up to 376, which guards the field tables themselves
    // before the record is compared.
    ASSERT_EQ(expected.size(), proto::kRecordSize);
    EXPECT_TRUE(sameBytes(recordOf(lettersPage()), expected));
}

TEST(SettingsWrite, LongServerAddressSendsItsFirst32Characters)
{
    SettingsValues page = emptyPage();
    page.box(SettingsBox::edt_gip1) = "alarm-receiver.example-company.com:50000";  // 40
    ASSERT_EQ(page.box(SettingsBox::edt_gip1).size(), 40u);
    const Bytes record = recordOf(page);
    // gip1 starts at offset 16 and is 32 bytes wide. The 40-byte text therefore loses its last 8
    // bytes, and port 1 at 48 is not overwritten.
    EXPECT_EQ(record.substr(16, 32), "alarm-receiver.example-company.c");
    EXPECT_EQ(record.substr(48, 2), "\x90\x1F");
    EXPECT_EQ(record.size(), proto::kRecordSize);
}

TEST(SettingsWrite, PortIsLow8BitsOfNAndOfNDividedBy256)
{
    struct Case {
        Bytes text;
        Bytes bytes;
    };
    // Worked example: 70000 = 0x11170 gives a low byte of 0x70, and 70000 / 256 = 273 = 0x111
    // gives 0x11. For -300 the low byte is 0xD4, and -300 / 256 truncates to -1, which gives 0xFF.
    const Case cases[] = {
        {"8080", "\x90\x1F"},
        {"0", "\0\0"s},
        {"1", "\x01\0"s},
        {"256", "\0\x01"s},
        {"65535", "\xFF\xFF"},
        {"65536", "\0\0"s},
        {"70000", "\x70\x11"},
        {"2147483647", "\xFF\xFF"},
        {"$1F90", "\x90\x1F"},
        {"  443", "\xBB\x01"},
        // n / 256 is truncated toward zero
        {"-1", "\xFF\0"s},
        {"-255", "\x01\0"s},
        {"-256", "\0\xFF"s},
        {"-300", "\xD4\xFF"},
        {"-2147483648", "\0\0"s},
    };
    for (const Case &c : cases) {
        SettingsValues page = emptyPage();
        page.box(SettingsBox::edt_port1) = c.text;
        page.box(SettingsBox::edt_port2) = c.text;
        const Bytes record = recordOf(page);
        ASSERT_EQ(record.size(), proto::kRecordSize) << c.text;
        EXPECT_TRUE(sameBytes(record.substr(48, 2), c.bytes)) << "port 1 '" << c.text << "'";
        EXPECT_TRUE(sameBytes(record.substr(82, 2), c.bytes)) << "port 2 '" << c.text << "'";
    }
}

TEST(SettingsWrite, AccountFromFourHexCharacters)
{
    struct Case {
        Bytes text;
        Bytes bytes;  // offsets 374, 375
    };
    // Each account byte comes from a two-character slice converted as "$" plus the slice. Offset
    // 374 takes the last two characters and 375 the first two, and shorter texts behave as if
    // zero-filled on the left to four characters, so "123" gives 23 01. An empty box writes FF FF.
    const Case cases[] = {
        {"", "\xFF\xFF"},     {"7", "\x07\0"s},       {"12", "\x12\0"s},   {"123", "\x23\x01"},
        {"BC12", "\x12\xBC"}, {"bc12", "\x12\xBC"},   {"0007", "\x07\0"s}, {"FFFF", "\xFF\xFF"},
        {"00FF", "\xFF\0"s},  {"ABCDEF", "\xEF\xAB"},  // first two and last two characters of a
                                                       // longer text
    };
    for (const Case &c : cases) {
        SettingsValues page = emptyPage();
        page.box(SettingsBox::Edit1) = c.text;
        EXPECT_TRUE(sameBytes(recordOf(page).substr(374, 2), c.bytes)) << "'" << c.text << "'";
    }
}

TEST(SettingsWrite, FlagsAndProtocolByte)
{
    struct Case {
        int protocolIndex;
        char byte;
    };
    // Only the low 8 bits of the index are stored, so -1 becomes 0xFF. Offset 373 holds 0x30
    // whatever the flags or index.
    const Case cases[] = {{0, '\0'}, {1, '\x01'}, {-1, '\xFF'}};
    for (const Case &c : cases) {
        SettingsValues page = emptyPage();
        page.flags = {0x01, 0x02, 0x80, 0x00, 0xFF};
        page.protocolIndex = c.protocolIndex;
        const Bytes record = recordOf(page);
        EXPECT_TRUE(sameBytes(record.substr(242, 10), "\0\x01\0\x02\0\x80\0\0\0\xFF"s));
        EXPECT_EQ(record[372], c.byte) << c.protocolIndex;
        EXPECT_EQ(record[373], '\x30');
    }
}

TEST(SettingsWrite, ConversionFailureNamesTheOffendingText)
{
    struct Case {
        Bytes port1;
        Bytes port2;
        Bytes account;
        Bytes named;
    };
    // The named text is exactly what went to toInteger. Port texts are named as typed, and account
    // slices are named with their $ prefix after the zero fill: "G" becomes "$0G", and for "12 4"
    // the slice at 374 is " 4". Conversion stops at the first failure in record order.
    const Case cases[] = {
        {"12a", "8080", "", "12a"},
        {"", "8080", "", ""},
        {"8080", "80 80", "", "80 80"},
        {"x", "y", "G1", "x"},  // the first failure in record order
        {"8080", "8080", "G1", "$G1"},
        {"8080", "8080", "G", "$0G"},
        {"8080", "8080", "G123", "$G1"},
        {"8080", "8080", "G1G2", "$G2"},  // offset 374 is converted first
        {"8080", "8080", "-1", "$-1"},
        {"8080", "8080", "12 4", "$ 4"},
    };
    for (const Case &c : cases) {
        SettingsValues page = emptyPage();
        page.box(SettingsBox::edt_port1) = c.port1;
        page.box(SettingsBox::edt_port2) = c.port2;
        page.box(SettingsBox::Edit1) = c.account;
        const auto built = proto::buildSettingsRecord(page);
        const auto *failure = std::get_if<proto::ConversionFailure>(&built);
        ASSERT_NE(failure, nullptr) << c.port1 << " / " << c.port2 << " / " << c.account;
        EXPECT_EQ(failure->text, c.named) << c.port1 << " / " << c.port2 << " / " << c.account;
    }
}

TEST(SettingsWrite, ChecksumIsXorOfTheRecordOnly)
{
    // The "#WSYS" header is left out of the sum: 0x5A ^ 0x0F = 0x55 is the whole checksum here,
    // since every other byte is zero.
    Bytes record(proto::kRecordSize, '\0');
    record[0] = '\x5A';
    record[375] = '\x0F';
    const Bytes frame = proto::settingsWriteFrame(record);
    EXPECT_TRUE(sameBytes(frame, "#WSYS" + record + "\x55\r\n"));
    EXPECT_EQ(proto::xorChecksum(""), 0);
}

// ---- settings record, read side ----

TEST(SettingsRead, EveryFieldFromItsOffset)
{
    // The letter fields hold no 0x00 or 0xFF bytes, so each box reads back at its full width, and
    // the read side proves the same offsets as the write test.
    const proto::SettingsReply reply = proto::parseSettingsReply(lettersRecord());
    for (const auto *fields :
         {&kFieldsBeforePort1, &kFieldsBeforePort2, &kFieldsBeforeFlags, &kFieldsBeforeProtocol}) {
        for (const TextField &f : *fields) {
            EXPECT_EQ(reply.values.box(f.box), Bytes(f.width, f.letter))
                << "box " << static_cast<int>(f.box);
        }
    }
    EXPECT_EQ(reply.values.box(SettingsBox::edt_port1), "12345");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_port2), "1234");
    EXPECT_EQ(reply.values.flags, (std::array<std::uint8_t, 5>{0x81, 0x00, 0xFF, 0x01, 0x40}));
    EXPECT_EQ(reply.values.protocolIndex, 1);
    EXPECT_EQ(reply.account, "BC12");
}

// A record as the configurator writes it: texts padded with 0xFF.
Bytes ffRecord()
{
    // The fields follow record order, with each text padded out with 0xFF to its width and no 0x00
    // bytes in any text field. The result must add up to 376 bytes, which the tests assert before
    // using it.
    return "1234" + ffPadded("0000", 6) + ff(6) + ffPadded("192.168.1.10", 32) + "\x90\x1F" +
           ffPadded("cms.example.net", 32) + "\x39\x30" + ffPadded("cmnet", 16) + ff(16) +
           ffPadded("pw", 16) + ffPadded("13800138000", 22) + ff(22 * 4) +
           "\0\x81\0\0\0\xFF\0\x01\0\x40"s + ffPadded("Door", 60) + ff(60) + "\x01\x30\x12\xBC";
}

TEST(SettingsRead, FFPaddingIsDroppedAndWritesTheSameRecordAgain)
{
    const Bytes record = ffRecord();
    ASSERT_EQ(record.size(), proto::kRecordSize);
    const proto::SettingsReply reply = proto::parseSettingsReply(record);
    EXPECT_EQ(reply.values.box(SettingsBox::edt_passcode), "1234");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_oldpin), "0000");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_newpin), "");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_gip1), "192.168.1.10");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_alrno1), "13800138000");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_alrno2), "");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_rname2), "");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_port2), "12345");
    ASSERT_TRUE(reply.account.has_value());

    // The account comes back beside the values, not inside them, so it must be put into Edit1
    // before the page is written again; otherwise 374 and 375 would become FF FF.
    SettingsValues page = reply.values;
    page.box(SettingsBox::Edit1) = *reply.account;
    EXPECT_TRUE(sameBytes(recordOf(page), record));
}

TEST(SettingsRead, ZeroPaddedTextsEndAtTheFirstZeroAndTelephonesAreTrimmed)
{
    // In an all-zero record, each text stops at its first 0x00. Telephone fields are first trimmed
    // of blanks and control bytes at both ends, and only then cut at the zero. For example, alrno2
    // "\0\0123\0 45 " trims to "123\0 45" and then cuts to "123".
    Bytes record(proto::kRecordSize, '\0');
    const auto put = [&record](std::size_t offset, const Bytes &bytes) {
        record.replace(offset, bytes.size(), bytes);
    };
    put(0, "12\0\xFF"s);
    put(16, "host\0name"s);
    put(84, "\xFF\xFF\0\xFF"s);
    put(132, " \t\x01+86 138\0\0 "s);
    put(154,
        "\0\0"
        "123\0 45\x20"s);
    put(176, "  555\xFF\xFF "s);
    put(198, "12 34"s);
    put(252, " Out\x01"s);

    const proto::SettingsReply reply = proto::parseSettingsReply(record);
    EXPECT_EQ(reply.values.box(SettingsBox::edt_passcode), "12");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_oldpin), "");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_gip1), "host");
    // The text before the 0x00 is nothing but 0xFF padding.
    EXPECT_EQ(reply.values.box(SettingsBox::edt_g_apn), "");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_alrno1), "+86 138");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_alrno2), "123");
    // The blank after the padding is trimmed first, then the padding goes.
    EXPECT_EQ(reply.values.box(SettingsBox::edt_alrno3), "555");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_alrno4), "12 34");
    EXPECT_EQ(reply.values.box(SettingsBox::edt_alrno5), "");
    // only telephone numbers are trimmed
    EXPECT_EQ(reply.values.box(SettingsBox::edt_rname1), " Out\x01");
    // Zero bytes give port "0" and account "0000"; only FF FF at 374 and 375 reads as no account.
    EXPECT_EQ(reply.values.box(SettingsBox::edt_port1), "0");
    EXPECT_EQ(reply.account, "0000");
}

// What a text field reads as, from the bytes the device holds in it.
TEST(SettingsRead, TheFFRunAtAFieldsEndIsPaddingAndEverythingElseIsText)
{
    struct Case {
        const char *name;
        SettingsBox box;
        Bytes field;  // the whole field
        Bytes text;
    };
    const Case cases[] = {
        {"padded", SettingsBox::edt_g_apn, ffPadded("cmnet", 16), "cmnet"},
        {"empty", SettingsBox::edt_g_apn, ff(16), ""},
        {"full", SettingsBox::edt_g_apn, "0123456789abcdef", "0123456789abcdef"},
        {"0xFF inside, then padding", SettingsBox::edt_rname1, ffPadded("a\xFF\xFFz", 60),
         "a\xFF\xFFz"},
        {"0xFF inside a full field", SettingsBox::edt_passcode, "\xFFp\xFFq", "\xFFp\xFFq"},
        {"0xFF first, then padding", SettingsBox::edt_oldpin, "\xFFp" + ff(4), "\xFFp"},
        {"padding, then 0x00", SettingsBox::edt_g_usr, "user\xFF\xFF\0\0"s + ff(8), "user"},
        {"double-byte text, padded", SettingsBox::edt_rname2, ffPadded("\xB7\xC0\xC7\xF8", 60),
         "\xB7\xC0\xC7\xF8"},
        {"telephone, padded", SettingsBox::edt_alrno1, ffPadded("13800138000", 22), "13800138000"},
        {"telephone, blanks before the padding", SettingsBox::edt_alrno2, ffPadded(" 139 ", 22),
         "139"},
        {"telephone, full", SettingsBox::edt_alrno3, "+861380013800012345678",
         "+861380013800012345678"},
        {"telephone, empty", SettingsBox::edt_alrno4, ff(22), ""},
    };
    struct Place {
        SettingsBox box;
        std::size_t offset, width;
    };
    // These offsets and widths repeat the record layout for the boxes under test, so that each
    // case can overwrite just its own field.
    const Place places[] = {
        {SettingsBox::edt_passcode, 0, 4},  {SettingsBox::edt_oldpin, 4, 6},
        {SettingsBox::edt_g_apn, 84, 16},   {SettingsBox::edt_g_usr, 100, 16},
        {SettingsBox::edt_alrno1, 132, 22}, {SettingsBox::edt_alrno2, 154, 22},
        {SettingsBox::edt_alrno3, 176, 22}, {SettingsBox::edt_alrno4, 198, 22},
        {SettingsBox::edt_rname1, 252, 60}, {SettingsBox::edt_rname2, 312, 60},
    };
    for (const Case &c : cases) {
        // Each case replaces one field inside an otherwise complete ffRecord, so the neighbouring
        // fields keep their usual texts and padding.
        Bytes record = ffRecord();
        for (const Place &p : places) {
            if (p.box == c.box) {
                ASSERT_EQ(c.field.size(), p.width) << c.name;
                record.replace(p.offset, p.width, c.field);
            }
        }
        EXPECT_TRUE(sameBytes(proto::parseSettingsReply(record).values.box(c.box), c.text))
            << c.name;
    }
}

TEST(SettingsRead, PortsAsDecimal)
{
    struct Case {
        Bytes bytes;
        Bytes text;
    };
    // Ports are read as unsigned 16-bit little-endian values, so 90 1F is 0x1F90 = 8080 and FF FF
    // is 65535, never negative.
    const Case cases[] = {
        {"\x90\x1F", "8080"}, {"\xFF\xFF", "65535"}, {"\0\0"s, "0"},
        {"\x01\0"s, "1"},     {"\0\x01"s, "256"},    {"\x39\x30", "12345"},
    };
    for (const Case &c : cases) {
        Bytes record = ffRecord();
        record.replace(48, 2, c.bytes);
        record.replace(82, 2, c.bytes);
        const proto::SettingsReply reply = proto::parseSettingsReply(record);
        EXPECT_EQ(reply.values.box(SettingsBox::edt_port1), c.text) << toHexDigits(c.bytes);
        EXPECT_EQ(reply.values.box(SettingsBox::edt_port2), c.text) << toHexDigits(c.bytes);
    }
}

TEST(SettingsRead, FlagsOnlyFromOddOffsetsAndTheProtocolByte)
{
    Bytes record = ffRecord();
    record.replace(242, 10, "\xFF\x01\xFF\x02\xFF\x04\xFF\x08\xFF\x10");
    record[372] = '\xFF';
    const proto::SettingsReply reply = proto::parseSettingsReply(record);
    EXPECT_EQ(reply.values.flags, (std::array<std::uint8_t, 5>{0x01, 0x02, 0x04, 0x08, 0x10}));
    // The protocol byte is read unsigned, so 0xFF reads as 255 even though writing -1 produces
    // that same byte.
    EXPECT_EQ(reply.values.protocolIndex, 255);
}

TEST(SettingsRead, AccountAsFourUpperCaseHexDigits)
{
    struct Case {
        Bytes bytes;  // offsets 374, 375
        std::optional<Bytes> account;
    };
    // The hex is printed from offset 375 first and then 374, so the bytes FF FE read as "FEFF";
    // only FF FF gives no account.
    const Case cases[] = {
        {"\x12\xBC", "BC12"}, {"\x07\0"s, "0007"},  {"\x0A\0"s, "000A"},
        {"\0\0"s, "0000"},    {"\xFF\xFE", "FEFF"}, {"\xFF\xFF", std::nullopt},
    };
    for (const Case &c : cases) {
        Bytes record = ffRecord();
        record.replace(374, 2, c.bytes);
        EXPECT_EQ(proto::parseSettingsReply(record).account, c.account) << toHexDigits(c.bytes);
    }
}

TEST(SettingsRead, WrittenAccountReadsBack)
{
    SettingsValues page = emptyPage();
    page.box(SettingsBox::Edit1) = "7";
    // "7" writes 07 00, which reads back zero-filled as "0007". An empty box writes FF FF, which
    // reads back as no account.
    EXPECT_EQ(proto::parseSettingsReply(recordOf(page)).account, "0007");
    page.box(SettingsBox::Edit1) = "";
    EXPECT_EQ(proto::parseSettingsReply(recordOf(page)).account, std::nullopt);
}

TEST(SettingsRead, ShortReplyReadsAsIfZeroBytesFollowed)
{
    // Output name 2 holds a text, so that a reply that stops short of it shows.
    const Bytes full = ffRecord().replace(312, 4, "Exit");
    struct Case {
        std::size_t length;
        Bytes passcode;
        Bytes oldpin;
        Bytes port1;
        Bytes rname2;
        std::uint8_t flag5;
        std::optional<Bytes> account;
    };
    // At length 49 only port 1's low byte 0x90 is present, giving 144. At length 9 the oldpin
    // field is "0000" plus one 0xFF with zeros after, and that short 0xFF run still counts as
    // padding. Flag 5 sits at offset 251. The account appears only once all 376 bytes are there,
    // even though zero bytes alone would read as "0000".
    const Case cases[] = {
        {0, "", "", "0", "", 0x00, std::nullopt},
        {7, "1234", "000", "0", "", 0x00, std::nullopt},
        {9, "1234", "0000", "0", "", 0x00, std::nullopt},     // padding cut short: still padding
        {49, "1234", "0000", "144", "", 0x00, std::nullopt},  // port's low byte only
        {250, "1234", "0000", "8080", "", 0x00, std::nullopt},
        {314, "1234", "0000", "8080", "Ex", 0x40, std::nullopt},
        {375, "1234", "0000", "8080", "Exit", 0x40, std::nullopt},
        {376, "1234", "0000", "8080", "Exit", 0x40, "BC12"},
    };
    for (const Case &c : cases) {
        const proto::SettingsReply reply = proto::parseSettingsReply(full.substr(0, c.length));
        EXPECT_EQ(reply.values.box(SettingsBox::edt_passcode), c.passcode) << c.length;
        EXPECT_EQ(reply.values.box(SettingsBox::edt_oldpin), c.oldpin) << c.length;
        EXPECT_EQ(reply.values.box(SettingsBox::edt_port1), c.port1) << c.length;
        EXPECT_EQ(reply.values.box(SettingsBox::edt_rname2), c.rname2) << c.length;
        EXPECT_EQ(reply.values.flags[4], c.flag5) << c.length;
        EXPECT_EQ(reply.account, c.account) << c.length;
    }
}

TEST(SettingsRead, BytesAfterTheRecordAreIgnored)
{
    const Bytes record = ffRecord();
    const proto::SettingsReply plain = proto::parseSettingsReply(record);
    // The extra bytes 34 12 would form an account of their own if read, so getting "BC12" shows
    // that reading stops at byte 375.
    const proto::SettingsReply longer = proto::parseSettingsReply(record + "\x34\x12\r\nOK\0"s);
    EXPECT_EQ(longer.values.boxes, plain.values.boxes);
    EXPECT_EQ(longer.account, "BC12");
}

// ---- version ----

TEST(VersionReply, ThreeRangesWithZeroAndFFAsSpaces)
{
    // Zero and 0xFF bytes turn into spaces in place, and nothing is trimmed, so the 12-byte model
    // "GSM-CID\0V1\xFF " reads as "GSM-CID V1  ".
    const Bytes reply = "+RMAC:"s                     // 0-5
                        + "GSM-CID\0V1\xFF "s         // 6-17 model
                        + "----------"                // 18-27
                        + "V1.2\xFF\xFF\0\0 0 \0\0"s  // 28-40 version
                        + "#######"                   // 41-47
                        + "866123456789012"           // 48-62 IMEI
                        + "\r\nOK\r\n";
    ASSERT_EQ(reply.substr(48, 15), "866123456789012");
    const proto::VersionFields fields = proto::parseVersionReply(reply);
    EXPECT_EQ(fields.model, "GSM-CID V1  ");
    EXPECT_EQ(fields.version, "V1.2     0   ");
    EXPECT_EQ(fields.imei, "866123456789012");
}

TEST(VersionReply, ShortReplyIsPaddedWithSpaces)
{
    struct Case {
        Bytes reply;
        Bytes model;
        Bytes version;
        Bytes imei;
    };
    // The fields are 12, 13 and 15 bytes at offsets 6, 28 and 48, so a full reply is 63 bytes. A
    // cut reply yields what it holds of each field, right-padded with spaces; for example, 10
    // bytes give "MODE" plus 8 spaces.
    const Bytes full = "012345" + Bytes("MODEL-ABCDEF") + "xxxxxxxxxx" + "VER-1.2.3.456" +
                       "yyyyyyy" + "866123456789012";
    ASSERT_EQ(full.size(), 63u);
    const Case cases[] = {
        {"", Bytes(12, ' '), Bytes(13, ' '), Bytes(15, ' ')},
        {full.substr(0, 10), "MODE" + Bytes(8, ' '), Bytes(13, ' '), Bytes(15, ' ')},
        {full.substr(0, 30), "MODEL-ABCDEF", "VE" + Bytes(11, ' '), Bytes(15, ' ')},
        {full.substr(0, 62), "MODEL-ABCDEF", "VER-1.2.3.456", "86612345678901 "},
        {full, "MODEL-ABCDEF", "VER-1.2.3.456", "866123456789012"},
    };
    for (const Case &c : cases) {
        const proto::VersionFields fields = proto::parseVersionReply(c.reply);
        EXPECT_EQ(fields.model, c.model) << c.reply.size();
        EXPECT_EQ(fields.version, c.version) << c.reply.size();
        EXPECT_EQ(fields.imei, c.imei) << c.reply.size();
    }
}

// ---- SMS table ----

TEST(AreaPosition, EntriesRunDownThreeColumnGroups)
{
    struct Case {
        int entry;
        int column;
        int row;
    };
    // Worked rule: column = 1 + 4 × (entry / 25) and row = entry % 25 + 1, so entry 63 lands in
    // column 9, row 14.
    const Case cases[] = {{0, 1, 1},   {7, 1, 8},  {24, 1, 25}, {25, 5, 1},
                          {49, 5, 25}, {50, 9, 1}, {63, 9, 14}};
    for (const Case &c : cases) {
        const AreaPosition pos = areaPosition(c.entry);
        EXPECT_EQ(pos.column, c.column) << c.entry;
        EXPECT_EQ(pos.row, c.row) << c.entry;
    }
}

TEST(AreaRequests, ReadAndClearCarryTwoDigits)
{
    struct Case {
        int entry;
        Bytes read;
        Bytes clear;
    };
    // The entry is written as two decimal digits, zero-filled, so 7 becomes "07".
    const Case cases[] = {
        {0, "#RD00\r\n", "#WD00\r\n"},
        {7, "#RD07\r\n", "#WD07\r\n"},
        {12, "#RD12\r\n", "#WD12\r\n"},
        {63, "#RD63\r\n", "#WD63\r\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(proto::areaReadRequest(c.entry), c.read);
        EXPECT_EQ(proto::areaClearRequest(c.entry), c.clear);
    }
}

TEST(AreaRequests, WriteRequestFromTheThreeCells)
{
    struct Case {
        int entry;
        Bytes partition;
        Bytes zone;
        Bytes message;
        Bytes request;
    };
    // The payload is the partition in two characters, then the zone in three: shorter cells are
    // zero-filled on the left and longer ones keep their first characters. Then comes the message,
    // trimmed of blanks and control bytes at both ends. The empty-cell check happens before
    // trimming, so a message of only blanks still gives the partition and zone.
    const Case cases[] = {
        {12, "1", "5", "ABC", "#WD1201005ABC\r\n"},
        {0, "7", "12", "x", "#WD0007012x\r\n"},
        {5, "123", "1234", "m", "#WD0512123m\r\n"},
        {5, "BC", "FFF", "m", "#WD05BCFFFm\r\n"},
        // cells are taken as they stand; only the message is trimmed
        {5, " 1", "1 ", "m", "#WD05 101 m\r\n"},
        {5, "1", "1", "  Door open \t\r\n", "#WD0501001Door open\r\n"},
        {5, "1", "1", " \x01\x1F", "#WD0501001\r\n"},
        {5, "1", "1", "a\0b\xFF"s, "#WD0501001a\0b\xFF\r\n"s},
        {5, "1", "1", Bytes(100, 'z'), "#WD0501001" + Bytes(100, 'z') + "\r\n"},
        {5, "1", "1", "\xD6\xD0\xCE\xC4", "#WD0501001\xD6\xD0\xCE\xC4\r\n"},
        // any empty cell: no payload
        {5, "", "1", "m", "#WD05\r\n"},
        {5, "1", "", "m", "#WD05\r\n"},
        {5, "1", "1", "", "#WD05\r\n"},
        {5, "", "", "", "#WD05\r\n"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(
            sameBytes(proto::areaWriteRequest(c.entry, c.partition, c.zone, c.message), c.request))
            << "'" << c.partition << "' '" << c.zone << "' '" << c.message << "'";
    }
}

// Takes the expected values as optionals, so that a field missing from a short reply is told apart
// from one that is present but empty; the length tags each failure.
void expectFields(const proto::AreaReadFields &actual, const std::optional<Bytes> &partition,
                  const std::optional<Bytes> &zone, const std::optional<Bytes> &message,
                  std::size_t length)
{
    EXPECT_EQ(actual.partition, partition) << "length " << length;
    EXPECT_EQ(actual.zone, zone) << "length " << length;
    EXPECT_EQ(actual.message, message) << "length " << length;
}

TEST(AreaReadReply, FieldsByReplyLength)
{
    const Bytes reply = "#RD12345MNOPQRSTU";
    struct Case {
        std::size_t length;
        std::optional<Bytes> partition;
        std::optional<Bytes> zone;
        std::optional<Bytes> message;
    };
    // The partition is read from bytes 3 to 4 and the zone from 5 to 7, each as far as the reply
    // reaches. The message runs from byte 8 to two bytes before the end, so at length 11 it is
    // just "M", and at length 9 or 10 it is present but empty.
    const Case cases[] = {
        {0, std::nullopt, std::nullopt, std::nullopt},
        {1, std::nullopt, std::nullopt, std::nullopt},
        {3, std::nullopt, std::nullopt, std::nullopt},
        {4, "1", std::nullopt, std::nullopt},
        {5, "12", std::nullopt, std::nullopt},
        {6, "12", "3", std::nullopt},
        {7, "12", "34", std::nullopt},
        {8, "12", "345", std::nullopt},
        {9, "12", "345", ""},
        {10, "12", "345", ""},
        {11, "12", "345", "M"},
        {12, "12", "345", "MN"},
    };
    for (const Case &c : cases) {
        expectFields(proto::parseAreaReadReply(reply.substr(0, c.length)), c.partition, c.zone,
                     c.message, c.length);
    }
}

TEST(AreaReadReply, ZeroAndFFAreSpacesOnlyInPartitionAndZone)
{
    const Bytes reply =
        "#RD\0\xFF\xFF"
        "1\0m\0\xFFz\r\n"s;
    // Partition and zone turn 0x00 and 0xFF into spaces, while the message keeps those bytes
    // unchanged.
    expectFields(proto::parseAreaReadReply(reply), "  ", " 1 ", "m\0\xFFz"s, reply.size());
}

TEST(AreaReadReply, MessageEndsBeforeTheTerminatorAndWithinEightyBytes)
{
    const auto text = [](std::size_t n) {
        Bytes t;
        for (std::size_t i = 0; i < n; ++i)
            t.push_back(static_cast<char>('A' + i % 26));
        return t;
    };
    struct Case {
        std::size_t textLength;
        Bytes message;
    };
    // The message ends at the smaller of the reply length less two and byte 80. An 81-byte reply
    // therefore ends at 79 and yields 71 letters, and any reply of 82 bytes or more yields 72.
    const Case cases[] = {
        {59, text(59)},  // the longest the grid announces: a 69-byte reply
        {70, text(70)},  // 80 bytes: the whole working copy
        {71, text(71)},  // 81: the terminator's CR is still inside the copy
        {72, text(72)},  // 82: the terminator starts right after the copy
        {73, text(72)},  // longer: the text that fits in the copy
        {190, text(72)},
    };
    for (const Case &c : cases) {
        // What stands after byte 79 never shows up in the message.
        const Bytes reply =
            "#RD"
            "07"
            "012" +
            text(c.textLength) + "\r\n";
        expectFields(proto::parseAreaReadReply(reply), "07", "012", c.message, reply.size());
    }
}

// ---- debug monitor ----

TEST(DebugLine, ColonAndUpToNBytes)
{
    const Bytes n123(123, 'q');
    struct Case {
        Bytes buffer;
        Bytes tag;
        std::optional<Bytes> line;
    };
    const Bytes rec = "RecGprs=";
    const Bytes snd = "SendGprs=";
    // Only the first occurrence of the tag is looked at, case-sensitively. A colon must follow one
    // to three decimal digits after the "=". The result is the colon plus up to that many of the
    // following bytes; "007" counts as 7, and a payload that runs out early gives just what is
    // there.
    const Case cases[] = {
        {"RecGprs=5:hello", rec, ":hello"},
        {"RecGprs=5:helloWORLD", rec, ":hello"},
        {"SendGprs=12:abcdefghijklMORE", snd, ":abcdefghijkl"},
        {"RecGprs=123:" + n123 + "rest", rec, ":" + n123},
        {"\0\xFFjunkRecGprs=3:a\0b\r\n"s, rec, ":a\0b"s},
        {"RecGprs=0:abc", rec, ":"},
        {"RecGprs=007:abcdefghij", rec, ":abcdefg"},
        // cut short: what is there
        {"RecGprs=10:abc", rec, ":abc"},
        {"RecGprs=5:", rec, ":"},
        // the first colon of the three places
        {"RecGprs=1:2:abc", rec, ":2"},
        // no colon at the three places after "="
        {"RecGprs=5", rec, std::nullopt},
        {"RecGprs=", rec, std::nullopt},
        {"RecGprs=12", rec, std::nullopt},
        {"RecGprs=1234:abcd", rec, std::nullopt},
        {"RecGprs=:5:hello", rec, std::nullopt},
        // a length that is not decimal
        {"RecGprs=a:hello", rec, std::nullopt},
        {"RecGprs=1a:hello", rec, std::nullopt},
        {"RecGprs= 5:hello", rec, std::nullopt},
        {"RecGprs=-1:hello", rec, std::nullopt},
        {"RecGprs=$A:hello", rec, std::nullopt},
        // the tag is matched with its case
        {"recgprs=5:hello", rec, std::nullopt},
        {"SENDGPRS=5:hello", snd, std::nullopt},
        // the first occurrence only
        {"RecGprs=2:abRecGprs=3:xyz", rec, ":ab"},
        {"RecGprs=x:abRecGprs=3:xyz", rec, std::nullopt},
        // each tag on its own
        {"RecGprs=2:abSendGprs=3:xyz", rec, ":ab"},
        {"RecGprs=2:abSendGprs=3:xyz", snd, ":xyz"},
        {"RecGprs=2:ab", snd, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(proto::findDebugLine(c.buffer, c.tag), c.line) << c.tag << " in " << c.buffer;
}

TEST(DebugLineSpans, WholeLinesComeOutAndUnfinishedOnesAreHeld)
{
    struct Case {
        Bytes bytes;
        Bytes without;     // withoutDebugLines
        Bytes unfinished;  // unfinishedDebugLine
    };
    // A debug line is the tag, one to three digits, a colon, exactly that many payload bytes and
    // an optional CR LF, wherever it stands. withoutDebugLines removes every complete line.
    // unfinishedDebugLine returns a trailing piece that could still grow into one; that piece is
    // also left out of withoutDebugLines, and a lone CR counts as a possible start of the line's
    // CR LF.
    const std::vector<Case> cases = {
        {"OK\r\n", "OK\r\n", ""},
        // Before, inside and after an answer, with and without their own CR LF.
        {"RecGprs=5:hello\r\nOK\r\n", "OK\r\n", ""},
        {"00:01005tSendGprs=3:abcext\r\n", "00:01005text\r\n", ""},
        {"OK\r\nSendGprs=3:abc\r\n", "OK\r\n", ""},
        {"OK\r\nSendGprs=3:abc", "OK\r\n", ""},
        // The payload is counted, so a tag or CR LF inside it is payload.
        {"RecGprs=13:RecGprs=1:x\r\nOK", "OK", ""},
        {"SendGprs=4:a\r\nbOK\r\n", "OK\r\n", ""},
        // Two lines in a row, one of each.
        {"RecGprs=1:aSendGprs=1:b\r\nX", "X", ""},
        // Not lines: no digits, four digits, no colon, wrong case.
        {"RecGprs=:x", "RecGprs=:x", ""},
        {"RecGprs=1234:x", "RecGprs=1234:x", ""},
        {"RecGprs=5x", "RecGprs=5x", ""},
        {"recgprs=1:x", "recgprs=1:x", ""},
        // Cut off by the end of what came so far: held back, since the rest may follow.
        {"OK\r\nRecGprs=5:hel", "OK\r\n", "RecGprs=5:hel"},
        {"OK\r\nRecGprs=12", "OK\r\n", "RecGprs=12"},
        {"OK\r\nSendG", "OK\r\n", "SendG"},
        {"OK\r\nR", "OK\r\n", "R"},
        {"RecGprs=1:x\r", "", "RecGprs=1:x\r"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(proto::withoutDebugLines(c.bytes), c.without);
        EXPECT_EQ(Bytes(proto::unfinishedDebugLine(c.bytes)), c.unfinished);
    }
    // Bytes before `from` are only there to finish a line that began before them.
    EXPECT_EQ(proto::withoutDebugLines("RecGprs=5:hello\r\nOK\r\n", 12), "OK\r\n");
    EXPECT_EQ(proto::withoutDebugLines("xyOK\r\n", 2), "OK\r\n");
}

TEST(Setok, OnlyTheFiveBytes)
{
    struct Case {
        Bytes reply;
        bool setok;
    };
    // Only a reply that is exactly the five lower-case bytes counts; any extra byte, including a
    // trailing 0x00 or CR LF, makes it false.
    const Case cases[] = {
        {"setok", true}, {"setok\r\n", false}, {"\r\nsetok", false}, {"SETOK", false},
        {"seto", false}, {"", false},          {"setok\0"s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(proto::isSetok(c.reply), c.setok) << toHexDigits(c.reply);
}

}  // namespace
}  // namespace cid
