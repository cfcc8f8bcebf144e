// cidctl's text helpers: JSON strings, the version labels' padding, the account option.

#include <gtest/gtest.h>

#include "cli/format.h"

namespace cid::cli {
namespace {

TEST(CidctlFormat, JsonStringsEscapeQuotesBackslashesAndControls)
{
    EXPECT_EQ(jsonQuoted(""), "\"\"");
    EXPECT_EQ(jsonQuoted("NEXO \"A\\B\""), "\"NEXO \\\"A\\\\B\\\"\"");
    EXPECT_EQ(jsonQuoted(std::string("a\0b\x1f\n\t\r", 7)), "\"a\\u0000b\\u001f\\n\\t\\r\"");
    EXPECT_EQ(jsonQuoted("型号/\x7f"), "\"型号/\x7f\"") << "UTF-8, slash and DEL pass";
}

TEST(CidctlFormat, TrailingBlanksGoLeadingOnesStay)
{
    EXPECT_EQ(trimTrailingBlanks("  V1.2   "), "  V1.2");
    EXPECT_EQ(trimTrailingBlanks(std::string("IMEI\0\r\n ", 8)), "IMEI");
    EXPECT_EQ(trimTrailingBlanks("            "), "");
}

TEST(CidctlFormat, AccountTakesOneToFourOfTheDigitsTheBoxTakes)
{
    const struct {
        const char *given;
        std::optional<std::string> taken;
    } cases[] = {
        {"7", "7"},
        {"1234", "1234"},
        {"bcdef", std::nullopt},
        {"b1c", "B1C"},
        {"FFFF", "FFFF"},
        {"", std::nullopt},
        {"A1", std::nullopt},
        {"a1", std::nullopt},
        {"12 3", std::nullopt},
        {"0x12", std::nullopt},
        {"-1", std::nullopt},
        {"G", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountText(c.given), c.taken) << "--account '" << c.given << "'";
}

TEST(CidctlFormat, TheTableLeftByAnInterruptedWriteNamesEachRange)
{
    const struct {
        std::optional<int> unconfirmed;
        const char *done;
        const char *says;
    } cases[] = {
        {26, "written", "SMS entries 00\u201325 written, 26 not confirmed, 27\u201363 unchanged"},
        {0, "written", "SMS entries 00 not confirmed, 01\u201363 unchanged"},
        {1, "cleared", "SMS entries 00 cleared, 01 not confirmed, 02\u201363 unchanged"},
        {62, "written", "SMS entries 00\u201361 written, 62 not confirmed, 63 unchanged"},
        {63, "written", "SMS entries 00\u201362 written, 63 not confirmed"},
        {std::nullopt, "written", "SMS table unchanged"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(smsTableLeft(c.unconfirmed, c.done), c.says);
}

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
