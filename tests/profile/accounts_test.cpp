// The --accounts file of a parallel write: each unit's account number by its IMEI or its port,
// and a file refused with the line at fault.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "profile/accounts.h"
#include "support/testdata.h"

namespace cid::profile {
namespace {

// Upper-case letters come out of lower ("1b2c" gives "1B2C"), leading zeros stay ("0009"), quotes
// around a field go, and a row of blanks is skipped like an empty one.
TEST(AccountsFile, GoodFilesGiveEachUnitsAccountNumber)
{
    // A label for the trace, the file's bytes, and the two maps expected whole; an empty map means
    // no unit is keyed that way.
    const struct {
        const char *name;
        std::string csv;
        std::map<std::string, std::string> byImei, byPort;
    } cases[] = {
        {"by IMEI",
         "imei,account\r\n861234567890123,1b2c\r\n861234567890124,0009\r\n",
         {{"861234567890123", "1B2C"}, {"861234567890124", "0009"}},
         {}},
        {"by port, columns in any order, blank rows, a byte order mark, LF ends",
         "\xEF\xBB\xBF"
         "account,port\n\n12,/dev/ttyUSB0\n , \nF,\"/dev/pts/3\"\n",
         {},
         {{"/dev/ttyUSB0", "12"}, {"/dev/pts/3", "F"}}},
        {"both columns, one filled a row, blanks around fields",
         "port, imei ,account\n,  861234567890123 , 33 \n/dev/ttyACM0,,44\n",
         {{"861234567890123", "33"}},
         {{"/dev/ttyACM0", "44"}}},
        {"only a header", "imei,account\n", {}, {}},
        {"Excel semicolons, capitalised names",
         "IMEI;Account\r\n861234567890123;12\r\n",
         {{"861234567890123", "12"}},
         {}},
        {"Excel Unicode text",
         test::utf16File(u"Port\tAccount\r\n/dev/ttyUSB1\t7\r\n", true),
         {},
         {{"/dev/ttyUSB1", "7"}}},
    };
    for (const auto &c : cases) {
        // All cases share one loop, so the label is attached to every failure below.
        SCOPED_TRACE(c.name);
        const Expected<AccountsTable> t = readAccountsCsv(c.csv);
        // A refused file ends the test here with the reader's message, before the maps are read
        // through the result.
        ASSERT_TRUE(t.ok()) << t.error().message;
        EXPECT_EQ(t->byImei, c.byImei);
        EXPECT_EQ(t->byPort, c.byPort);
    }
}

// Each case gives the file, the line expected at the head of the message (0 for a fault tied to no
// line), and a piece the message must contain.
TEST(AccountsFile, ABadFileIsRefusedWithTheLineAtFault)
{
    const struct {
        std::string csv;
        int line;
        const char *says;
    } cases[] = {
        {"", 0, "no header row"},
        {"imei,account,zone\n1,2,3\n", 1, "unknown column 'zone'"},
        {"imei,account,imei\n", 1, "column 'imei' appears twice"},
        {"imei,port\n", 1, "no account column"},
        {"\naccount\n", 2, "no imei or port column"},
        {"imei,account\n861234567890123,12\n862000000000002,1A\n", 3,
         "account '1A' refused: an account number is 1 to 4"},
        {"imei,account\n861234567890123,12345\n", 2, "account '12345' refused"},
        {"imei,account\n861234567890123,\n", 2, "account '' refused"},
        {"imei,port,account\n861234567890123,/dev/a,12\n", 2, "both an IMEI and a port"},
        {"imei,port,account\n,,12\n", 2, "neither an IMEI nor a port"},
        {"imei,account\n861234567890123,12\n\n861234567890123,13\n", 4,
         "IMEI 861234567890123 is listed twice (first on line 2)"},
        {"port,account\n/dev/a,12\n/dev/a,13\n", 3, "port /dev/a is listed twice"},
        {"imei,account\n861234567890123,12,9\n", 2, "3 fields where the header has 2"},
        {"imei,account\n\"861234567890123,12\n", 2, ""},  // a quote never closed
        {"imei,account\n861234567890123,12\n\xFF,13\n", 3, "not UTF-8"},
        // What a spreadsheet makes of an IMEI column it took for numbers.
        {"imei,account\n861234567890123,12\n8.61234E+14,13\n", 3,
         "IMEI '8.61234E+14' is a number in scientific notation"},
        {"imei;account\n8,61234567890123E+14;13\n", 2, "scientific notation"},
        {"imei,account\n86123456789012,13\n", 2, "has 14 digits where a unit's has 15"},
        {"imei,account\n8612345678901230,13\n", 2, "has 16 digits"},
        {"imei,account\n86123456789O123,13\n", 2, "is not 15 digits"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.csv);
        const Expected<AccountsTable> t = readAccountsCsv(c.csv);
        ASSERT_FALSE(t.ok());
        const std::string &said = t.error().message;
        // Every refusal is a format error, whatever its cause.
        EXPECT_EQ(t.error().kind, ErrorKind::Format);
        // The line at fault leads the message; a fault of no line names none.
        if (c.line > 0)
            EXPECT_TRUE(said.starts_with("line " + std::to_string(c.line) + ": ")) << said;
        else
            EXPECT_FALSE(said.starts_with("line ")) << said;
        EXPECT_GT(said.size(), std::string("line 10: ").size());
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

TEST(AccountsFile, TheImeiWinsOverThePortAndAnUnlistedUnitGetsNothing)
{
    const Expected<AccountsTable> t =
        readAccountsCsv("imei,port,account\n861234567890123,,11\n,/dev/a,22\n,/dev/b,33\n");
    ASSERT_TRUE(t.ok()) << t.error().message;
    // Both keys are listed, and the IMEI's "11" wins over the port's "22".
    EXPECT_EQ(t->accountFor("861234567890123", "/dev/a"), "11");
    // The line each key came from is kept, the same number the duplicate message cites.
    EXPECT_EQ(t->imeiLines.at("861234567890123"), 2);
    EXPECT_EQ(t->portLines.at("/dev/b"), 4);
    // An IMEI that is not listed falls back to the port.
    EXPECT_EQ(t->accountFor("999", "/dev/a"), "22");
    EXPECT_EQ(t->accountFor("", "/dev/b"), "33");
    // When neither key is listed the result is empty, not an empty account.
    EXPECT_EQ(t->accountFor("999", "/dev/c"), std::nullopt);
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
    // The message names the input, since this loop has no trace of its own.
    for (const auto &c : cases)
        EXPECT_EQ(accountText(c.given), c.taken) << "--account '" << c.given << "'";
}

}  // namespace
}  // namespace cid::profile
