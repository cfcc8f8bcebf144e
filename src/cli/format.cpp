/*
 * Turns texts into forms that other readers take as they are: a JSON string literal, one escaped
 * line, a terminal-safe text, and an aligned table; it also trims padding off a label. Each
 * function makes a single pass over its input and keeps no state. The escapers differ in what they
 * keep. jsonQuoted escapes only C0 controls, the quote and the backslash. escapedLine also folds
 * line ends and C1 controls into \xNN with lower-case hex. terminalSafe keeps tab and line ends
 * but writes \xNN with upper-case hex.
 */
#include "cli/format.h"

#include "base/unitlimits.h"

#include <algorithm>
#include <cstdio>

namespace cid::cli {

// Works byte by byte, so a multi-byte UTF-8 sequence passes through untouched; only the seven
// characters that have a short JSON escape get one.
std::string jsonQuoted(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    // Eight bytes hold the six characters and the terminating NUL.
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string escapedLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // A C1 control character (U+0080..U+009F, C2 80..C2 9F in UTF-8) moves a terminal's
        // cursor as a C0 one does: \xNN with its code.
        if (u == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            // text[++i] consumes the second byte, so the pair C2 85 comes out as \x85 and the loop
            // goes on after it; the C2 lead byte itself is not shown.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x",
                          static_cast<unsigned char>(text[++i]));
            out += escaped;
            continue;
        }
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // DEL and the remaining C0 bytes: 0x1B comes out as \x1b. Bytes of 0x80 and above
                // other than a C2 pair pass as they are, so other UTF-8 text stays readable.
                if (u < 0x20 || u == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Walks back from the end while the last byte is at most 0x20; a text of only blanks, or an empty
// one, gives an empty result. Leading and inner blanks are kept: "V1.2  " gives "V1.2".
Bytes trimTrailingBlanks(BytesView text)
{
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return Bytes(text.substr(0, end));
}

std::string terminalSafe(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto escaped = [&out](unsigned char c) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02X", c);
        out += text;
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // A CR counts as a line end only directly before an LF. So CRLF passes as it is, but a
        // lone CR, which sends the cursor back over the line, becomes \x0D.
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n');
        if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7F) {
            escaped(c);
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+0080..U+009F: C1 controls, which some terminals obey (0x9B starts a sequence).
            escaped(static_cast<unsigned char>(utf8[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Two passes. The first grows widths to the longest row and keeps each column's widest cell,
// counted in bytes. The second pads every cell but the last of its row to that width plus two.
// Rows ["a","bbb"] and ["cc","d"] give "a   bbb" and "cc  d".
std::string alignedTable(const std::vector<std::vector<std::string>> &rows)
{
    std::vector<std::size_t> widths;
    for (const auto &row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    std::string table;
    for (const auto &row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = row[c];
            if (c + 1 < row.size())
                cell.resize(widths[c] + 2, ' ');
            table += cell;
        }
        table += '\n';
    }
    return table;
}

}  // namespace cid::cli
