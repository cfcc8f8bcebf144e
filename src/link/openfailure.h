#pragma once

// Why a port could not be opened, in words a user can act on. The window's status bar and
// cidctl both say it, so both find it here: from the errno of the failed open, the device
// node's owner and mode, and the processes that hold the device (as /proc shows them).

#include <string>
#include <sys/types.h>
#include <vector>

#include "base/expected.h"

namespace cid {

// A process that has the device open.
struct PortUser {
    pid_t pid = 0;
    std::string name;  // its command name, as /proc/PID/comm gives it
};

struct OpenFailure {
    enum class Kind {
        Permission,  // the device is closed to us
        InUse,       // another program has it (exclusive open, or its lock)
        Missing,     // no such device, or the adapter behind it is gone
        NotSerial,   // something that is not a serial port
        Other,       // anything else: the system's words
    };
    Kind kind = Kind::Other;
    std::string path;  // the device as it was opened
    // Permission: the group that owns the device, when joining it gives read and write access;
    // empty when no group would help.
    std::string group;
    // InUse: who holds the device, as far as /proc tells; empty when it cannot tell.
    std::vector<PortUser> users;
    std::string systemText;  // Other: strerror of the errno
};

// Works out why opening `path` failed with `err`. The device node is looked at again (its
// type, owner and mode); for a port in use, the processes under `procRoot` (the real one is
// "/proc") are searched for a descriptor on it.
OpenFailure diagnoseOpenFailure(const std::string &path, int err,
                                const std::string &procRoot = "/proc");
// The same for the serial component's error: by its errno when a system call failed, else (an
// unsupported speed, settings the port would not take) as Other with the error's own text.
OpenFailure diagnoseOpenFailure(const std::string &path, const Error &error,
                                const std::string &procRoot = "/proc");

// The processes under `procRoot` that have `path` open, by pid. A process whose descriptors we
// may not list (another user's, without privileges) is not among them.
std::vector<PortUser> findPortUsers(const std::string &path, const std::string &procRoot);

// One sentence or two for the user: what is wrong and what to do, in the user's language.
std::string describeOpenFailure(const OpenFailure &failure);

}  // namespace cid
