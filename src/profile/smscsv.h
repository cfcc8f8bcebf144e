#pragma once

// The SMS table as a CSV file, for editing in a spreadsheet: a header row
// "entry,partition,zone,text", then one row per entry. Pure functions, bytes in and values or
// bytes out; cidctl and the window do the I/O.
//
// Files are UTF-8, fields quoted as RFC 4180 has it (a field with a comma, a quote, a CR or an
// LF is quoted, its quotes doubled). We write no byte order mark and end rows with CR LF; on
// reading, a byte order mark is skipped and rows may end with CR LF, LF or CR.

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

// How parseCsv reads: whether rows whose every field is empty are left out as they are read
// (the readers skip them anyway, so they need not be held), and how many records it keeps
// before it refuses the file.
struct CsvReading {
    bool skipBlankRows = false;
    std::size_t mostRows = kMostCsvRows;
};

// Splits CSV text (without a byte order mark) into records, blank lines included as one empty
// field unless `how` skips them. A quote that is never closed, a quote inside an unquoted field
// and anything but a separator after a closing quote make the text malformed: it is refused at
// the line of the fault. A record past the most it keeps is refused at the line it starts on.
Expected<std::vector<CsvRecord>, CsvRefusal> parseCsv(std::string_view text,
                                                      const CsvReading &how = {});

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

// Reads a CSV file into a table. Columns are found by their header names (all four are needed,
// no other may appear); rows may come in any order, and an entry not listed is empty. A row
// is refused when its entry number is not 0 to 63 (one or two digits) or is listed twice, when
// a partition or zone holds anything but 0-9 and B-F or is too long (two and three
// characters), when the entry is incomplete as the grid's check has it, when a character
// cannot be written in the code page, or when a text would carry a control byte to the device.
// Rows whose every field is empty are skipped; a file of more than kMostCsvRows others is
// refused. A refusal names its line where a line is at fault.
Expected<SmsTable, CsvRefusal> smsTableFromCsv(std::string_view content, const Codec &codec);

}  // namespace cid::profile
