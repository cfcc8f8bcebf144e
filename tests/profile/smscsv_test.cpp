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
#include "support/testdata.h"

namespace cid::profile {
namespace {

using namespace std::string_literals;

// Each case pairs the fields with the exact row csvRow must build. A field is quoted only when it
// holds a comma, a quote, a CR or an LF, and a quote inside it is doubled. Blanks at the ends,
// empty fields and non-ASCII text go out bare. Every row ends in CR LF, even when its last field
// ends in a lone LF or CR of its own.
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
        // Sizes are checked first, and with ASSERT, so the loop below never indexes past the end
        // of either vector.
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
        // Only a phrase of the message is matched, so the words around it may change without
        // breaking these cases.
        EXPECT_NE(refused.message.find(c.says), std::string::npos)
            << c.name << ": " << refused.message;
        EXPECT_EQ(refused.line, c.line) << c.name;
    }
}

// GBK bytes: 前门 (front door), 后窗 (back window).
const Bytes kFrontDoor = "\xC7\xB0\xC3\xC5";
const Bytes kBackWindow = "\xBA\xF3\xB4\xB0";

// Every entry is written as blanks, and three entries get data. The table then goes through the
// form grid and back before export, so the grid path is covered as well. The export must list all
// entries in order with two-digit numbers, turn the GBK bytes into UTF-8, and leave blank entries
// as empty fields. Reading the file back with the same codec must return the original bytes.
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

    // putSmsTable fills the grid and smsTableOf reads it back; the CSV is built from the table
    // that comes back.
    HeadlessForms forms;
    putSmsTable(table, forms);
    const AreaPosition last = areaPosition(63);
    // The text cell sits two columns right of the position areaPosition gives for the entry, and
    // it must hold the raw bytes, 0xFF included.
    EXPECT_EQ(forms.cell(last.column + 2, last.row), "a\xFFz") << "entry 63 in its grid cell";
    const std::string csv = smsTableToCsv(smsTableOf(forms), gbk);

    std::string expected =
        "entry,partition,zone,text\r\n"
        "00,01,002,\"前门, \"\"main\"\"\"\r\n";
    // Entries 1 to 62 get a zero-padded number, so n = 7 gives "07,,,\r\n". Only entry 25 has
    // data; the others had blank partitions and so export as three empty fields.
    for (int n = 1; n <= 62; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        expected += n == 25 ? "25,Bc,00F,后窗\r\n" : number + ",,,\r\n";
    }
    // The byte 0xFF that GBK does not decode comes out as the three bytes between "a" and "z". The
    // read-back loop below requires them to turn into 0xFF again.
    expected += "63,12,345,a\xEF\x9F\xBFz\r\n";
    EXPECT_EQ(csv, expected);

    const auto back = smsTableFromCsv(csv, gbk);
    ASSERT_TRUE(back.ok()) << back.error().line << ": " << back.error().message;
    for (std::size_t n = 0; n < table.size(); ++n) {
        // An entry whose partition is empty after trimControl is expected back as an all-empty
        // SmsRow, not as the blanks it was written with.
        const SmsRow want = trimControl(table[n].partition).empty() ? SmsRow{} : table[n];
        EXPECT_EQ((*back)[n].partition, want.partition) << n;
        EXPECT_EQ((*back)[n].zone, want.zone) << n;
        EXPECT_EQ((*back)[n].text, want.text) << n;
    }
}

// The SMS table must have as many entries as the protocol's area, so a change to one count breaks
// the build instead of the tables drifting apart.
static_assert(kSmsEntries == proto::kAreaEntries);

// SmsTextTable holds text already in UTF-8, and smsTextsToCsv writes it with no codec. Its file
// must match, byte for byte, what smsTableToCsv writes from the GBK bytes of the same entries.
// That holds for blanks and control bytes kept at the ends, the replacement for an undecodable
// byte, and a quoted line break. The cases are checked once all together and then each alone.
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
    // The cases fill entries 0, 1, 2 and so on, in order.
    std::size_t entry = 0;
    for (const auto &c : cases) {
        table[entry] = c.bytes;
        texts[entry] = c.text;
        ++entry;
    }
    EXPECT_EQ(smsTextsToCsv(texts), smsTableToCsv(table, gbk));
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        // Each case alone, in its own entry number n, so a row that matches only because of its
        // neighbours still fails.
        SmsTable one;
        SmsTextTable oneText;
        one[n] = cases[n].bytes;
        oneText[n] = cases[n].text;
        EXPECT_EQ(smsTextsToCsv(oneText), smsTableToCsv(one, gbk)) << cases[n].name;
    }

    // A character the code page cannot hold goes into the file as it is.
    SmsTextTable polish;
    // "łąka" has no GBK form, but the text path uses no code page, so it is written unchanged.
    // Entry 9 is numbered "09", and the match is framed by CR LF so it must be a whole row.
    polish[9] = {"1", "2", "łąka"};
    const std::string csv = smsTextsToCsv(polish);
    EXPECT_NE(csv.find("\r\n09,1,2,łąka\r\n"), std::string::npos) << csv;
}

