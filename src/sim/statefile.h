#pragma once

// Keeps the simulated unit's memory on disk between runs. A save either lands whole or not at
// all: a simulator killed in the middle of a write must never leave a half file behind.

#include <string>

#include "base/bytes.h"
#include "base/files.h"

namespace cid::sim {

enum class FileRead { Loaded, Missing, Failed };

// Reads the whole file into `bytes`. Missing means there is no such file (a first run).
// On Failed, `error` holds the system's reason.
FileRead readWholeFile(const std::string &path, Bytes &bytes, std::string &error);

// Saves land whole or not at all (see base/files.h).
using ::cid::writeFileAtomically;

}  // namespace cid::sim
