#pragma once

// The files a command reads: a profile, an SMS CSV file, an accounts table; "-" reads stdin.

#include <string>

#include "base/bytes.h"
#include "base/expected.h"
#include "cli/options.h"
#include "cli/session.h"

namespace cid::cli {

// The whole of `file`: stdin (host.in) for "-", else a regular file as readProfileFile() reads
// it. Either is refused (Invalid) beyond profile::kProfileSizeLimit bytes.
Expected<Bytes> readInput(const Host &host, const std::string &file);

// How messages name `file`: "stdin" for "-".
inline std::string inputName(const std::string &file)
{
    return file == kStdio ? "stdin" : file;
}

}  // namespace cid::cli
