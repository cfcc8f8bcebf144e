// The SMS table as CSV: RFC 4180 quoting both ways, line numbers through quoted line breaks, the
// code-page round trip, and every reason a file is refused, with the line it names.

#include "profile/smscsv.h"

#include <gtest/gtest.h>

#include "protocol/constants.h"
#include "protocol/headlessforms.h"
#include "support/expected.h"

namespace cid::profile {
namespace {

using namespace std::string_literals;

TEST(Csv, RowsQuoteOnlyWhatMustBeQuoted)
{
    const struct {
        std::vector<std::string> fields;
        std::string row;
    } cases[] = {
        {{"05", "1", "23", "front door"}, "05,1,23,front door\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"one\r\ntwo", "x"}, "\"one\r\ntwo\",x\r\n"},
        {{"lf\n"}, "\"lf\n\"\r\n"},
        {{"cr\r"}, "\"cr\r\"\r\n"},
        {{"", " padded ", ""}, ", padded ,\r\n"},
        {{"前门"}, "前门\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(csvRow(c.fields), c.row);
}

TEST(Csv, ParsesQuotedFieldsAndNumbersTheLineEachRecordStartsOn)
{
    const struct {
        const char *name;
        std::string text;
        std::vector<CsvRecord> records;
    } cases[] = {
        {"CR LF rows", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"LF rows, no final line break", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"CR rows", "a\rb\r", {{1, {"a"}}, {2, {"b"}}}},
        {"quoted comma, quote and empty field",
         "\"a,b\",\"x\"\"y\"\"\",\"\"\n",
         {{1, {"a,b", "x\"y\"", ""}}}},
        {"a CR LF inside a field counts as a line",
         "1,\"one\r\ntwo\"\r\n2,three\r\n",
         {{1, {"1", "one\r\ntwo"}}, {3, {"2", "three"}}}},
        {"LF and lone CR inside a field", "\"a\nb\rc\"\nd\n", {{1, {"a\nb\rc"}}, {4, {"d"}}}},
        {"empty fields at both ends", ",x,\n", {{1, {"", "x", ""}}}},
        {"a blank line is one empty field", "a\n\nb\n", {{1, {"a"}}, {2, {""}}, {3, {"b"}}}},
        {"nothing", "", {}},
    };
    for (const auto &c : cases) {
        const auto parsed = parseCsv(c.text);
        ASSERT_TRUE(test::succeeded(parsed)) << c.name;
        ASSERT_EQ(parsed->size(), c.records.size()) << c.name;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ((*parsed)[i].line, c.records[i].line) << c.name << " record " << i;
            EXPECT_EQ((*parsed)[i].fields, c.records[i].fields) << c.name << " record " << i;
        }
    }
}

TEST(Csv, MalformedTextIsRefusedAtItsLine)
{
    const struct {
        const char *name;
        std::string text;
        int line;
        const char *says;
    } cases[] = {
        {"a quote never closed", "a\n\"b,\nc\nd\n", 2, "never closed"},
        {"never closed after a quoted line break", "\"x\r\ny\"\r\n1,\"open\r\n", 3, "never closed"},
        {"a quote inside a plain field", "a\nb\"c\n", 2, "quote inside a field"},
        {"text after a closing quote", "a\n\n\"b\"c,d\n", 3, "after the closing quote"},
    };
    for (const auto &c : cases) {
        const auto parsed = parseCsv(c.text);
        ASSERT_FALSE(parsed.ok()) << c.name;
        const CsvRefusal &refused = parsed.error();
        EXPECT_NE(refused.message.find(c.says), std::string::npos)
            << c.name << ": " << refused.message;
        EXPECT_EQ(refused.line, c.line) << c.name;
    }
}

// GBK bytes: 前门 (front door), 后窗 (back window).
const Bytes kFrontDoor = "\xC7\xB0\xC3\xC5";
const Bytes kBackWindow = "\xBA\xF3\xB4\xB0";

TEST(SmsCsv, ExportsEveryEntryAndReadsBackTheSameBytes)
{
    const Codec gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    SmsTable table;
    // As a unit's unwritten entry reads back: blanks for 0xFF in the partition and zone.
    for (SmsRow &row : table)
        row = {"  ", "   ", ""};
    table[0] = {"01", "002", kFrontDoor + ", \"main\""};
    table[25] = {"Bc", "00F", kBackWindow};
    table[63] = {"12", "345", "a\xFFz"};  // a byte GBK does not decode stays that byte

    HeadlessForms forms;
    putSmsTable(table, forms);
    const AreaPosition last = areaPosition(63);
    EXPECT_EQ(forms.cell(last.column + 2, last.row), "a\xFFz") << "entry 63 in its grid cell";
    const std::string csv = smsTableToCsv(smsTableOf(forms), gbk);

    std::string expected =
        "entry,partition,zone,text\r\n"
        "00,01,002,\"前门, \"\"main\"\"\"\r\n";
    for (int n = 1; n <= 62; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        expected += n == 25 ? "25,Bc,00F,后窗\r\n" : number + ",,,\r\n";
    }
    expected += "63,12,345,a\xEF\x9F\xBFz\r\n";
    EXPECT_EQ(csv, expected);

    const auto back = smsTableFromCsv(csv, gbk);
    ASSERT_TRUE(back.ok()) << back.error().line << ": " << back.error().message;
    for (std::size_t n = 0; n < table.size(); ++n) {
        const SmsRow want = trimControl(table[n].partition).empty() ? SmsRow{} : table[n];
        EXPECT_EQ((*back)[n].partition, want.partition) << n;
        EXPECT_EQ((*back)[n].zone, want.zone) << n;
        EXPECT_EQ((*back)[n].text, want.text) << n;
    }
}

static_assert(kSmsEntries == proto::kAreaEntries);

TEST(SmsCsv, ATableHeldAsTextWritesTheSameFileAsTheBytesItDecodesFrom)
{
    const Codec gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    const struct {
        const char *name;
        SmsRow bytes;
        SmsTextRow text;
    } cases[] = {
        {"unwritten", {"  ", "   ", ""}, {"  ", "   ", ""}},
        {"Chinese with a comma and quotes",
         {"01", "002", kFrontDoor + ", \"main\""},
         {"01", "002", "前门, \"main\""}},
        {"blanks and control bytes at the ends",
         {" 1\x01", "\t02 ", "  both ends kept  "},
         {" 1\x01", "\t02 ", "  both ends kept  "}},
        {"a byte GBK does not decode", {"12", "345", "a\xFFz"}, {"12", "345", "a\xEF\x9F\xBFz"}},
        {"a line break inside the text", {"3", "4", "x\r\ny"}, {"3", "4", "x\r\ny"}},
    };
    SmsTable table;
    SmsTextTable texts;
    std::size_t entry = 0;
    for (const auto &c : cases) {
        table[entry] = c.bytes;
        texts[entry] = c.text;
        ++entry;
    }
    EXPECT_EQ(smsTextsToCsv(texts), smsTableToCsv(table, gbk));
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SmsTable one;
        SmsTextTable oneText;
        one[n] = cases[n].bytes;
        oneText[n] = cases[n].text;
        EXPECT_EQ(smsTextsToCsv(oneText), smsTableToCsv(one, gbk)) << cases[n].name;
    }

    // A character the code page cannot hold goes into the file as it is.
    SmsTextTable polish;
    polish[9] = {"1", "2", "łąka"};
    const std::string csv = smsTextsToCsv(polish);
    EXPECT_NE(csv.find("\r\n09,1,2,łąka\r\n"), std::string::npos) << csv;
}

TEST(SmsCsv, ReadsColumnsByNameRowsInAnyOrderAndLeavesUnlistedEntriesEmpty)
{
    const Codec gbk("GBK");
    const std::string csv =
        "\xEF\xBB\xBF"  // a spreadsheet's byte order mark
        "text,zone,entry,partition\n"
        "后窗,5,63,7\n"
        ",,,\n"
        "\n"
        "  spaced  ,12,7,b\n";
    const auto read = smsTableFromCsv(csv, gbk);
    ASSERT_TRUE(read.ok()) << read.error().line << ": " << read.error().message;
    for (std::size_t n = 0; n < read->size(); ++n) {
        const SmsRow &row = (*read)[n];
        if (n == 63) {
            EXPECT_EQ(row.partition, "7");
            EXPECT_EQ(row.zone, "5");
            EXPECT_EQ(row.text, kBackWindow);
        } else if (n == 7) {
            EXPECT_EQ(row.partition, "b");
            EXPECT_EQ(row.zone, "12");
            EXPECT_EQ(row.text, "  spaced  ") << "the write trims the text, not the file";
        } else {
            EXPECT_TRUE(row.partition.empty() && row.zone.empty() && row.text.empty()) << n;
        }
    }
    EXPECT_TRUE(smsTableFromCsv("entry,partition,zone,text\r\n", gbk).ok()) << "an empty table";
}

TEST(SmsCsv, RefusesABadFileNamingTheLine)
{
    const Codec gbk("GBK");
    const std::string header = "entry,partition,zone,text\n";
    const struct {
        const char *name;
        std::string csv;
        int line;
        const char *says;
    } cases[] = {
        {"an empty file", "", 0, "no header row"},
        {"only a byte order mark and blank lines", "\xEF\xBB\xBF\n\n", 0, "no header row"},
        {"a column missing", "entry,partition,zone\n", 1, "no column 'text'"},
        {"an unknown column", "entry,partition,zone,text,note\n", 1, "unknown column 'note'"},
        {"a column twice", "entry,zone,partition,zone,text\n", 1, "column 'zone' given twice"},
        {"a header after blank lines", "\n" + header + "1,2\n", 3,
         "2 fields where the header has 4"},
        {"too many fields", header + "1,2,3,x,y\n", 2, "5 fields"},
        {"not UTF-8", header + "1,2,3,\xC7\xB0\xC3\xC5\n", 2, "not UTF-8"},
        {"entry 64", header + "64,1,2,x\n", 2, "entry '64' is not an entry number"},
        {"entry -1", header + "-1,1,2,x\n", 2, "entry '-1'"},
        {"entry 001", header + "001,1,2,x\n", 2, "entry '001'"},
        {"no entry number", header + ",1,2,x\n", 2, "entry ''"},
        {"an entry twice", header + "5,1,2,x\n6,1,2,y\n05,1,2,z\n", 4,
         "entry 05 is listed twice (also on line 2)"},
        {"partition A", header + "3,A,2,x\n", 2, "entry 03 partition holds 'A' (U+0041)"},
        {"a blank in a zone", header + "3,1,2 ,x\n", 2, "entry 03 zone holds ' ' (U+0020)"},
        {"a full-width digit", header + "3,1,\xEF\xBC\x91,x\n", 2, "zone holds '１' (U+FF11)"},
        {"partition of three", header + "3,123,2,x\n", 2, "partition '123' is longer than 2"},
        {"zone of four", header + "3,1,1234,x\n", 2, "zone '1234' is longer than 3"},
        {"a character GBK lacks", header + "3,1,2,\xC5\x82\n", 2,
         "text holds 'ł' (U+0142), which code page GBK cannot hold"},
        {"a line break inside a text, after one that the write trims",
         header + "1,1,2,\"a\r\n\"\r\n2,1,2,\"c\nd\"\n", 4, "entry 02 text holds a control"},
        {"a tab inside a text", header + "3,1,2,a\tb\n", 2, "control character"},
        {"a zone but no partition", header + "3,,2,x\n", 2,
         "entry 03 is incomplete: it has no partition"},
        {"no zone", header + "3,1,,x\n", 2, "it has no zone"},
        {"no text", header + "3,1,2,\n", 2, "it has no text"},
        {"a text of blanks", header + "3,1,2,\"  \"\n", 2, "it has no text"},
        {"an unterminated quote", header + "1,1,2,x\n2,1,2,\"open\n3,1,2,y\n", 3, "never closed"},
        {"a stray quote", header + "1,1,2,say \"hi\"\n", 2, "quote inside a field"},
    };
    for (const auto &c : cases) {
        const auto read = smsTableFromCsv(c.csv, gbk);
        ASSERT_FALSE(read.ok()) << c.name;
        const CsvRefusal &refused = read.error();
        EXPECT_EQ(refused.kind, ErrorKind::Format) << c.name;
        EXPECT_NE(refused.message.find(c.says), std::string::npos)
            << c.name << ": " << refused.message;
        EXPECT_EQ(refused.line, c.line) << c.name;
    }
}

}  // namespace
}  // namespace cid::profile
