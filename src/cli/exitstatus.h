#pragma once

// cidctl's exit statuses, decided here alone: what each status means, and which one each way a
// command can end gives. A script tells a unit that is not there (4) from one that answered
// wrongly (1) and from input that was refused before anything was sent (5).

#include <string_view>

#include "protocol/outcome.h"

namespace cid::cli {

enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,         // anything not listed below, among them answers that could not
                             // be told apart from others (late, doubled, in pieces never whole)
    kExitUsage = 2,          // a bad command line, or no port to talk to
    kExitPortNotOpened = 3,  // the port cannot be opened (the reason is printed)
    kExitNoResponse = 4,     // the device did not answer, even to the resends
    kExitRefused = 5,        // a profile or an input refused
    kExitDifferent = 6,      // the device holds something else than the profile (diff, verify)
};

// The status of a command that ended as `outcome` says.
ExitCode exitStatusOf(const Outcome &outcome);

// How a run that ended with `status` is named in its report, when nothing more telling was
// recorded: "completed", "refused", "different" or "failed".
std::string_view resultOfStatus(int status);

}  // namespace cid::cli
