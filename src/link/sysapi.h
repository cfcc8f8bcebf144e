#pragma once

// The system calls the serial component makes, behind a table of function pointers so tests
// can make any one of them fail (EINTR, EIO, EBUSY, ENOMEM, ...) without a broken device.
// The default table calls the real functions. A table is read-only once a port is open.

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

namespace cid {

struct SysApi {
    int (*open)(const char *path, int flags);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void *buf, size_t count);
    ssize_t (*write)(int fd, const void *buf, size_t count);
    int (*poll)(pollfd *fds, nfds_t count, int timeoutMs);
    int (*ioctl)(int fd, unsigned long request, void *arg);
    int (*isatty)(int fd);
    int (*tcgetattr)(int fd, termios *t);
    int (*tcsetattr)(int fd, int when, const termios *t);
    int (*tcflush)(int fd, int queue);
    int (*flock)(int fd, int operation);
    int (*eventfd)(unsigned initval, int flags);

    // The real system calls.
    static const SysApi &system();
};

}  // namespace cid
