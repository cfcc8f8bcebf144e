#pragma once

// The --accounts file of a parallel write: which account number each unit gets, by its IMEI or
// by its port. Pure functions, text in and values out; cidctl does the I/O.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace cid::profile {

// An account number as given on purpose (--account, a row of the file), as the account box
// holds it: 1 to 4 characters of 0-9 and B-F (the box's own key filter; "A" is not a Contact ID
// account digit), lower case taken as upper case. Nothing for anything else.
std::optional<std::string> accountText(std::string_view text);

// The account numbers of an --accounts file, by the unit's IMEI and by its port, each as the
// account box holds it.
struct AccountsTable {
    std::map<std::string, std::string> byImei;
    std::map<std::string, std::string> byPort;
    // The line of the file each IMEI and port is listed on.
    std::map<std::string, int> imeiLines;
    std::map<std::string, int> portLines;

    // The account number for the unit with this IMEI on this port; the IMEI wins, as it names
    // the unit itself. Nothing when the file lists neither.
    std::optional<std::string> accountFor(const std::string &imei, const std::string &port) const;
};

// Reads an --accounts file: CSV in UTF-8 or UTF-16 as profile::readCsvFile takes it (no code
// page: nothing in it is a device text), separated by commas, semicolons or tabs, a header row
// naming the column account and one or both of imei and port (no others, in any order, any
// case), then a row per unit giving its account number and either its IMEI or its port. Blank
// rows are skipped; a file of more than kMostCsvRows others (profile/smscsv.h) is refused. A
// row is refused when the account number is not 1 to 4 of 0-9 and B-F, when it gives neither or
// both of IMEI and port, when it names a unit listed before, or when its IMEI is not the 15 digits
// a unit reports (a spreadsheet's "8.61234E+14", or digits lost). A refusal is a Format error whose
// message (English) starts with "line N: " when a line is at fault.
Expected<AccountsTable> readAccountsCsv(std::string_view content);

}  // namespace cid::profile
