/*
 * Parses an --accounts CSV into an AccountsTable keyed by IMEI and by port, and normalises account
 * numbers. readAccountsCsv skips leading blank rows and maps the header's account, imei and port
 * columns. It then checks each row in turn: field count, account number, exactly one key, no
 * repeat, and the IMEI's form. The first fault returns a Format error that names its line.
 * accountFor looks a unit up by IMEI first, then by port.
 */
#include "profile/accounts.h"

#include <algorithm>

#include "base/boxnames.h"
#include "base/unitlimits.h"
#include "profile/smscsv.h"

namespace cid::profile {

namespace {

// Copied into a std::string so that the result outlives the CSV field it came from.
std::string trimmed(std::string_view text)
{
    return std::string(csvTrimmed(text));
}

// Why a listed IMEI cannot be a unit's: a unit reports 15 digits. A spreadsheet that took the
// column for numbers writes "8.61234E+14", or drops digits; such a row would match no unit.
std::optional<std::string> imeiProblem(const std::string &imei)
{
    // Examples: "861234567890123" gives no problem, "8.61234E+14" the scientific message,
    // "86123456789" the 11-digit message, and "86-12" (no e) the generic one.
    const bool digits =
        std::all_of(imei.begin(), imei.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && imei.size() == 15)
        return std::nullopt;
    // Scientific notation needs an e and nothing besides digits, separators and signs.
    const bool scientific = imei.find_first_of("eE") != std::string::npos &&
                            std::all_of(imei.begin(), imei.end(), [](char c) {
                                return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'e' ||
                                       c == 'E' || c == '+' || c == '-';
                            });
    if (scientific) {
        return "IMEI '" + imei +
               "' is a number in scientific notation: the spreadsheet lost its digits; format the "
               "column as text and enter the IMEIs again";
    }
    if (digits) {
        return "IMEI '" + imei + "' has " + std::to_string(imei.size()) +
               " digits where a unit's has 15: digits are missing or added";
    }
    return "IMEI '" + imei + "' is not 15 digits";
}

}  // namespace

std::optional<std::string> accountText(std::string_view text)
{
    // Given on purpose, so never empty: an empty box stands for "keep the panel's own".
    if (text.empty() || !boxAccepts(box::AccountNumber, text))
        return std::nullopt;
    std::string account(text);
    // Only b to f are raised, so "12bf" becomes "12BF"; every other character is kept as
    // boxAccepts passed it.
    for (char &c : account) {
        if (c >= 'b' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return account;
}

std::optional<std::string> AccountsTable::accountFor(const std::string &imei,
                                                     const std::string &port) const
{
    // An empty IMEI skips the IMEI map, so a unit that reports none can still match by port.
    if (const auto found = byImei.find(imei); !imei.empty() && found != byImei.end())
        return found->second;
    if (const auto found = byPort.find(port); found != byPort.end())
        return found->second;
    return std::nullopt;
}

Expected<AccountsTable> readAccountsCsv(std::string_view content)
{
    AccountsTable table;
    const auto refuse = [](int line, const std::string &why) {
        return makeError(ErrorKind::Format,
                         (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + why);
    };
    // Account numbers, IMEIs and port paths are no texts of the device: there is no code page to
    // fall back on.
    const auto parsed = profile::readCsvFile(content, nullptr, {.skipBlankRows = true});
    if (!parsed)
        return refuse(parsed.error().line, parsed.error().message);
    const std::vector<profile::CsvRecord> &records = *parsed;

    const auto isBlank = [](const profile::CsvRecord &record) {
        return std::all_of(record.fields.begin(), record.fields.end(),
                           [](const std::string &f) { return trimmed(f).empty(); });
    };
    auto record = records.begin();
    // The header is the first row with a non-blank field; an all-blank file is refused.
    while (record != records.end() && isBlank(*record))
        ++record;
    if (record == records.end())
        return refuse(0, "no header row (account, and imei or port)");

    // The header: where each column is.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t accountColumn = kNone, imeiColumn = kNone, portColumn = kNone;
    const int headerLine = record->line;
    for (std::size_t i = 0; i < record->fields.size(); ++i) {
        const std::string name = trimmed(record->fields[i]);
        const std::string lower = csvColumnName(name);
        std::size_t *column = lower == "account" ? &accountColumn
                              : lower == "imei"  ? &imeiColumn
                              : lower == "port"  ? &portColumn
                                                 : nullptr;
        if (!column)
            return refuse(headerLine, "unknown column '" + name +
                                          "'; the columns are account, and imei or port");
        // A column named twice is refused rather than letting the later one win.
        if (*column != kNone)
            return refuse(headerLine, "column '" + name + "' appears twice");
        *column = i;
    }
    if (accountColumn == kNone)
        return refuse(headerLine, "no account column");
    if (imeiColumn == kNone && portColumn == kNone)
        return refuse(headerLine, "no imei or port column");

    std::map<std::string, int> &imeiLines = table.imeiLines;  // where each unit was listed
    std::map<std::string, int> &portLines = table.portLines;
    // Every later non-blank row must have exactly the header's field count.
    const std::size_t columns = record->fields.size();
    for (++record; record != records.end(); ++record) {
        if (isBlank(*record))
            continue;
        const int line = record->line;
        if (record->fields.size() != columns) {
            return refuse(line, std::to_string(record->fields.size()) +
                                    " fields where the header has " + std::to_string(columns));
        }
        // An absent column reads as empty, so with no port column every row must give an IMEI.
        const auto field = [&](std::size_t column) {
            return column == kNone ? std::string() : trimmed(record->fields[column]);
        };
        const std::string accountField = field(accountColumn);
        const std::optional<std::string> account = accountText(accountField);
        if (!account) {
            return refuse(line, "account '" + accountField +
                                    "' refused: an account number is 1 to 4 of 0-9 and B-F");
        }
        const std::string imei = field(imeiColumn);
        const std::string port = field(portColumn);
        // Exactly one key per row: both empty and both given are each refused with their own
        // message.
        if (imei.empty() == port.empty()) {
            return refuse(line, imei.empty() ? "neither an IMEI nor a port is given"
                                             : "both an IMEI and a port are given; give one");
        }
        auto &lines = imei.empty() ? portLines : imeiLines;
        auto &target = imei.empty() ? table.byPort : table.byImei;
        const std::string &key = imei.empty() ? port : imei;
        // Repeats are looked for only among keys of the same kind; the duplicate check comes
        // before the IMEI form check, so a repeated bad IMEI reports the repeat.
        if (const auto before = lines.find(key); before != lines.end()) {
            return refuse(line, std::string(imei.empty() ? "port " : "IMEI ") + key +
                                    " is listed twice (first on line " +
                                    std::to_string(before->second) + ")");
        }
        if (!imei.empty()) {
            if (auto bad = imeiProblem(imei))
                return refuse(line, *bad);
        }
        // Lines are recorded only for accepted rows; any refusal returns the error and no table.
        lines.emplace(key, line);
        target.emplace(key, *account);
    }
    return table;
}

}  // namespace cid::profile
