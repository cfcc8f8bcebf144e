/*
 * Fills the default system-call table with the real calls, some reached through small
 * fixed-argument wrappers.
 */
#include "link/sysapi.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cid {

namespace {
// open is variadic, so its address cannot fill the table's two-argument pointer.
int sysOpen(const char *path, int flags)
{
    return ::open(path, flags);
}
int sysIoctl(int fd, unsigned long request, void *arg)
{
    return ::ioctl(fd, request, arg);
}
int sysEventfd(unsigned initval, int flags)
{
    return ::eventfd(initval, flags);
}
}  // namespace

const SysApi &SysApi::system()
{
    // Built once, on the first call; every caller gets this same table.
    static const SysApi api{
        sysOpen,  ::close,     ::read,      ::write,   ::poll,  sysIoctl,
        ::isatty, ::tcgetattr, ::tcsetattr, ::tcflush, ::flock, sysEventfd,
    };
    return api;
}

}  // namespace cid
