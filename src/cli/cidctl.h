#pragma once

// cidctl: the window's engine without a window, one command per run, for scripts and batch
// provisioning. Engine messages go to stderr as the window would show them, results to stdout.

#include <string>
#include <vector>

#include "cli/exitstatus.h"
#include "cli/options.h"
#include "cli/ports.h"
#include "cli/session.h"

namespace cid::cli {

// Runs one command line (without the program name); returns the exit status.
int runCidctl(const std::vector<std::string> &args, Host &host);

}  // namespace cid::cli
