#include "profile/smscsv.h"

#include <cstdio>
#include <map>
#include <optional>

#include "base/smsentry.h"

namespace cid::profile {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 4> kColumns = {"entry", "partition", "zone", "text"};

bool needsQuotes(std::string_view field)
{
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

std::string twoDigits(int n)
{
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// "'ł' (U+0142)", or only the code for a character that shows as nothing.
std::string describeCharacter(char32_t c)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return code;
    return "'" + Codec::toUtf8(std::u32string_view(&c, 1)) + "' (" + code + ")";
}

bool isUtf8(std::string_view text)
{
    return Codec::toUtf8(Codec::fromUtf8(text)) == text;
}

// The entry number of "0".."63" or "00".."63".
std::optional<int> entryNumber(std::string_view field)
{
    if (field.empty() || field.size() > 2)
        return std::nullopt;
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n >= kSmsEntries)
        return std::nullopt;
    return n;
}

// Why a partition or zone may not go to the device as it stands; empty when it may.
std::string codeProblem(std::string_view name, const std::u32string &value, std::size_t longest)
{
    for (char32_t c : value) {
        if (!isSmsCodeCharacter(c)) {
            return std::string(name) + " holds " + describeCharacter(c) +
                   ", where only 0-9 and B-F are taken";
        }
    }
    if (value.size() > longest) {
        return std::string(name) + " '" + Codec::toUtf8(value) + "' is longer than " +
               std::to_string(longest) + " characters";
    }
    return {};
}

}  // namespace

CsvParsed parseCsv(std::string_view text)
{
    CsvParsed parsed;
    int line = 1;
    std::size_t at = 0;
    const std::size_t end = text.size();
    // A line break inside a quoted field still counts as a line for the numbers we report.
    const auto passLineBreak = [&](std::string &into) {
        const char c = text[at];
        into.push_back(c);
        ++at;
        if (c == '\n' || (c == '\r' && (at == end || text[at] != '\n')))
            ++line;
    };
    const auto fail = [&](int where, std::string why) {
        parsed.error = std::move(why);
        parsed.errorLine = where;
        return parsed;
    };

    while (at < end) {
        CsvRecord record;
        record.line = line;
        for (;;) {
            std::string field;
            if (at < end && text[at] == '"') {
                const int opened = line;
                ++at;
                for (;;) {
                    if (at == end)
                        return fail(opened, "the quote opened here is never closed");
                    if (text[at] == '"') {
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
                if (at < end && text[at] != ',' && text[at] != '\r' && text[at] != '\n')
                    return fail(line, "text after the closing quote of a field");
            } else {
                const std::size_t stop = text.find_first_of(",\r\n", at);
                const std::string_view plain =
                    text.substr(at, stop == std::string_view::npos ? end - at : stop - at);
                if (plain.find('"') != std::string_view::npos) {
                    return fail(line,
                                "a quote inside a field that does not start with one (a "
                                "field that holds a quote is quoted, its quotes doubled)");
                }
                field.assign(plain);
                at += plain.size();
            }
            record.fields.push_back(std::move(field));
            if (at < end && text[at] == ',') {
                ++at;
                continue;
            }
            break;
        }
        if (at < end) {
            // The row's line break: CR LF, LF or CR.
            if (text[at] == '\r' && at + 1 < end && text[at + 1] == '\n')
                ++at;
            ++at;
            ++line;
        }
        parsed.records.push_back(std::move(record));
    }
    return parsed;
}

std::string csvRow(const std::vector<std::string> &fields)
{
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += ',';
        const std::string &field = fields[i];
        if (!needsQuotes(field)) {
            row += field;
            continue;
        }
        row += '"';
        for (char c : field) {
            if (c == '"')
                row += '"';
            row += c;
        }
        row += '"';
    }
    row += "\r\n";
    return row;
}

SmsTable smsTableOf(const AreaCells &cells)
{
    SmsTable table;
    for (int entry = 0; entry < kSmsEntries; ++entry) {
        const AreaPosition at = areaPosition(entry);
        SmsRow &row = table[static_cast<std::size_t>(entry)];
        row.partition = cells.cell(at.column, at.row);
        row.zone = cells.cell(at.column + 1, at.row);
        row.text = cells.cell(at.column + 2, at.row);
    }
    return table;
}

void putSmsTable(const SmsTable &table, AreaCells &cells)
{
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
    const auto text = [&](BytesView bytes) { return Codec::toUtf8(codec.decode(bytes)); };
    SmsTextTable texts;
    for (std::size_t entry = 0; entry < table.size(); ++entry) {
        const SmsRow &row = table[entry];
        texts[entry] = {text(trimControl(row.partition)), text(trimControl(row.zone)),
                        text(row.text)};
    }
    return smsTextsToCsv(texts);
}

// Characters up to the blank are single bytes in UTF-8 and never part of a longer sequence, so
// trimming them from the text trims the same as from the code page's bytes.
std::string smsTextsToCsv(const SmsTextTable &table)
{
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
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr)
        return "smstable.csv";
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string("smstable") + stamp + ".csv";
}

