#pragma once

// Keeps the simulated unit's memory on disk between runs. A save either lands whole or not at
// all: a simulator killed in the middle of a write must never leave a half file behind.

#include "base/files.h"

namespace cid::sim {

// The state is read whole; on a first run there is no file yet, and the read fails with
// ErrorKind::NotFound. Saves land whole or not at all (see base/files.h).
using ::cid::readFile;
using ::cid::writeFileAtomically;

}  // namespace cid::sim
