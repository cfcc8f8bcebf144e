/*
 * Turns rows of cells into tab-separated text and reads such text back. formatTabText quotes a
 * value only where parseTabText would otherwise split it or change it. parseTabText reads one
 * value at a time and one row at a time.
 */
#include "base/tabtext.h"

namespace cid {

namespace {

bool needsQuotes(std::string_view value)
{
    return value.find_first_of("\t\r\n\"") != std::string_view::npos;
}

}  // namespace

std::string formatTabText(const TabRows &rows)
{
    std::string text;
    for (const std::vector<std::string> &row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += '\t';
            const std::string &value = row[i];
            if (!needsQuotes(value)) {
                text += value;
                continue;
            }
            text += '"';
            for (char c : value) {
                // a"b is written as "a""b".
                if (c == '"')
                    text += '"';
                text += c;
            }
            text += '"';
        }
        // The last row is ended too, so a parse gives back the same number of rows.
        text += '\n';
    }
    return text;
}

TabRows parseTabText(std::string_view text)
{
    TabRows rows;
    std::size_t at = 0;
    const std::size_t end = text.size();
    // Text ending right after a line end stops here, so no empty row is added.
    while (at < end) {
        std::vector<std::string> row;
        for (;;) {
            std::string value;
            if (at < end && text[at] == '"') {
                ++at;
                while (at < end) {
                    if (text[at] != '"') {
                        value += text[at++];
                    } else if (at + 1 < end && text[at + 1] == '"') {
                        value += '"';
                        at += 2;
                    } else {
                        ++at;
                        break;
                    }
                }
            }
            // The plain value, or what follows a closing quote: up to the next tab or line end.
            while (at < end && text[at] != '\t' && text[at] != '\n' &&
                   !(text[at] == '\r' && at + 1 < end && text[at + 1] == '\n'))
                value += text[at++];
            row.push_back(std::move(value));
            // A tab at the end of a row adds a final empty value.
            if (at < end && text[at] == '\t') {
                ++at;
                continue;
            }
            break;
        }
        // A '\r' is only reached here when a '\n' follows it, because a lone '\r' is read into the
        // value. That is why both bytes are skipped.
        if (at < end)
            at += text[at] == '\r' ? 2 : 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace cid
