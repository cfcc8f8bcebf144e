/*
 * Builds a system-call table that passes everything to the real calls except two. TIOCGICOUNT
 * answers from the trouble last set, and write fails with a stored errno. The trouble and the look
 * counter are process-wide.
 */
#include "support/troubledline.h"

#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace cid::test {

namespace {

std::mutex g_lock;
LineTrouble g_trouble;
std::atomic<int> g_looks{0};
std::atomic<int> g_writeErrno{0};

}  // namespace

const SysApi &troubledLine()
{
    // Built once; its lambdas capture nothing and read the globals on each call, so later settings
    // still apply.
    static const SysApi api = [] {
        SysApi a = SysApi::system();
        a.ioctl = [](int fd, unsigned long request, void *arg) {
            if (request != TIOCGICOUNT)
                return SysApi::system().ioctl(fd, request, arg);
            const std::lock_guard<std::mutex> hold(g_lock);
            *static_cast<serial_icounter_struct *>(arg) =
                g_looks++ < g_trouble.cleanLooks ? g_trouble.before : g_trouble.after;
            return 0;
        };
        a.write = [](int fd, const void *buf, size_t count) -> ssize_t {
            if (const int err = g_writeErrno.load()) {
                errno = err;
                return -1;
            }
            return SysApi::system().write(fd, buf, count);
        };
        return a;
    }();
    return api;
}

void setLineTrouble(const LineTrouble &trouble)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_trouble = trouble;
    // Resetting the count makes the clean looks start again for each test.
    g_looks = 0;
    g_writeErrno = trouble.writeErrno;
}

void failWrites(int err)
{
    g_writeErrno = err;
}

LineTrouble framingErrors(unsigned count)
{
    LineTrouble t;
    t.after.frame = static_cast<int>(count);
    return t;
}

}  // namespace cid::test