// The byte order mark is dropped and columns are found by their header names, whatever their
// order. A row of empty fields and a blank line are skipped without touching any entry. Entry 63
// gets zone 5 and partition 7, with its UTF-8 text turned into GBK bytes. Entry 7 keeps the blanks
// around its text. Every entry no row names stays empty.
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
    // A header with no rows is a valid, empty table.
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
        {"neither UTF-8 nor the code page", header + "1,2,3,\xC7\xB0\xFF\n", 2,
         "neither UTF-8 nor GBK text"},
        {"not UTF-8 after UTF-8's byte order mark",
         "\xEF\xBB\xBF" + header + "1,2,3,\xC7\xB0\xC3\xC5\n", 2, "not UTF-8 text"},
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
        // Besides the message phrase and line, each case must also be a format error, so a refusal
        // of another kind fails even with the right words.
        EXPECT_EQ(refused.kind, ErrorKind::Format) << c.name;
        EXPECT_NE(refused.message.find(c.says), std::string::npos)
            << c.name << ": " << refused.message;
        EXPECT_EQ(refused.line, c.line) << c.name;
    }
}

// Widens each UTF-16 unit to a code point of its own and encodes the result with Codec::toUtf8.
std::string utf8(std::u16string_view text)
{
    std::u32string wide;
    for (const char16_t unit : text)
        wide.push_back(unit);  // the texts here are all in the BMP
    return Codec::toUtf8(wide);
}

// Utf8Bom is UTF-8 with its byte order mark in front; Gbk goes from the text to UTF-8 and then
// through the code page.
enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Gbk };

// How a spreadsheet saves rows: the separator between fields, a field quoted where it must be
// (it holds the separator or a quote) or every field quoted, each row ended, then encoded.
struct Saving {
    char16_t separator;
    bool quoteAll;
    std::u16string_view lineEnd;
    Encoding encoding;
};

// Builds the whole text before encoding it. Fields are joined by the separator, and every row ends
// with lineEnd, the last one too. A field holding the separator or a quote, or any field when
// quoteAll is set, is wrapped in quotes with each quote inside doubled. With ';' as separator, 前门,
// "main" holds a quote and so becomes "前门, ""main""". With ',' it holds the comma as well.
std::string savedAs(const std::vector<std::vector<std::u16string>> &rows, const Saving &how,
                    const Codec &gbk)
{
    std::u16string text;
    for (const auto &row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::u16string &field = row[i];
            if (i > 0)
                text += how.separator;
            // Only the separator and the quote force quoting here; no field in these rows holds a
            // line break.
            if (!how.quoteAll &&
                field.find_first_of(std::u16string{how.separator, u'"'}) == std::u16string::npos) {
                text += field;
                continue;
            }
            text += u'"';
            for (const char16_t c : field)
                text += c == u'"' ? u"\"\"" : std::u16string(1, c);
            text += u'"';
        }
        text += how.lineEnd;
    }
    switch (how.encoding) {
        case Encoding::Utf8:
            return utf8(text);
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + utf8(text);
        case Encoding::Utf16Le:
            return test::utf16File(text, true);
        case Encoding::Utf16Be:
            return test::utf16File(text, false);
        case Encoding::Gbk:
            // GBK encoding takes code points, so the text is turned into UTF-8 first and then
            // parsed back with Codec::fromUtf8.
            return gbk.encode(Codec::fromUtf8(utf8(text)));
    }
    // Reached only for a value outside the five enumerators.
    return {};
}

