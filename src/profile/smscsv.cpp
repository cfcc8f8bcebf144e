/*
 * Reads and writes the SMS grid as CSV text. Reading runs csvFileText (UTF-16 by its byte order
 * mark, else UTF-8, else the given code page, all turned into UTF-8), then csvSeparator (comma,
 * semicolon or tab), then parseCsv (quoted fields, records with their line numbers), and
 * smsTableFromCsv then matches the header's columns and checks each entry before it becomes code
 * page bytes in an SmsTable. Each failure is a CsvRefusal carrying the line, a CsvProblem, its
 * arguments and an English message, which csvProblemText can reword from the same template.
 * Writing runs the other way: smsTableOf reads the grid cells, smsTableToCsv decodes them, and
 * smsTextsToCsv writes a fixed header and one CR LF-ended row per entry.
 */
#include "profile/smscsv.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>

#include "base/files.h"
#include "base/smsentry.h"
#include "base/translate.h"

namespace cid::profile {

namespace {

// The header's order when writing; when reading, csvColumnName's lowered, trimmed form of each
// header field must equal one of these.
constexpr std::array<std::string_view, 4> kColumns = {"entry", "partition", "zone", "text"};

// Any separator, quote or line break in a field makes csvRow quote it, so parseCsv reads the field
// back as written.
bool needsQuotes(std::string_view field)
{
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// Always two characters for 0..99, e.g. 7 gives "07", which is the form the written file and the
// refusal messages use for entry numbers.
std::string twoDigits(int n)
{
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// "'ł' (U+0142)", or only the code for a character that shows as nothing.
std::string describeCharacter(char32_t c)
{
    // C0 controls, DEL and the C1 range print as nothing, so their messages carry only the code,
    // e.g. a tab gives "U+0009".
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return code;
    return "'" + Codec::toUtf8(std::u32string_view(&c, 1)) + "' (" + code + ")";
}

// The line (from 1) the character at `index` stands on, lines counted as parseCsv counts them:
// CR LF, LF and CR each end one.
template <typename Text>
int lineAt(const Text &text, std::size_t index)
{
    int line = 1;
    for (std::size_t i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// Where the first byte that does not belong to well-formed UTF-8 stands (no overlong forms, no
// surrogates, nothing past U+10FFFF); npos when every byte is.
std::size_t firstBadUtf8(std::string_view text)
{
    // Each lead byte fixes the sequence length and the allowed range of the second byte; third and
    // fourth bytes are always 0x80..0xBF.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::uint8_t lead = byteAt(text, at);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t least = 0x80, most = 0xBF;  // the second byte's range
        // C0 and C1 are not accepted as leads because they could only begin overlong two-byte
        // forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs a second byte of A0 or more (E0 80 80 would be overlong), and ED allows at
            // most 9F, which keeps out the surrogates D800..DFFF.
            least = lead == 0xE0 ? 0xA0 : 0x80;
            most = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 needs 90 or more against overlong forms; F4 allows at most 8F, so F4 90 80 80
            // (past U+10FFFF) is refused at its lead.
            least = lead == 0xF0 ? 0x90 : 0x80;
            most = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return at;
        }
        // A sequence cut short by the end of the text is reported at its lead byte.
        if (text.size() - at < length)
            return at;
        for (std::size_t i = 1; i < length; ++i) {
            const std::uint8_t next = byteAt(text, at + i);
            if (next < (i == 1 ? least : 0x80) || next > (i == 1 ? most : 0xBF))
                return at;
        }
        at += length;
    }
    return std::string_view::npos;
}

// The entry number of "0".."63" or "00".."63".
std::optional<int> entryNumber(std::string_view field)
{
    // Digits only, with no sign or blank, so " 7" and "+7" are refused; entry fields are not
    // trimmed before this.
    if (field.empty() || field.size() > 2)
        return std::nullopt;
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // "7" and "07" both give 7; a number of kSmsEntries or more gives nothing.
    if (n >= kSmsEntries)
        return std::nullopt;
    return n;
}

// Why a partition or zone may not go to the device as it stands; None when it may.
CsvProblem codeProblem(bool isZone, const std::u32string &value, std::size_t longest,
                       std::vector<std::string> &args)
{
    // Characters are checked before length, so a value that is both too long and holds a wrong
    // character reports the character.
    for (char32_t c : value) {
        if (!isSmsCodeCharacter(c)) {
            // The arguments follow the entry name the caller has already pushed, so they fill %2
            // and %3 of the template.
            args.push_back(describeCharacter(c));
            return isZone ? CsvProblem::ZoneCharacter : CsvProblem::PartitionCharacter;
        }
    }
    if (value.size() > longest) {
        args.push_back(Codec::toUtf8(value));
        args.push_back(std::to_string(longest));
        return isZone ? CsvProblem::ZoneTooLong : CsvProblem::PartitionTooLong;
    }
    return CsvProblem::None;
}

// The one wording of each refusal: English for cidctl, the user's language for the window.
std::string csvProblemTemplate(CsvProblem problem, const Words &words)
{
    // %1, %2, %3 in these templates are filled in order from the refusal's arguments by
    // csvProblemText.
    switch (problem) {
        case CsvProblem::None:
            return {};
        case CsvProblem::QuoteNeverClosed:
            return words.translate("cid::CsvProblem", "the quote opened here is never closed");
        case CsvProblem::TextAfterClosingQuote:
            return words.translate("cid::CsvProblem", "text after the closing quote of a field");
        case CsvProblem::QuoteInsideField:
            return words.translate("cid::CsvProblem",
                                   "a quote inside a field that does not start with one (a field "
                                   "that holds a quote is quoted, its quotes doubled)");
        case CsvProblem::NoHeader:
            return words.translate("cid::CsvProblem", "no header row (entry,partition,zone,text)");
        case CsvProblem::NotUtf8:
            return words.translate("cid::CsvProblem", "not UTF-8 text");
        case CsvProblem::NotUtf16:
            return words.translate("cid::CsvProblem",
                                   "not UTF-16 text, which its byte order mark says it is");
        case CsvProblem::NotUtf8NorCodePage:
            return words.translate("cid::CsvProblem", "neither UTF-8 nor %1 text");
        case CsvProblem::ZeroByte:
            return words.translate("cid::CsvProblem",
                                   "a zero byte, which text does not hold (UTF-16 is read only "
                                   "with its byte order mark)");
        case CsvProblem::UnknownColumn:
            return words.translate(
                "cid::CsvProblem",
                "unknown column '%1' (the columns are entry, partition, zone, text)");
        case CsvProblem::ColumnTwice:
            return words.translate("cid::CsvProblem", "column '%1' given twice");
        case CsvProblem::NoColumn:
            return words.translate("cid::CsvProblem", "no column '%1'");
        case CsvProblem::FieldCount:
            return words.translate("cid::CsvProblem", "%1 fields where the header has %2");
        case CsvProblem::NotAnEntryNumber:
            return words.translate("cid::CsvProblem",
                                   "entry '%1' is not an entry number (00 to %2)");
        case CsvProblem::EntryTwice:
            return words.translate("cid::CsvProblem", "entry %1 is listed twice (also on line %2)");
        case CsvProblem::PartitionCharacter:
            return words.translate("cid::CsvProblem",
                                   "entry %1 partition holds %2, where only 0-9 and B-F are taken");
        case CsvProblem::ZoneCharacter:
            return words.translate("cid::CsvProblem",
                                   "entry %1 zone holds %2, where only 0-9 and B-F are taken");
        case CsvProblem::PartitionTooLong:
            return words.translate("cid::CsvProblem",
                                   "entry %1 partition '%2' is longer than %3 characters");
        case CsvProblem::ZoneTooLong:
            return words.translate("cid::CsvProblem",
                                   "entry %1 zone '%2' is longer than %3 characters");
        case CsvProblem::NotInCodePage:
            return words.translate("cid::CsvProblem",
                                   "entry %1 text holds %2, which code page %3 cannot hold");
        case CsvProblem::ControlCharacter:
            return words.translate("cid::CsvProblem",
                                   "entry %1 text holds a control character (a line break, a tab) "
                                   "inside it, which would split its request to the device");
        case CsvProblem::NoPartition:
            return words.translate("cid::CsvProblem",
                                   "entry %1 is incomplete: it has no partition");
        case CsvProblem::NoZone:
            return words.translate("cid::CsvProblem", "entry %1 is incomplete: it has no zone");
        case CsvProblem::NoText:
            return words.translate("cid::CsvProblem", "entry %1 is incomplete: it has no text");
        case CsvProblem::TooManyRows:
            return words.translate("cid::CsvProblem",
                                   "more rows than the %1 a file may hold");
    }
    // Reached only for a CsvProblem value outside the listed cases.
    return {};
}

// A refusal at `line` (0: not a line's fault), its message in English.
CsvRefusal refusal(int line, CsvProblem problem, std::vector<std::string> arguments = {})
{
    // The problem and its arguments are kept next to the English message so a window can build its
    // own wording with csvProblemText.
    CsvRefusal refused;
    refused.kind = ErrorKind::Format;
    refused.message = csvProblemText(problem, arguments);
    refused.line = line;
    refused.problem = problem;
    refused.arguments = std::move(arguments);
    return refused;
}

// UTF-16 without its byte order mark as UTF-8; refused at the first unit that does not belong to
// a character, or at an odd byte at the end.
Expected<std::string, CsvRefusal> fromUtf16(std::string_view bytes, bool littleEndian)
{
    std::u32string text;
    text.reserve(bytes.size() / 2);
    // Each unit is two bytes combined in the order the byte order mark named.
    const auto unit = [&](std::size_t at) -> char32_t {
        const char32_t first = byteAt(bytes, at), second = byteAt(bytes, at + 1);
        return littleEndian ? first | second << 8 : first << 8 | second;
    };
    const auto isHigh = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    // The refusal's line is counted over the text already decoded, so it names the line the bad
    // unit stands on.
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        if (bytes.size() - at < 2)
            return refusal(lineAt(text, text.size()), CsvProblem::NotUtf16);
        const char32_t u = unit(at);
        // A high surrogate followed by a low one makes one character, e.g. D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = U+1F600; both units are consumed.
        if (isHigh(u) && bytes.size() - at >= 4 && isLow(unit(at + 2))) {
            text.push_back(0x10000 + ((u - 0xD800) << 10) + (unit(at + 2) - 0xDC00));
            at += 2;
            continue;
        }
        // A surrogate left alone (a high one with no low after it, or a low one first) is not a
        // character.
        if (isHigh(u) || isLow(u))
            return refusal(lineAt(text, text.size()), CsvProblem::NotUtf16);
        text.push_back(u);
    }
    return Codec::toUtf8(text);
}

// The byte order marks as they stand at the start of the file: FF FE for little-endian, FE FF for
// big-endian.
constexpr std::string_view kUtf16LeByteOrderMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeByteOrderMark = "\xFE\xFF";

}  // namespace

Expected<CsvText, CsvRefusal> csvFileText(std::string_view bytes, const Codec *codePage)
{
    // UTF-16 is recognised only by its byte order mark and skips the zero-byte test below, since
    // its units hold zeros.
    for (const bool little : {true, false}) {
        if (bytes.starts_with(little ? kUtf16LeByteOrderMark : kUtf16BeByteOrderMark)) {
            auto text = fromUtf16(bytes.substr(2), little);
            if (!text)
                return text.error();
            return CsvText{std::move(*text), little ? "UTF-16 LE" : "UTF-16 BE"};
        }
    }
    // Beyond UTF-16, a line break is the same byte in every encoding we read, and so is a zero.
    const bool marked = bytes.starts_with(kUtf8ByteOrderMark);
    // The UTF-8 mark is dropped from the text but remembered, because it forbids falling back to
    // the code page.
    if (marked)
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
    // A zero byte is refused before any decoding; in UTF-16 text read without its mark it is the
    // first sign.
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos)
        return refusal(lineAt(bytes, zero), CsvProblem::ZeroByte);
    const std::size_t bad = firstBadUtf8(bytes);
    if (bad == std::string_view::npos)
        return CsvText{std::string(bytes), "UTF-8"};
    // A file that says it is UTF-8 is taken at its word.
    if (marked || !codePage)
        return refusal(lineAt(bytes, bad), CsvProblem::NotUtf8);
    // Bytes the code page cannot decode come back as characters in Codec's reserved range,
    // kReservedBase to kReservedBase + 0xFF; the first of them is refused with its line.
    const std::u32string text = codePage->decode(bytes);
    const auto undecoded = std::find_if(text.begin(), text.end(), [](char32_t c) {
        return c >= Codec::kReservedBase && c <= Codec::kReservedBase + 0xFF;
    });
    if (undecoded != text.end()) {
        return refusal(lineAt(text, static_cast<std::size_t>(undecoded - text.begin())),
                       CsvProblem::NotUtf8NorCodePage, {codePage->codePage()});
    }
    // The encoding reported is the code page's name, so csvFormatText can say what the file was
    // read as.
    return CsvText{Codec::toUtf8(text), codePage->codePage()};
}

char csvSeparator(std::string_view text)
{
    // The order matters: max_element keeps the first of equal counts, so a tie goes to the comma.
    constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
    std::size_t at = 0;
    // Lines are tried in turn until one holds a quote or a character other than a blank or a
    // separator; rows of blanks and separators only are skipped.
    while (at < text.size()) {
        std::array<std::size_t, kSeparators.size()> counts{};
        bool quoted = false, named = false;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"') {
                // Inside quotes, separators and line breaks are not counted, and a quoted field
                // can carry the scan onto further lines.
                quoted = !quoted;
                named = true;
            } else if (!quoted) {
                if (c == '\r' || c == '\n')
                    break;
                const auto which = std::find(kSeparators.begin(), kSeparators.end(), c);
                if (which != kSeparators.end())
                    ++counts[static_cast<std::size_t>(which - kSeparators.begin())];
                else if (c != ' ')
                    named = true;
            }
        }
        ++at;
        if (!named)
            continue;
        // The first of the most, so that a tie goes to the comma.
        const auto most = std::max_element(counts.begin(), counts.end());
        // "entry;partition;zone;text" counts {0, 3, 0} and gives ';'; a named line with no
        // separator at all gives ','.
        return *most == 0 ? ',' : kSeparators[static_cast<std::size_t>(most - counts.begin())];
    }
    // A text with no line that names anything is read as comma-separated.
    return ',';
}

