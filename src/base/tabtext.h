#pragma once

// Cells as spreadsheets put them on the clipboard: the values of a row separated by tabs, each
// row ended by a line end. A value that holds a tab, a line end or a double quote is put in
// double quotes, its own quotes doubled. Pure functions on UTF-8 text.

#include <string>
#include <string_view>
#include <vector>

namespace cid {

using TabRows = std::vector<std::vector<std::string>>;

// The rows as text: values joined by tabs, every row ended by "\n", values quoted where they
// must be.
std::string formatTabText(const TabRows &rows);

// Text from a spreadsheet or from formatTabText back into rows. Rows end in "\n" or "\r\n"; a
// line end at the very end of the text ends the last row and starts no empty one, so "" holds
// no row and "\n" one empty value. A value that starts with a quote is read up to its closing
// quote, line ends and tabs included, "" standing for one quote; anything after the closing
// quote, or a quote inside a value that did not start with one, is taken as it stands, the way
// spreadsheets take what they did not write. A quote never closed takes the rest of the text.
TabRows parseTabText(std::string_view text);

}  // namespace cid
