#pragma once

// Whole files in and out. A write either lands whole or not at all: the new content is written
// beside its target, flushed, and renamed over it, so a crash, a kill or a full disk never leaves
// half a file.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/filesysapi.h"

namespace cid {

// Each call comes in two forms: one on the real system calls, and one on the table given (see
// base/filesysapi.h), for tests that need a system call to fail.

// stem + the local time as yyyymmddhhnnss + extension ("configfile20240131235959.xml"), the name
// a save proposes; stem + extension when the time cannot be read.
std::string timestampedName(std::string_view stem, std::string_view extension, std::time_t when);

// Reads the whole file. On failure `error` holds the system's reason, `content` is left as it
// was, and `missing` (when given) says whether there simply is no such file.
bool readFile(const std::string &path, Bytes &content, std::string &error, bool *missing = nullptr);
bool readFile(const FileSysApi &sys, const std::string &path, Bytes &content, std::string &error,
              bool *missing = nullptr);

// Reads a file that must be a regular file of at most `limit` bytes: a named pipe, a device, a
// folder or a bigger file is refused at once, without blocking and without reading from it
// (`refused` then says so). The descriptor is checked, not the name, so the file cannot be
// swapped between the check and the read; and the read stops at the limit even if the file
// grows meanwhile. Errors name the path; `content` is left as it was on any failure.
bool readRegularFile(const std::string &path, std::uint64_t limit, Bytes &content,
                     std::string &error, bool *refused = nullptr);
bool readRegularFile(const FileSysApi &sys, const std::string &path, std::uint64_t limit,
                     Bytes &content, std::string &error, bool *refused = nullptr);

// Replaces `path` with `content` atomically. On any failure the old file is left whole, no
// temporary file remains, and `error` names the path and the system's reason. A new file is
// readable by its owner only (profiles and the simulator's state hold passwords); an existing
// file keeps its mode.
//
// Where the file system allows, the content is written to a file with no name (O_TMPFILE) and
// only named once it is flushed, for the instant before the rename; elsewhere it is written
// under a temporary name. Either name is ".<name>.<pid>.<8 hex digits>.tmp" beside the target,
// hidden from file dialogs by its dot. A process killed while one of these exists cannot remove
// it, so each save first removes the temporaries of its own target whose process is gone.
bool writeFileAtomically(const std::string &path, BytesView content, std::string &error);
bool writeFileAtomically(const FileSysApi &sys, const std::string &path, BytesView content,
                         std::string &error);

}  // namespace cid
