#pragma once

// The write of one unit, as a parallel write runs it for each of its units: the profile and
// --account checked once before any port opens, then each unit written as a single `write` does.

#include <functional>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/expected.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/session.h"

namespace cid::cli {

// The account number a unit gets by its IMEI and port: a number, nothing to keep its own, or
// an error saying why the unit is not to be written.
using AccountFor = std::function<Expected<std::optional<std::string>>(const std::string &imei,
                                                                      const std::string &port)>;

// Reads and checks the profile FILE and --account; the exit status when refused.
std::optional<int> checkWriteInputs(Host &host, const Options &options, Bytes &content,
                                    std::optional<std::string> &account);

// How one unit's write went.
struct UnitWrite {
    int status = 0;
    RunReport report;    // as --json shows it
    std::string reason;  // why it failed, in a line; empty when it said nothing
};

// The end of a unit's own trace name, FILE.<this>: the by-id name of a port under
// /dev/serial/by-id, else the whole path with '_' for '/' ("dev_pts_2").
std::string traceSuffix(const std::string &port);

// Runs the command of `options` on the unit on `port` as a run on it alone would: a write of the
// checked profile `content`, info, read (to IMEI.xml in the -o folder), diff or sms import.
UnitWrite runUnit(Host &host, const Options &options, const std::string &port, BytesView content,
                  const AccountFor &accountFor);

}  // namespace cid::cli
