#pragma once

// The system calls the whole-file reader and writer make, behind a table so that tests can make
// any one of them fail (ENOSPC from a write, EROFS from an open, EIO from an fsync or a rename)
// without a full disk or a broken file system. The default table calls the real functions.
// A table is only read while a call that was given it runs.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace cid {

struct FileSysApi {
    std::function<int(const char *path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, void *buf, std::size_t count)> read;
    std::function<ssize_t(int fd, const void *buf, std::size_t count)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd, mode_t mode)> fchmod;
    std::function<int(int fd)> close;
    std::function<int(const char *path, struct stat *st)> stat;
    std::function<int(int fd, struct stat *st)> fstat;
    // F_GETFL and F_SETFL: an int argument, or none.
    std::function<int(int fd, int command, int arg)> fcntl;
    std::function<int(const char *path, int mode)> access;
    std::function<int(int fromDir, const char *from, int toDir, const char *to, int flags)> linkat;
    std::function<int(const char *from, const char *to)> rename;
    std::function<int(const char *path)> unlink;
    // Listing a folder, and removing one of its entries by name.
    std::function<DIR *(const char *path)> opendir;
    std::function<dirent *(DIR *dir)> readdir;
    std::function<int(DIR *dir)> closedir;
    std::function<int(int dirFd, const char *name, int flags)> unlinkat;
    // Whether a process is there (signal 0).
    std::function<int(pid_t pid, int signal)> kill;
    std::function<ssize_t(void *buf, std::size_t count, unsigned flags)> getrandom;
    std::function<ssize_t(const char *path, char *buf, std::size_t size)> readlink;
    std::function<int(const char *path, struct stat *st)> lstat;
    std::function<int(int fd, uid_t owner, gid_t group)> fchown;

    // The real system calls.
    static const FileSysApi &system();
};

}  // namespace cid
