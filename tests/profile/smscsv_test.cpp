// The SMS table as CSV: RFC 4180 quoting both ways, line numbers through quoted line breaks, the
// code-page round trip, and every reason a file is refused, with the line it names.

#include "profile/smscsv.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "profile/accounts.h"
#include "profile/profile.h"
#include "protocol/constants.h"
#include "protocol/headlessforms.h"
#include "support/child.h"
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

// What each reader makes of a file, as one line: "read", or "refused", the line at fault and the
// message.
struct Reader {
    const char *name;
    std::string header;  // a good header
    std::string row;     // a good row, which may not be listed twice
    std::function<std::string(const std::string &csv)> read;
};

std::string refusedAt(int line, const std::string &message)
{
    return "refused " + std::to_string(line) + " " + message;
}

const Reader kReaders[] = {
    {"SMS table", "entry,partition,zone,text\r\n", "05,1,23,front door\r\n",
     [](const std::string &csv) {
         const auto read = smsTableFromCsv(csv, Codec("GBK"));
         return read ? std::string("read") : refusedAt(read.error().line, read.error().message);
     }},
    {"accounts", "account,imei\r\n", "12,861234567890123\r\n",
     [](const std::string &csv) {
         const auto read = readAccountsCsv(csv);
         return read ? std::string("read") : refusedAt(0, read.error().message);
     }},
};

// The address space the process holds now, in bytes.
rlim_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A file as large as a profile may be, all of it blank rows around a good header and row: read
// in a child whose address space may grow by no more than 256 MiB. A record kept per blank row
// took over a gigabyte.
TEST(CsvReaders, BlankRowsTakeNoMemoryOfTheirOwn)
{
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer reserves its memory its own way; the limit measures nothing";
    constexpr rlim_t kHeadroom = 256 * 1024 * 1024;
    for (const std::string blank : {"\r\n", ",,,\r\n"}) {
        for (const Reader &reader : kReaders) {
            SCOPED_TRACE(std::string(reader.name) + " with blank rows " +
                         (blank[0] == ',' ? "of empty fields" : "of line ends only"));
            std::string blanks = blank;
            const std::size_t fill =
                kProfileSizeLimit - blank.size() - reader.header.size() - reader.row.size();
            while (blanks.size() * 2 <= fill)
                blanks += blanks;
            blanks.append(blanks, 0, (fill - blanks.size()) / blank.size() * blank.size());
            const std::string csv = blank + reader.header + blanks + reader.row;
            ASSERT_LE(csv.size(), kProfileSizeLimit);

            const test::ChildReport report = test::runInChild([&]() -> std::vector<std::string> {
                const rlimit limit{addressSpaceInUse() + kHeadroom, addressSpaceInUse() + kHeadroom};
                if (::setrlimit(RLIMIT_AS, &limit) != 0)
                    return {"cannot limit the address space"};
                return {reader.read(csv)};
            });
            ASSERT_TRUE(report.exitedCleanly)
                << "status " << report.status << " " << test::joined(report.lines);
            EXPECT_EQ(report.lines, std::vector<std::string>{"read"});
        }
    }
}

// Past the most rows a file may hold, the file is refused at the row that passed it; blank rows
// do not count, but they do count as lines.
TEST(CsvReaders, AFileOfMoreRowsThanAnyTableIsRefusedAtTheRowPastTheLimit)
{
    const std::string says = "more rows than the 10000 a file may hold";
    for (const Reader &reader : kReaders) {
        SCOPED_TRACE(reader.name);
        // The header and the rows after it, with a blank row after every row.
        const auto file = [&](std::size_t rows) {
            std::string csv = reader.header;
            for (std::size_t i = 0; i < rows; ++i)
                csv += reader.row + "\r\n";
            return csv;
        };
        const std::string tooMany = reader.read(file(kMostCsvRows));
        // Line 1 is the header, then two lines a row: the 10 000th row after it starts on 20 000.
        const bool lined = std::string(reader.name) != "accounts";
        EXPECT_EQ(tooMany, lined ? refusedAt(20000, says) : refusedAt(0, "line 20000: " + says));
        // One row fewer is all the file may hold: it is read on, and refused for the entry or
        // unit it lists twice.
        const std::string enough = reader.read(file(kMostCsvRows - 1));
        EXPECT_EQ(enough.find("more rows"), std::string::npos) << enough;
        EXPECT_NE(enough.find("twice"), std::string::npos) << enough;
    }
}

}  // namespace
}  // namespace cid::profile
