#pragma once

// The SMS table as a CSV file, for editing in a spreadsheet: a header row
// "entry,partition,zone,text", then one row per entry. Pure functions, bytes in and values or
// bytes out; cidctl and the window do the I/O.
//
// We write UTF-8, fields quoted as RFC 4180 has it (a field with a comma, a quote, a CR or an
// LF is quoted, its quotes doubled), rows ended with CR LF; a byte order mark only when asked,
// for spreadsheets that take a file without one for the system's legacy code page.
//
// We read what spreadsheets save: UTF-8 with or without a byte order mark, UTF-16 with one
// (Excel's "Unicode text"), or else the device's code page (the "CSV" of a Chinese Windows);
// fields separated by commas, semicolons (Excel where the comma is the decimal mark) or tabs,
// as the header row shows; rows ended with CR LF, LF or CR.

#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/codec.h"
#include "base/expected.h"
#include "base/forms.h"
#include "base/translate.h"

namespace cid::profile {

// The entries of the SMS table, 00 to 63.
inline constexpr int kSmsEntries = 64;

// Why a file was refused. csvProblemText words each, in English for cidctl or in the user's
// language for the window, from the same arguments.
enum class CsvProblem {
    None,
    QuoteNeverClosed,
    TextAfterClosingQuote,
    QuoteInsideField,
    NoHeader,
    NotUtf8,
    NotUtf16,            // (a file that starts with UTF-16's byte order mark)
    NotUtf8NorCodePage,  // the code page
    ZeroByte,
    UnknownColumn,       // the column's name
    ColumnTwice,         // the column's name
    NoColumn,            // the column's name
    FieldCount,          // fields in the row, fields in the header
    NotAnEntryNumber,    // the field, the last entry number
    EntryTwice,          // the entry (two digits), the line it was first listed on
    PartitionCharacter,  // the entry, the character ("'A' (U+0041)")
    ZoneCharacter,       // the entry, the character
    PartitionTooLong,    // the entry, the partition, the most characters it may have
    ZoneTooLong,         // the entry, the zone, the most characters it may have
    NotInCodePage,       // the entry, the character, the code page
    ControlCharacter,    // the entry
    NoPartition,         // the entry
    NoZone,              // the entry
    NoText,              // the entry
    TooManyRows,         // the most rows a file may hold
};

// The problem in the reader's words, its markers %1, %2, ... filled with the arguments.
std::string csvProblemText(CsvProblem problem, const std::vector<std::string> &arguments,
                           const Words &words = Words::english());

// A refused file: a Format error whose message is the problem in English (csvProblemText),
// with what it takes to word it in another language.
struct CsvRefusal : Error {
    int line = 0;  // where the file was refused (0: not a line's fault)
    CsvProblem problem = CsvProblem::None;
    std::vector<std::string> arguments;  // of the problem
};

// One record of a CSV file and the line it starts on (from 1).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// The most records a file may hold once its blank rows are left out: far more than any table
// the program reads, and few enough that a file of millions of short rows is refused before it
// takes the memory of millions of records.
inline constexpr std::size_t kMostCsvRows = 10000;

// How parseCsv reads: the character between fields, whether rows whose every field is empty
// are left out as they are read (the readers skip them anyway, so they need not be held), and
// how many records it keeps before it refuses the file.
struct CsvReading {
    char separator = ',';
    bool skipBlankRows = false;
    std::size_t mostRows = kMostCsvRows;
};

// Splits CSV text (UTF-8, without a byte order mark) into records, blank lines included as one
// empty field unless `how` skips them. A quote that is never closed, a quote inside an unquoted
// field and anything but a separator after a closing quote make the text malformed: it is
// refused at the line of the fault. A record past the most it keeps is refused at the line it
// starts on.
Expected<std::vector<CsvRecord>, CsvRefusal> parseCsv(std::string_view text,
                                                      const CsvReading &how = {});

// How a file was read: the encoding its bytes were taken in and the character between its
// fields.
struct CsvFormat {
    std::string encoding;  // "UTF-8", "UTF-16 LE", "UTF-16 BE", or the code page's name
    char separator = ',';
};

// "FILE read as GBK, semicolon-separated", in the reader's language.
std::string csvFormatText(const std::string &file, const CsvFormat &format,
                          const Words &words = Words::english());

// A file's bytes as UTF-8 text, without a byte order mark, and the encoding they were in.
struct CsvText {
    std::string text;
    std::string encoding;
};

// Takes a file's bytes as text: UTF-16 LE or BE after its byte order mark; UTF-8 after its
// byte order mark; UTF-8 when the bytes are UTF-8; else in `codePage` when one is given.
// Refused at the line of the first byte that is none of these, or of a zero byte (which no
// text outside UTF-16 holds: most likely UTF-16 saved without its byte order mark).
Expected<CsvText, CsvRefusal> csvFileText(std::string_view bytes, const Codec *codePage);

// The character between the fields of CSV text, as its header row (the first line that holds
// more than blanks and separators) shows it: whichever of comma, semicolon and tab it holds
// most of outside quotes, a comma when it holds none.
char csvSeparator(std::string_view text);

// A file's bytes into records: csvFileText, then parseCsv with the separator csvSeparator
// finds. `format`, when given, is filled as soon as it is known, so that a file refused for its
// content can still say how it was read.
Expected<std::vector<CsvRecord>, CsvRefusal> readCsvFile(std::string_view bytes,
                                                         const Codec *codePage, CsvReading how,
                                                         CsvFormat *format = nullptr);

// A field without the blanks (spaces, tabs) around it.
std::string_view csvTrimmed(std::string_view field);

// A header field as a column name is compared: without the blanks around it, in lower case.
std::string csvColumnName(std::string_view field);

// What a spreadsheet needs at the start of a UTF-8 file to take it as UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One row: the fields, quoted where they must be, separated by commas, ended by CR LF.
std::string csvRow(const std::vector<std::string> &fields);

// One SMS entry as the device holds it, in its code page.
struct SmsRow {
    Bytes partition;
    Bytes zone;
    Bytes text;
};
using SmsTable = std::array<SmsRow, kSmsEntries>;

// The table the grid shows, and the grid filled with a table.
SmsTable smsTableOf(const AreaCells &cells);
void putSmsTable(const SmsTable &table, AreaCells &cells);

// The CSV file of a table: texts decoded from the code page, the entry number in two digits.
// Partitions and zones are written without the blanks at their ends that a unit's unwritten
// entry reads back as; texts as the unit holds them.
std::string smsTableToCsv(const SmsTable &table, const Codec &codec);

// One SMS entry as text (UTF-8), as a window shows it.
struct SmsTextRow {
    std::string partition;
    std::string zone;
    std::string text;
};
using SmsTextTable = std::array<SmsTextRow, kSmsEntries>;

// The same file for a table held as text: what smsTableToCsv writes for the table whose
// entries decode to these texts. A character no code page would hold is written as it is.
std::string smsTextsToCsv(const SmsTextTable &table);

// "smstable" + local yyyymmddhhnnss + ".csv", for a given time.
std::string proposedSmsCsvName(std::time_t when);

// Reads a CSV file into a table, its text and separator found by readCsvFile (texts not in
// Unicode are in the code page). Columns are found by their header names, whatever their case
// and the blanks around them (all four are needed, no other may appear); rows may come in any
// order, and an entry not listed is empty. A row is refused when its entry number is not 0 to 63
// (one or two digits) or is listed twice, when a partition or zone holds anything but 0-9 and B-F
// or is too long (two and three characters), when the entry is incomplete as the grid's check has
// it, when a character cannot be written in the code page, or when a text would carry a control
// byte to the device. Rows whose every field is empty are skipped; a file of more than kMostCsvRows
// others is refused. A refusal names its line where a line is at fault.
Expected<SmsTable, CsvRefusal> smsTableFromCsv(std::string_view content, const Codec &codec,
                                               CsvFormat *format = nullptr);

}  // namespace cid::profile
