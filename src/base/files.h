#pragma once

// Whole files in and out. A write either lands whole or not at all: the file is written beside
// its target, flushed, and renamed over it, so a crash or a full disk never leaves half a file.

#include <string>

#include "base/bytes.h"

namespace cid {

// Reads the whole file. On failure `error` holds the system's reason, `content` is left as it
// was, and `missing` (when given) says whether there simply is no such file.
bool readFile(const std::string &path, Bytes &content, std::string &error, bool *missing = nullptr);

// Replaces `path` with `content` atomically: a temporary file beside it, flushed, then renamed
// over it. On any failure the old file is left whole, no temporary file remains, and `error`
// says why. A new file is readable by its owner only (profiles and the simulator's state hold
// passwords); an existing file keeps its mode.
bool writeFileAtomically(const std::string &path, BytesView content, std::string &error);

}  // namespace cid