// The same table as each spreadsheet saves it: comma, semicolon or tab between the fields;
// UTF-8 with or without a byte order mark, UTF-16 LE or BE with one, or GBK (the "CSV" of a
// Chinese Windows); CR LF or LF; quoted where a field must be, or everywhere. Each reads as the
// same table, and says how it was read.
TEST(SpreadsheetFiles, EveryWayASpreadsheetSavesTheTableReadsAsTheSameTable)
{
    const Codec gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    const std::vector<std::vector<std::u16string>> rows = {
        {u"entry", u"partition", u"zone", u"text"},
        {u"00", u"01", u"002", u"前门, \"main\""},
        {u"07", u"3", u"4", u"  spaced  "},
        {u"25", u"Bc", u"00F", u"后窗; 北侧"},
        {u"63", u"12", u"345", u"last"},
    };
    // The expected bytes: text decoded from the file is held in GBK, and entry 25's text keeps its
    // "; ", a separator inside a quoted field in the semicolon files.
    SmsTable want;
    want[0] = {"01", "002", kFrontDoor + ", \"main\""};
    want[7] = {"3", "4", "  spaced  "};
    want[25] = {"Bc", "00F", kBackWindow + "; \xB1\xB1\xB2\xE0"};
    want[63] = {"12", "345", "last"};

    const struct {
        Encoding encoding;
        const char *name;  // as the reader names it
    } encodings[] = {
        {Encoding::Utf8, "UTF-8"},        {Encoding::Utf8Bom, "UTF-8"},
        {Encoding::Utf16Le, "UTF-16 LE"}, {Encoding::Utf16Be, "UTF-16 BE"},
        {Encoding::Gbk, "GBK"},
    };
    // Three separators, five encodings, two line ends and two quoting styles make 60 files, each
    // of which must read as want.
    for (const char16_t separator : {u',', u';', u'\t'}) {
        for (const auto &encoding : encodings) {
            for (const std::u16string_view lineEnd : {u"\r\n", u"\n"}) {
                for (const bool quoteAll : {false, true}) {
                    // The separator is printed as its number, which gives 44, 59 or 9.
                    SCOPED_TRACE(testing::Message()
                                 << "separator " << int(separator) << ", " << encoding.name
                                 << (encoding.encoding == Encoding::Utf8Bom ? " BOM" : "")
                                 << (lineEnd.size() == 2 ? ", CR LF" : ", LF")
                                 << (quoteAll ? ", all quoted" : ""));
                    const std::string file =
                        savedAs(rows, {separator, quoteAll, lineEnd, encoding.encoding}, gbk);
                    CsvFormat format;
                    const auto read = smsTableFromCsv(file, gbk, &format);
                    ASSERT_TRUE(read.ok()) << read.error().line << ": " << read.error().message;
                    for (std::size_t n = 0; n < want.size(); ++n) {
                        EXPECT_EQ((*read)[n].partition, want[n].partition) << n;
                        EXPECT_EQ((*read)[n].zone, want[n].zone) << n;
                        EXPECT_EQ((*read)[n].text, want[n].text) << n;
                    }
                    // Both UTF-8 variants, with and without the mark, must report "UTF-8".
                    EXPECT_EQ(format.encoding, encoding.name);
                    EXPECT_EQ(format.separator, static_cast<char>(separator));
                }
            }
        }
    }
}