Expected<std::vector<CsvRecord>, CsvRefusal> readCsvFile(std::string_view bytes,
                                                         const Codec *codePage, CsvReading how,
                                                         CsvFormat *format)
{
    const auto text = csvFileText(bytes, codePage);
    if (!text)
        return text.error();
    // The separator found in the text replaces whatever the caller put in `how`.
    how.separator = csvSeparator(text->text);
    // `format` may be null; when given it learns the encoding and separator even if parsing then
    // refuses the text.
    if (format)
        *format = {text->encoding, how.separator};
    return parseCsv(text->text, how);
}

std::string_view csvTrimmed(std::string_view field)
{
    // Only spaces and tabs are trimmed, not other whitespace.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!field.empty() && blank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && blank(field.back()))
        field.remove_suffix(1);
    return field;
}

std::string csvColumnName(std::string_view field)
{
    std::string name(csvTrimmed(field));
    // Only ASCII letters are lowered, so " Entry " gives "entry".
    for (char &c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string csvFormatText(const std::string &file, const CsvFormat &format, const Words &words)
{
    // E.g. "sms.csv read as UTF-8, semicolon-separated"; any separator other than semicolon or tab
    // is worded as a comma.
    const std::string text =
        format.separator == ';'
            ? words.translate("cid::CsvProblem", "%1 read as %2, semicolon-separated")
        : format.separator == '\t'
            ? words.translate("cid::CsvProblem", "%1 read as %2, tab-separated")
            : words.translate("cid::CsvProblem", "%1 read as %2, comma-separated");
    return fillArguments(text, {file, format.encoding});
}

std::string csvProblemText(CsvProblem problem, const std::vector<std::string> &arguments,
                           const Words &words)
{
    std::string text = csvProblemTemplate(problem, words);
    // One pass over the markers, so an argument that holds one is left as it is.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A marker is '%' and one digit 1..9 naming the argument from 1; "%0", or a number past
        // the arguments, is copied unchanged.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < arguments.size()) {
                // The argument is appended and the scan moves past the marker, so an argument such
                // as "%1" from a user's field is never replaced again.
                out += arguments[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

Expected<std::vector<CsvRecord>, CsvRefusal> parseCsv(std::string_view text,
                                                      const CsvReading &how)
{
    // Fields keep their blanks; only a field that starts with a quote is read as quoted.
    std::vector<CsvRecord> records;
    int line = 1;
    std::size_t at = 0;
    const std::size_t end = text.size();
    const char stopChars[] = {how.separator, '\r', '\n'};
    const std::string_view stops(stopChars, std::size(stopChars));
    // A line break inside a quoted field still counts as a line for the numbers we report.
    const auto passLineBreak = [&](std::string &into) {
        const char c = text[at];
        into.push_back(c);
        ++at;
        if (c == '\n' || (c == '\r' && (at == end || text[at] != '\n')))
            ++line;
    };

    // One record read into at a time, so a skipped row costs no allocation of its own.
    CsvRecord record;
    while (at < end) {
        record.line = line;
        record.fields.clear();
        for (;;) {
            std::string field;
            if (at < end && text[at] == '"') {
                // The line the quote opened on is kept, because an unclosed quote runs to the end
                // of the text.
                const int opened = line;
                ++at;
                for (;;) {
                    if (at == end)
                        return refusal(opened, CsvProblem::QuoteNeverClosed);
                    if (text[at] == '"') {
                        // A doubled quote inside a quoted field stands for one quote: "a""b" reads
                        // as a"b.
                        if (at + 1 < end && text[at + 1] == '"') {
                            field.push_back('"');
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    passLineBreak(field);
                }
                // After the closing quote only a separator, a line break or the end may follow;
                // "ab"c is refused.
                if (at < end && text[at] != how.separator && text[at] != '\r' && text[at] != '\n')
                    return refusal(line, CsvProblem::TextAfterClosingQuote);
            } else {
                // An unquoted field runs to the next separator or line break, or to the end.
                const std::size_t stop = text.find_first_of(stops, at);
                const std::string_view plain =
                    text.substr(at, stop == std::string_view::npos ? end - at : stop - at);
                // A quote inside a field that did not start with one is refused rather than taken
                // as text.
                if (plain.find('"') != std::string_view::npos) {
                    return refusal(line, CsvProblem::QuoteInsideField);
                }
                field.assign(plain);
                at += plain.size();
            }
            record.fields.push_back(std::move(field));
            // A separator means another field follows, so "a," gives two fields, the second empty.
            if (at < end && text[at] == how.separator) {
                ++at;
                continue;
            }
            break;
        }
        // The last row needs no line break; a final line break does not start an empty record,
        // since the loop ends at the end of the text.
        if (at < end) {
            // The row's line break: CR LF, LF or CR.
            if (text[at] == '\r' && at + 1 < end && text[at + 1] == '\n')
                ++at;
            ++at;
            ++line;
        }
        // With skipBlankRows, a row whose fields are all empty (an empty line, or ",,,") is
        // dropped and does not count toward mostRows.
        if (how.skipBlankRows && std::all_of(record.fields.begin(), record.fields.end(),
                                             [](const std::string &f) { return f.empty(); }))
            continue;
        // The refusal comes when one more kept row would pass mostRows, and names the line of that
        // row.
        if (records.size() == how.mostRows)
            return refusal(record.line, CsvProblem::TooManyRows, {std::to_string(how.mostRows)});
        records.push_back(record);
    }
    return records;
}

std::string csvRow(const std::vector<std::string> &fields)
{
    std::string row;
    // Always comma-separated, whatever separator the file was read with.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += ',';
        const std::string &field = fields[i];
        if (!needsQuotes(field)) {
            row += field;
            continue;
        }
        // A field is quoted and its quotes doubled, e.g. a"b becomes "a""b".
        row += '"';
        for (char c : field) {
            if (c == '"')
                row += '"';
            row += c;
        }
        row += '"';
    }
    // Each row ends in CR LF, the last one included.
    row += "\r\n";
    return row;
}

SmsTable smsTableOf(const AreaCells &cells)
{
    SmsTable table;
    for (int entry = 0; entry < kSmsEntries; ++entry) {
        // areaPosition gives an entry's partition cell; its zone and text stand in the next two
        // columns of the same row.
        const AreaPosition at = areaPosition(entry);
        SmsRow &row = table[static_cast<std::size_t>(entry)];
        // Cells are taken as the grid holds them, as code page bytes.
        row.partition = cells.cell(at.column, at.row);
        row.zone = cells.cell(at.column + 1, at.row);
        row.text = cells.cell(at.column + 2, at.row);
    }
    return table;
}

void putSmsTable(const SmsTable &table, AreaCells &cells)
{
    // The reverse of smsTableOf: every entry's three cells are written, so entries absent from a
    // CSV file are set to what the table holds for them.
    for (int entry = 0; entry < kSmsEntries; ++entry) {
        const AreaPosition at = areaPosition(entry);
        const SmsRow &row = table[static_cast<std::size_t>(entry)];
        cells.setCell(at.column, at.row, row.partition);
        cells.setCell(at.column + 1, at.row, row.zone);
        cells.setCell(at.column + 2, at.row, row.text);
    }
}

std::string smsTableToCsv(const SmsTable &table, const Codec &codec)
{
    // The grid's code page bytes are decoded to characters and written as UTF-8.
    const auto text = [&](BytesView bytes) { return Codec::toUtf8(codec.decode(bytes)); };
    SmsTextTable texts;
    for (std::size_t entry = 0; entry < table.size(); ++entry) {
        const SmsRow &row = table[entry];
        // Partition and zone have trimControl applied before decoding; the text is decoded as it
        // stands.
        texts[entry] = {text(trimControl(row.partition)), text(trimControl(row.zone)),
                        text(row.text)};
    }
    return smsTextsToCsv(texts);
}

// Characters up to the blank are single bytes in UTF-8 and never part of a longer sequence, so
// trimming them from the text trims the same as from the code page's bytes.
std::string smsTextsToCsv(const SmsTextTable &table)
{
    // The header row comes first, then one row for every entry in order, empty entries included,
    // numbered 00 onwards.
    std::string csv = csvRow({kColumns.begin(), kColumns.end()});
    for (int entry = 0; entry < kSmsEntries; ++entry) {
        const SmsTextRow &row = table[static_cast<std::size_t>(entry)];
        csv +=
            csvRow({twoDigits(entry), trimControl(row.partition), trimControl(row.zone), row.text});
    }
    return csv;
}

std::string proposedSmsCsvName(std::time_t when)
{
    // "smstable", a time stamp from `when`, then ".csv".
    return timestampedName("smstable", ".csv", when);
}

Expected<SmsTable, CsvRefusal> smsTableFromCsv(std::string_view content, const Codec &codec,
                                               CsvFormat *format)
{
    // Entries the file does not list keep the value a new SmsTable holds.
    SmsTable table;
    // Blank rows are skipped, so the first record left is taken as the header.
    const auto parsed = readCsvFile(content, &codec, {.skipBlankRows = true}, format);
    if (!parsed)
        return parsed.error();
    const std::vector<CsvRecord> &records = *parsed;

    const auto blank = [](const CsvRecord &r) {
        for (const std::string &f : r.fields) {
            if (!f.empty())
                return false;
        }
        return true;
    };
    auto record = records.begin();
    while (record != records.end() && blank(*record))
        ++record;
    // Rows that are all blank, or an empty file, give a refusal tied to no line.
    if (record == records.end())
        return refusal(0, CsvProblem::NoHeader);

    // Where each of the four columns stands.
    const CsvRecord &header = *record++;
    std::array<std::size_t, kColumns.size()> column{};
    std::array<bool, kColumns.size()> found{};
    // Columns may stand in any order and are matched by lowered, trimmed name; the header may hold
    // no other column and none twice.
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = csvColumnName(header.fields[i]);
        std::size_t which = 0;
        while (which < kColumns.size() && kColumns[which] != name)
            ++which;
        if (which == kColumns.size()) {
            // The refusal quotes the header field as the file wrote it, not its lowered form.
            return refusal(header.line, CsvProblem::UnknownColumn, {header.fields[i]});
        }
        if (found[which])
            return refusal(header.line, CsvProblem::ColumnTwice, {header.fields[i]});
        found[which] = true;
        column[which] = i;
    }
    for (std::size_t which = 0; which < kColumns.size(); ++which) {
        if (!found[which])
            return refusal(header.line, CsvProblem::NoColumn, {std::string(kColumns[which])});
    }

    // Remembers the line of each entry so a second listing can name the first.
    std::map<int, int> listedOn;  // entry -> line
    for (; record != records.end(); ++record) {
        const int line = record->line;
        if (blank(*record))
            continue;
        // Every row must have exactly as many fields as the header, extra empty fields included.
        if (record->fields.size() != header.fields.size()) {
            return refusal(
                line, CsvProblem::FieldCount,
                {std::to_string(record->fields.size()), std::to_string(header.fields.size())});
        }
        const std::string &entryField = record->fields[column[0]];
        const std::optional<int> entry = entryNumber(entryField);
        if (!entry) {
            // The message gives the highest entry number in two-digit form as the top of the
            // range.
            return refusal(line, CsvProblem::NotAnEntryNumber,
                           {entryField, twoDigits(kSmsEntries - 1)});
        }
        const std::string name = twoDigits(*entry);
        if (const auto earlier = listedOn.find(*entry); earlier != listedOn.end())
            return refusal(line, CsvProblem::EntryTwice, {name, std::to_string(earlier->second)});
        listedOn.emplace(*entry, line);

        // The fields are UTF-8 here, whatever the file's encoding, because csvFileText converted
        // them.
        const std::u32string partition = Codec::fromUtf8(record->fields[column[1]]);
        const std::u32string zone = Codec::fromUtf8(record->fields[column[2]]);
        const std::u32string text = Codec::fromUtf8(record->fields[column[3]]);
        std::vector<std::string> args{name};
        // The partition may hold at most 2 characters and the zone at most 3; each check appends
        // its own arguments after the entry name.
        if (const CsvProblem why = codeProblem(false, partition, 2, args); why != CsvProblem::None)
            return refusal(line, why, std::move(args));
        if (const CsvProblem why = codeProblem(true, zone, 3, args); why != CsvProblem::None)
            return refusal(line, why, std::move(args));
        // Every character of the text must be one the code page can encode; the first that is not
        // is named.
        for (char32_t c : text) {
            if (!codec.canEncode(c)) {
                return refusal(line, CsvProblem::NotInCodePage,
                               {name, describeCharacter(c), codec.codePage()});
            }
        }

        SmsRow row{codec.encode(partition), codec.encode(zone), codec.encode(text)};
        // The control-byte test runs on the encoded bytes, the form that goes to the device.
        if (smsControlByteCell(row.partition, row.zone, row.text)) {
            return refusal(line, CsvProblem::ControlCharacter, {name});
        }
        // smsMissingCell gives 'P' or 'Z' for a missing partition or zone; any other non-zero
        // answer is read as a missing text.
        if (const char missing = smsMissingCell(row.partition, row.zone, row.text)) {
            return refusal(line,
                           missing == 'P'   ? CsvProblem::NoPartition
                           : missing == 'Z' ? CsvProblem::NoZone
                                            : CsvProblem::NoText,
                           {name});
        }
        // An entry is stored only after all its checks pass, and a refusal anywhere discards the
        // whole table.
        table[static_cast<std::size_t>(*entry)] = std::move(row);
    }
    return table;
}

}  // namespace cid::profile
