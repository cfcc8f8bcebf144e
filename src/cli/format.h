#pragma once

// Small text helpers of cidctl's output and input checks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace cid::cli {

// A UTF-8 text as a JSON string literal, quotes included. Control characters, the quote and
// the backslash are escaped; everything else passes as it is.
std::string jsonQuoted(std::string_view utf8);

// A UTF-8 text as one line a terminal shows as it is: CR, LF and tab as \r \n \t, every other
// byte below 0x20, 0x7F and the C1 control characters (U+0080..U+009F) as \xNN (two lower-case
// hex digits of the code), the backslash as \\; everything else as it is.
std::string escapedLine(std::string_view text);

// Without its trailing bytes 0x00..0x20 (the version labels are padded with blanks).
Bytes trimTrailingBlanks(BytesView text);

// A text for a terminal: control characters (C0 but tab and line feed, a carriage return
// unless a line feed follows, DEL, and C1 in UTF-8) as \xNN, so a device text cannot move the
// cursor, clear the screen or change the terminal's settings. Everything else as it is.
std::string terminalSafe(std::string_view utf8);

// Rows as a table for people: each column as wide as its widest cell and two blanks after it
// (none after the last), a line per row.
std::string alignedTable(const std::vector<std::vector<std::string>> &rows);

}  // namespace cid::cli
