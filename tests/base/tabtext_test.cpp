// Cells on the clipboard as spreadsheets exchange them: tab-separated rows, quoted where a value
// holds a tab, a line end or a quote.

#include "base/tabtext.h"

#include <gtest/gtest.h>

namespace cid {
namespace {

// The cases fix the reader's line rules. Empty text gives no rows, and a final line end closes the
// last row without opening another, so "\n" is one row holding one empty value and "12\n\n" is two
// rows. A CR is dropped only when an LF follows it.
TEST(TabText, ReadsWhatSpreadsheetsPutOnTheClipboard)
{
    struct Case {
        const char *name;
        std::string_view text;
        TabRows rows;
    };
    // A quote starts a quoted value only at the value's start; elsewhere it is an ordinary byte.
    // Inside quotes, a doubled quote stands for one, text after the closing quote is joined on
    // ("ab"cd gives abcd), and a quote never closed runs to the end of the text.
    const Case cases[] = {
        {"nothing", "", {}},
        {"a line end alone", "\n", {{""}}},
        {"one value without a line end", "12", {{"12"}}},
        {"the last line end starts no row", "12\n", {{"12"}}},
        {"a blank row before the last line end", "12\n\n", {{"12"}, {""}}},
        {"a block",
         "1\t004\tFront door\n2\t5\tBack door\n",
         {{"1", "004", "Front door"}, {"2", "5", "Back door"}}},
        {"CR LF line ends", "a\tb\r\nc\r\n", {{"a", "b"}, {"c"}}},
        {"a CR inside a row stays", "a\rb", {{"a\rb"}}},
        {"empty values around tabs", "\ta\t\n", {{"", "a", ""}}},
        {"rows of different lengths", "a\nb\tc\n", {{"a"}, {"b", "c"}}},
        {"quoted tab and line ends", "\"a\tb\"\t\"c\r\nd\"\n", {{"a\tb", "c\r\nd"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}},
        {"a quote inside a plain value", "5\" tall\t\"\"\n", {{"5\" tall", ""}}},
        {"text after the closing quote", "\"ab\"cd\te\n", {{"abcd", "e"}}},
        {"a quote never closed", "\"ab\tc\nd", {{"ab\tc\nd"}}},
        {"UTF-8 passes as it is", "\xE9\x98\xB2\xE5\x8C\xBA\n", {{"\xE9\x98\xB2\xE5\x8C\xBA"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseTabText(c.text), c.rows) << c.name;
}

// Writing quotes every value holding a tab, CR, LF or quote, doubles its inner quotes, and ends
// every row with LF, the last included.
TEST(TabText, WritesRowsThatReadBackTheSame)
{
    struct Case {
        const char *name;
        TabRows rows;
        std::string_view text;
    };
    const Case cases[] = {
        {"plain values", {{"00", "1", "004", "Front door"}}, "00\t1\t004\tFront door\n"},
        {"two rows, an empty value", {{"a", ""}, {"", "b"}}, "a\t\n\tb\n"},
        {"a tab", {{"a\tb"}}, "\"a\tb\"\n"},
        {"line ends", {{"a\nb", "c\r\nd", "e\rf"}}, "\"a\nb\"\t\"c\r\nd\"\t\"e\rf\"\n"},
        {"quotes", {{"say \"hi\"", "\""}}, "\"say \"\"hi\"\"\"\t\"\"\"\"\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatTabText(c.rows), c.text) << c.name;
        // Reading back the written text must give the same rows, so the writer's quoting and the
        // reader's rules agree on each case.
        EXPECT_EQ(parseTabText(formatTabText(c.rows)), c.rows) << c.name;
    }
}

}  // namespace
}  // namespace cid
