#pragma once

// cidctl: the window's engine without a window, one command per run, for scripts and batch
// provisioning. Engine messages go to stderr as the window would show them, results to stdout.

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/session.h"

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

// Runs one command line (without the program name); returns the exit status.
int runCidctl(const std::vector<std::string> &args, Host &host);

// The port to use: -p, else CIDCTL_PORT, else the only port the machine lists. Nothing when
// there is none or more than one; `error` then says so.
std::optional<std::string> choosePort(const Options &options, const Host &host, std::string &error);

}  // namespace cid::cli