SmsCsvRead smsTableFromCsv(std::string_view content, const Codec &codec)
{
    SmsCsvRead read;
    const auto refuse = [&](int line, std::string why) {
        read.line = line;
        read.error = std::move(why);
        return read;
    };
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());

    const CsvParsed parsed = parseCsv(content);
    if (!parsed.error.empty())
        return refuse(parsed.errorLine, parsed.error);

    const auto blank = [](const CsvRecord &r) {
        for (const std::string &f : r.fields) {
            if (!f.empty())
                return false;
        }
        return true;
    };
    auto record = parsed.records.begin();
    while (record != parsed.records.end() && blank(*record))
        ++record;
    if (record == parsed.records.end())
        return refuse(0, "no header row (entry,partition,zone,text)");

    // Where each of the four columns stands.
    const CsvRecord &header = *record++;
    std::array<std::size_t, kColumns.size()> column{};
    std::array<bool, kColumns.size()> found{};
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string &name = header.fields[i];
        if (!isUtf8(name))
            return refuse(header.line, "not UTF-8 text");
        std::size_t which = 0;
        while (which < kColumns.size() && kColumns[which] != name)
            ++which;
        if (which == kColumns.size()) {
            return refuse(header.line, "unknown column '" + name +
                                           "' (the columns are entry, partition, zone, text)");
        }
        if (found[which])
            return refuse(header.line, "column '" + name + "' given twice");
        found[which] = true;
        column[which] = i;
    }
    for (std::size_t which = 0; which < kColumns.size(); ++which) {
        if (!found[which])
            return refuse(header.line, "no column '" + std::string(kColumns[which]) + "'");
    }

    std::map<int, int> listedOn;  // entry -> line
    for (; record != parsed.records.end(); ++record) {
        const int line = record->line;
        if (blank(*record))
            continue;
        if (record->fields.size() != header.fields.size()) {
            return refuse(line, std::to_string(record->fields.size()) +
                                    " fields where the header has " +
                                    std::to_string(header.fields.size()));
        }
        for (const std::string &f : record->fields) {
            if (!isUtf8(f))
                return refuse(line, "not UTF-8 text");
        }
        const std::string &entryField = record->fields[column[0]];
        const std::optional<int> entry = entryNumber(entryField);
        if (!entry) {
            return refuse(line, "entry '" + entryField + "' is not an entry number (00 to " +
                                    twoDigits(kSmsEntries - 1) + ")");
        }
        const std::string name = "entry " + twoDigits(*entry);
        if (const auto earlier = listedOn.find(*entry); earlier != listedOn.end())
            return refuse(line, name + " is listed twice (also on line " +
                                    std::to_string(earlier->second) + ")");
        listedOn.emplace(*entry, line);

        const std::u32string partition = Codec::fromUtf8(record->fields[column[1]]);
        const std::u32string zone = Codec::fromUtf8(record->fields[column[2]]);
        const std::u32string text = Codec::fromUtf8(record->fields[column[3]]);
        if (std::string why = codeProblem("partition", partition, 2); !why.empty())
            return refuse(line, name + " " + why);
        if (std::string why = codeProblem("zone", zone, 3); !why.empty())
            return refuse(line, name + " " + why);
        for (char32_t c : text) {
            if (!codec.canEncode(c)) {
                return refuse(line, name + " text holds " + describeCharacter(c) +
                                        ", which code page " + codec.codePage() + " cannot hold");
            }
        }

        SmsRow row{codec.encode(partition), codec.encode(zone), codec.encode(text)};
        if (smsControlByteCell(row.partition, row.zone, row.text)) {
            return refuse(line, name +
                                    " text holds a control character (a line break, a tab) "
                                    "inside it, which would split its request to the device");
        }
        if (const char missing = smsMissingCell(row.partition, row.zone, row.text)) {
            const char *what = missing == 'P' ? "partition" : missing == 'Z' ? "zone" : "text";
            return refuse(line, name + " is incomplete: it has no " + std::string(what));
        }
        read.table[static_cast<std::size_t>(*entry)] = std::move(row);
    }
    read.ok = true;
    return read;
}

}  // namespace cid::profile
