// cidctl's text helpers: JSON strings, the version labels' padding, the account option.

#include <gtest/gtest.h>

#include "cli/format.h"

namespace cid::cli {
namespace {

TEST(CidctlFormat, JsonStringsEscapeQuotesBackslashesAndControls)
{
    EXPECT_EQ(jsonQuoted(""), "\"\"");
    EXPECT_EQ(jsonQuoted("NEXO \"A\\B\""), "\"NEXO \\\"A\\\\B\\\"\"");
    // The explicit length 7 keeps the embedded NUL, which a plain C string would cut off.
    EXPECT_EQ(jsonQuoted(std::string("a\0b\x1f\n\t\r", 7)), "\"a\\u0000b\\u001f\\n\\t\\r\"");
    EXPECT_EQ(jsonQuoted("型号/\x7f"), "\"型号/\x7f\"") << "UTF-8, slash and DEL pass";
}

// escapedLine writes controls as \r, \n, \t or \xNN and doubles backslashes. A literal backslash-r
// ("\\r") thus reads \\r while a real CR reads \r.
TEST(CidctlFormat, AnEscapedLineHoldsNoControlByteAndReadsBackUnambiguously)
{
    const struct {
        std::string given;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"\"ACK\"0001L0#1234[]", "\"ACK\"0001L0#1234[]"},
        {"a\r\nb", "a\\r\\nb"},
        {"col1\tcol2", "col1\\tcol2"},
        {std::string("nul\0bel\x07" "esc\x1b\x1f", 13), "nul\\x00bel\\x07esc\\x1b\\x1f"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        // Escaped text in the line is told apart from an escaped byte.
        {"\\r\r", "\\\\r\\r"},
        {"space ~ and UTF-8 前门 stay", "space ~ and UTF-8 前门 stay"},
        {"csi \xC2\x9B" "2J, nel \xC2\x85, nbsp \xC2\xA0 stays",
         "csi \\x9b2J, nel \\x85, nbsp \xC2\xA0 stays"},
    };
    for (const auto &c : cases) {
        const std::string shown = escapedLine(c.given);
        EXPECT_EQ(shown, c.shown) << jsonQuoted(c.given);
        // Scans each result for any byte below 0x20 or DEL, and for C2 followed by 80..9F, the
        // UTF-8 form of a C1 control. The mask 0xE0 == 0x80 matches exactly 0x80 to 0x9F.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto u = static_cast<unsigned char>(shown[i]);
            EXPECT_FALSE(u < 0x20 || u == 0x7F) << shown;
            EXPECT_FALSE(u == 0xC2 && i + 1 < shown.size() &&
                         (static_cast<unsigned char>(shown[i + 1]) & 0xE0) == 0x80)
                << shown;
        }
    }
}

// NUL, CR, LF and space all count as trailing blanks. A string of blanks only becomes empty.
TEST(CidctlFormat, TrailingBlanksGoLeadingOnesStay)
{
    EXPECT_EQ(trimTrailingBlanks("  V1.2   "), "  V1.2");
    EXPECT_EQ(trimTrailingBlanks(std::string("IMEI\0\r\n ", 8)), "IMEI");
    EXPECT_EQ(trimTrailingBlanks("            "), "");
}

// Unlike escapedLine, terminalSafe keeps newline, tab and a CR that comes right before LF. A lone
// CR, ESC, NUL, DEL and C1 controls become uppercase \xNN.
TEST(CidctlFormat, ATerminalGetsDeviceTextsWithTheirControlsEscaped)
{
    const struct {
        std::string given;
        std::string shown;
    } cases[] = {
        {"model: NEXO\n", "model: NEXO\n"},
        {"a\tb\r\n", "a\tb\r\n"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
        {"over\rwrite", "over\\x0Dwrite"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
        {"\xc2\x9b" "31m c1", "\\x9B" "31m c1"},
        {"型号 é \xc2\xa0", "型号 é \xc2\xa0"},  // UTF-8 letters and U+00A0 pass
        {"tail\r", "tail\\x0D"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(terminalSafe(c.given), c.shown) << c.given;
}

}  // namespace
}  // namespace cid::cli
