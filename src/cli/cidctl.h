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

// The language of the engine's messages for the locale's (qtbridge's languageOfLocale): Chinese
// for a Chinese locale, else English, never the source texts, some of which are Chinese: C and
// POSIX are what a container, a service or cron runs with, not a choice of language.
std::string engineLanguage(const std::string &localeLanguage);

// Runs one command line (without the program name); returns the exit status.
int runCidctl(const std::vector<std::string> &args, Host &host);

}  // namespace cid::cli
