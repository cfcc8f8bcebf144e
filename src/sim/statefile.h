#pragma once

// Keeps the simulated unit's memory on disk between runs. A save either lands whole or not at
// all: a simulator killed in the middle of a write must never leave a half file behind.

#include <string>

#include "base/bytes.h"

namespace cid::sim {

enum class FileRead { Loaded, Missing, Failed };

// Reads the whole file into `bytes`. Missing means there is no such file (a first run).
// On Failed, `error` holds the system's reason.
FileRead readWholeFile(const std::string &path, Bytes &bytes, std::string &error);

// Writes a temporary file beside `path`, flushes it to disk and renames it over `path`.
// On failure the temporary file is removed, `path` is untouched and `error` says why.
bool writeFileAtomically(const std::string &path, BytesView bytes, std::string &error);

}  // namespace cid::sim
