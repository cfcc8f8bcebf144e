#pragma once

// cidctl.conf: the settings a bench uses every time (its port, the units' code page), so that
// they need not be typed on each command line. Lines of key=value; the command line and the
// environment win over it.

#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "cli/options.h"

namespace cid::cli {

// Where the file is: cidconf/cidctl.conf under $XDG_CONFIG_HOME when that is an absolute path,
// else under $HOME/.config. Empty when neither is known.
std::string configFilePath(const char *xdgConfigHome, const char *home);

// The settings in a config file's text. Blank lines and lines starting with '#' say nothing;
// every other line is key=value with one of the keys port, codepage, retries, journal and
// expect-model, each at most once. The first bad line is the error, "FILE:LINE: reason".
Expected<FileDefaults> parseConfigFile(std::string_view text, const std::string &file);

// Reads and parses the file at `path`. A file that is not there holds nothing. A file that
// cannot be read (no permission, no regular file: never waited on) is passed over: `note` then
// says why. A bad line is the error.
Expected<FileDefaults> readConfigFile(const std::string &path, std::string &note);

}  // namespace cid::cli
