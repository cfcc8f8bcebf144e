/*
 * Fills the system-call table with the real functions, once, so the whole-file reader and writer
 * reach the kernel directly unless a test hands them its own table.
 */
#include "base/filesysapi.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>

namespace cid {

// The table is a function-local static: it is built on the first call, with initialization the
// language makes thread-safe, and every later call gets the same object.
const FileSysApi &FileSysApi::system()
{
    // Lambdas rather than the functions themselves: several are overloaded or variadic, and
    // ::open needs its mode passed on.
    static const FileSysApi api{
        .open = [](const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); },
        .read = ::read,
        .write = ::write,
        .fsync = ::fsync,
        .fchmod = ::fchmod,
        .close = ::close,
        .stat = [](const char *path, struct stat *st) { return ::stat(path, st); },
        .fstat = [](int fd, struct stat *st) { return ::fstat(fd, st); },
        .fcntl = [](int fd, int command, int arg) { return ::fcntl(fd, command, arg); },
        .access = ::access,
        .linkat = ::linkat,
        .rename = ::rename,
        .unlink = ::unlink,
        .opendir = ::opendir,
        .readdir = ::readdir,
        .closedir = ::closedir,
        .unlinkat = ::unlinkat,
        .kill = ::kill,
        .getrandom = ::getrandom,
        .readlink = ::readlink,
        .lstat = [](const char *path, struct stat *st) { return ::lstat(path, st); },
        .fchown = ::fchown,
    };
    // A reference to the static stays valid until the program exits, so callers may keep it.
    return api;
}

}  // namespace cid