// Header names are matched with case ignored and blanks around them trimmed, inside quotes too
// ("Entry " and " Zone"). The separator comes from the header row, and columns in any order still
// put 12 into the partition and 34 into the zone of entry 05.
TEST(SpreadsheetFiles, HeaderNamesAreMatchedWhateverTheirCaseAndTheBlanksAroundThem)
{
    const Codec gbk("GBK");
    const struct {
        std::string header;
        std::string row;
    } cases[] = {
        {"Entry,Partition,Zone,Text", "05,12,34,x"},
        {"ENTRY,PARTITION,ZONE,TEXT", "05,12,34,x"},
        {" entry , Partition,zone  ,Text", "05,12,34,x"},
        {"Entry;Partition;Zone;Text", "05;12;34;x"},
        {"\"Entry \";\" Zone\";Partition;text", "05;34;12;x"},
        {"eNtRy\tzone\tpartition\tTEXT", "05\t34\t12\tx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        const auto read = smsTableFromCsv(c.header + "\r\n" + c.row + "\r\n", gbk);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ((*read)[5].partition, "12");
        EXPECT_EQ((*read)[5].zone, "34");
        EXPECT_EQ((*read)[5].text, "x");
    }
    // Names that differ only in case are the same column; a name the table lacks is said as the
    // file gives it.
    const struct {
        std::string header;
        CsvProblem problem;
        std::vector<std::string> arguments;
    } refused[] = {
        {"Entry,entry,zone,text\r\n", CsvProblem::ColumnTwice, {"entry"}},
        {"Entry,Partition,Zone, Txt \r\n", CsvProblem::UnknownColumn, {" Txt "}},
    };
    for (const auto &c : refused) {
        const auto read = smsTableFromCsv(c.header, gbk);
        ASSERT_FALSE(read.ok()) << c.header;
        EXPECT_EQ(read.error().problem, c.problem) << c.header;
        EXPECT_EQ(read.error().arguments, c.arguments) << c.header;
        EXPECT_EQ(read.error().line, 1) << c.header;
    }
}

// Files a spreadsheet saved, with one thing wrong in each: the refusal names that thing, at a
// line the file has (the reasons once given were about quotes a semicolon file never held, at
// lines past a UTF-16 file's end).
TEST(SpreadsheetFiles, ARefusalNamesTheRealCauseAtALineTheFileHas)
{
    const Codec gbk("GBK");
    const struct {
        const char *name;
        std::string file;
        CsvProblem problem;
        int line;
        const char *says;
    } cases[] = {
        {"Excel semicolons, UTF-8 with its mark, a quoted quote, then entry 64",
         "\xEF\xBB\xBF"
         "entry;partition;zone;text\r\n01;1;2;\"say \"\"hi\"\"\"\r\n64;1;2;x\r\n",
         CsvProblem::NotAnEntryNumber, 3, "entry '64' is not an entry number"},
        {"Excel Unicode text, a zone too long on its last line",
         test::utf16File(u"entry\tpartition\tzone\ttext\r\n01\t1\t2\tx\r\n02\t1\t1234\t后窗\r\n",
                         true),
         CsvProblem::ZoneTooLong, 3, "entry 02 zone '1234' is longer than 3 characters"},
        {"UTF-16 BE, an entry listed twice",
         test::utf16File(u"entry,partition,zone,text\r\n01,1,2,x\r\n1,1,2,y\r\n", false),
         CsvProblem::EntryTwice, 3, "entry 01 is listed twice (also on line 2)"},
        {"GBK semicolons, a word where the entry number goes",
         "entry;partition;zone;text\r\nentry\xC7\xB0\xC3\xC5;1;2;x\r\n",
         CsvProblem::NotAnEntryNumber, 2, "entry 'entry前门' is not an entry number"},
        {"UTF-16 LE cut short by a byte",
         test::utf16File(u"entry\tpartition\tzone\ttext\r\n01\t1\t2\tx\r\n", true) + "\x30",
         CsvProblem::NotUtf16, 3, "not UTF-16 text"},
        {"UTF-16 LE with half a surrogate pair",
         test::utf16File(u"entry\tpartition\tzone\ttext\r\n01\t1\t2\tx\xD800y\r\n", true),
         CsvProblem::NotUtf16, 2, "not UTF-16 text"},
        {"UTF-16 LE without its byte order mark",
         test::utf16File(u"entry\tpartition\tzone\ttext\r\n", true).substr(2), CsvProblem::ZeroByte,
         1, "a zero byte"},
        {"UTF-8's byte order mark, then GBK",
         "\xEF\xBB\xBF"
         "entry,partition,zone,text\r\n01,1,2,\xC7\xB0\xC3\xC5\r\n",
         CsvProblem::NotUtf8, 2, "not UTF-8 text"},
        {"neither UTF-8 nor GBK on line 4",
         "entry,partition,zone,text\n01,1,2,\xC7\xB0\n\n02,1,2,\xFF\n",
         CsvProblem::NotUtf8NorCodePage, 4, "neither UTF-8 nor GBK text"},
        {"tabs, a quote inside a plain field",
         "entry\tpartition\tzone\ttext\n01\t1\t2\tsay \"hi\"\n", CsvProblem::QuoteInsideField, 2,
         "a quote inside a field"},
        {"semicolons in the header, commas in a row", "entry;partition;zone;text\r\n01,1,2,x\r\n",
         CsvProblem::FieldCount, 2, "1 fields where the header has 4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = smsTableFromCsv(c.file, gbk);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().problem, c.problem) << read.error().message;
        EXPECT_EQ(read.error().line, c.line);
        EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
    }
}

// A UTF-8 or UTF-16 mark decides the encoding on its own, and UTF-16 pairs make characters past
// the BMP. Without a mark, bytes valid as UTF-8 are read as UTF-8. Otherwise the code page is
// tried if one is given, and if not the file is refused as NotUtf8. Overlong forms and encoded
// surrogates are not valid UTF-8.
TEST(CsvText, EachEncodingIsTakenAsItsMarkOrItsBytesSay)
{
    const Codec gbk("GBK");
    const struct {
        const char *name;
        std::string bytes;
        bool withCodePage;
        std::string text;  // empty: refused
        const char *encoding;
    } cases[] = {
        {"ASCII", "a,b\r\n", true, "a,b\r\n", "UTF-8"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xE5\x89\x8D", true, "前", "UTF-8"},
        {"UTF-8 without", "\xE5\x89\x8D", false, "前", "UTF-8"},
        {"UTF-16 LE, a character past the BMP", test::utf16File(u"a\U0001F600", true), true,
         "a\U0001F600", "UTF-16 LE"},
        {"UTF-16 BE, a character past the BMP", test::utf16File(u"\U0001F600b", false), false,
         "\U0001F600b", "UTF-16 BE"},
        {"UTF-16 with only its mark", "\xFF\xFE", true, "", "UTF-16 LE"},
        {"GBK", "\xC7\xB0\xC3\xC5", true, "前门", "GBK"},
        {"GBK with no code page to fall back on", "\xC7\xB0\xC3\xC5", false, "", ""},
        {"an overlong UTF-8 form is no UTF-8", "\xC0\xAF", false, "", ""},
        {"an encoded surrogate is no UTF-8", "\xED\xA0\x80", false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = csvFileText(c.bytes, c.withCodePage ? &gbk : nullptr);
        // Refused cases are marked by an empty encoding name, not empty text, since a UTF-16 file
        // holding only its mark reads as empty text.
        if (c.encoding[0] == '\0') {
            ASSERT_FALSE(text.ok());
            EXPECT_EQ(text.error().problem, CsvProblem::NotUtf8);
            continue;
        }
        ASSERT_TRUE(test::succeeded(text));
        EXPECT_EQ(text->text, c.text);
        EXPECT_EQ(text->encoding, c.encoding);
    }
}

// The separator is taken from the first row that holds more than blanks and separators, counting
// commas, semicolons and tabs outside quotes. "a;b;c,d" has two semicolons to one comma and gives
// ';'. A tie, as in "a,b;c", goes to the comma, and so does a file with no row to decide it.
TEST(CsvText, TheHeaderRowDecidesTheSeparator)
{
    const struct {
        std::string text;
        char separator;
    } cases[] = {
        {"entry,partition,zone,text\r\n1;2;3;4\r\n", ','},
        {"entry;partition;zone;text\r\n1,2,3,4\r\n", ';'},
        {"entry\tpartition\tzone\ttext", '\t'},
        {"\"a;b\",c\n", ','},                 // a separator inside quotes is text
        {"\"a\nb;c;d\",e\n", ','},            // so is a line break
        {"\r\n;;;\r\n , ,\r\nx;y\r\n", ';'},  // rows of blanks and separators come before it
        {"a,b;c\n", ','},                     // a tie goes to the comma
        {"a;b;c,d\n", ';'},
        {"entry\n", ','},
        {"", ','},
    };
    for (const auto &c : cases)
        EXPECT_EQ(csvSeparator(c.text), c.separator) << c.text;
}

// What each reader makes of a file, as one line: "read", or "refused", the line at fault and the
// message.
struct Reader {
    const char *name;
    std::string header;  // a good header
    std::string row;     // a good row, which may not be listed twice
    std::function<std::string(const std::string &csv)> read;
};

// Builds the line a refusal is reported as: "refused", the line, then the message.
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
            // Blank rows double until another doubling would pass fill, then a whole number of
            // rows is appended from the front. With a two-byte row and fill 11, blanks grows 2, 4,
            // 8, and then (11 − 8) / 2 × 2 = 2 bytes are added, making 10.
            std::string blanks = blank;
            const std::size_t fill =
                kProfileSizeLimit - blank.size() - reader.header.size() - reader.row.size();
            while (blanks.size() * 2 <= fill)
                blanks += blanks;
            blanks.append(blanks, 0, (fill - blanks.size()) / blank.size() * blank.size());
            const std::string csv = blank + reader.header + blanks + reader.row;
            ASSERT_LE(csv.size(), kProfileSizeLimit);

            // The limit is set inside the child, so the test process keeps its own. If setrlimit
            // fails, the child reports a line other than "read", and the check below fails.
            const test::ChildReport report = test::runInChild([&]() -> std::vector<std::string> {
                const rlimit limit{addressSpaceInUse() + kHeadroom, addressSpaceInUse() + kHeadroom};
                if (::setrlimit(RLIMIT_AS, &limit) != 0)
                    return {"cannot limit the address space"};
                return {reader.read(csv)};
            });
            // A child that runs out of memory and dies does not exit cleanly, and its status and
            // any lines it wrote are printed.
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
