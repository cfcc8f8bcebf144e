/*
 * Writes log lines to the end of a file and builds the local-time stamp that starts them.
 * localTimestamp turns a clock reading into local ISO text with milliseconds and the UTC offset.
 * AppendFile holds one descriptor from openAppending; writeLine refuses to write once any write
 * has failed, until open is called again.
 */
#include "base/logfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace cid {

std::string localTimestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Whole seconds rounded down, so a time before 1970 still has a millisecond part 0..999.
    std::int64_t seconds = ms / 1000;
    std::int64_t milli = ms % 1000;
    // Worked example: -1500 ms gives seconds -1 and milli -500; the fix makes these -2 and 500.
    if (milli < 0) {
        milli += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is seconds east of UTC, so an offset of -19800 prints as "-05:30".
    const long offset = local.tm_gmtoff;
    const long absolute = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(milli), offset < 0 ? '-' : '+',
                  absolute / 3600, absolute / 60 % 60);
    return text;
}

AppendFile::~AppendFile()
{
    close();
}

Status AppendFile::open(const std::string &path, const OutputOptions &options)
{
    // A second open releases the earlier descriptor and clears the stored failure, so the new file
    // starts writable.
    close();
    m_path = path;
    m_error.clear();
    Expected<int> fd = openAppending(path, options);
    if (!fd)
        return fd.error();
    m_fd = *fd;
    return {};
}

void AppendFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool AppendFile::writeLine(std::string_view text)
{
    // Once m_error holds a reason, every later call fails at once without touching the file.
    if (m_fd < 0 || !m_error.empty())
        return false;
    std::string line(text);
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + done, line.size() - done);
        // A signal that cut the write short is retried from the same place.
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 bytes counts as a failure with EIO's text, so the loop cannot
        // spin forever.
        if (n <= 0) {
            m_error = "cannot write " + m_path + ": " + std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace cid
