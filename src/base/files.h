#pragma once

// Whole files in and out. A write either lands whole or not at all: the new content is written
// beside its target, flushed, and renamed over it, so a crash, a kill or a full disk never leaves
// half a file.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/expected.h"
#include "base/filesysapi.h"

namespace cid {

// Each call comes in two forms: one on the real system calls, and one on the table given (see
// base/filesysapi.h), for tests that need a system call to fail.

// stem + the local time as yyyymmddhhnnss + extension ("configfile20240131235959.xml"), the name
// a save proposes; stem + extension when the time cannot be read.
std::string timestampedName(std::string_view stem, std::string_view extension, std::time_t when);

// Failures are Errors (base/expected.h) whose message names the path and the system's reason
// ("cannot open /tmp/p.xml: No such file or directory") and whose sysErrno keeps the failed
// call's errno. Their kind: NotFound for a path that is not there, Permission where the system
// said EACCES or EPERM, Invalid for a file of the wrong kind or size, Io for anything else.

// Reads the whole file. A file that simply is not there is a NotFound error.
Expected<Bytes> readFile(const std::string &path);
Expected<Bytes> readFile(const FileSysApi &sys, const std::string &path);

// Reads a file that must be a regular file of at most `limit` bytes: a named pipe, a device, a
// folder or a bigger file is refused at once, without blocking and without reading from it,
// as an Invalid error. The descriptor is checked, not the name, so the file cannot be swapped
// between the check and the read; and the read stops at the limit even if the file grows
// meanwhile.
Expected<Bytes> readRegularFile(const std::string &path, std::uint64_t limit);
Expected<Bytes> readRegularFile(const FileSysApi &sys, const std::string &path,
                                std::uint64_t limit);

// Where a file is written: whatever we save, trace or log. Links are followed as the kernel
// follows them for a process that guards shared folders: in a sticky folder everyone may write
// (such as /tmp), a link that belongs neither to us nor to the folder's owner is refused
// (Permission), since another user could have planted it to point our output at a file of ours.
// A link to nothing is refused (NotFound) rather than made to create its target. What is there
// must be a regular file (else Invalid, nothing touched) that we may write: a file without write
// permission for us (for root: for anyone) is "read-only" (Permission) unless `force`.
//
// Forcing lifts only that last refusal, so a caller that would ask the user first looks with
// `force` and reads `readOnly`: every other refusal stands whatever the user answers.
struct OutputOptions {
    bool force = false;
};
struct OutputTarget {
    std::string path;                     // the file itself, links followed
    std::optional<struct stat> existing;  // what is there now; nothing for a new file
    bool readOnly = false;                // what is there is read-only (only when forced)
};
Expected<OutputTarget> outputTarget(const std::string &path, const OutputOptions &options = {});
Expected<OutputTarget> outputTarget(const FileSysApi &sys, const std::string &path,
                                    const OutputOptions &options = {});

// Opens the target of `path` (see outputTarget) for appending, creating it readable and writable
// by its owner only when it is new. Never blocks: a named pipe or a device is refused.
Expected<int> openAppending(const std::string &path, const OutputOptions &options = {});

// Whether a save to `path` can take place, asked before the work whose result it saves: the
// target as above, its folder there and writable, and names (the temporary one too) the file
// system can hold. Nothing is written. The target it found, for a caller that asks the user
// about replacing it.
Expected<OutputTarget> checkOutput(const std::string &path, const OutputOptions &options = {});
Expected<OutputTarget> checkOutput(const FileSysApi &sys, const std::string &path,
                                   const OutputOptions &options = {});

// Replaces `path` (its target, see outputTarget) with `content` atomically. On any failure the
// old file is left whole and no temporary file remains. A new file is readable by its owner only
// (profiles and the simulator's state hold passwords); an existing file keeps its mode, and its
// owner and group where we may set them (root may).
//
// Where the file system allows, the content is written to a file with no name (O_TMPFILE) and
// only named once it is flushed, for the instant before the rename; elsewhere it is written
// under a temporary name. Either name is ".<name>.<pid>.<8 hex digits>.tmp" beside the target,
// hidden from file dialogs by its dot. A process killed while one of these exists cannot remove
// it, so each save first removes the temporaries of its own target whose process is gone.
Status writeFileAtomically(const std::string &path, BytesView content,
                           const OutputOptions &options = {});
Status writeFileAtomically(const FileSysApi &sys, const std::string &path, BytesView content,
                           const OutputOptions &options = {});

}  // namespace cid
