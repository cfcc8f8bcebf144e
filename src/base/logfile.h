#pragma once

// Log files a user hands to support: lines appended to a file that may already hold earlier
// runs, and the local time stamp every line starts with.

#include <chrono>
#include <string>
#include <string_view>

#include "base/files.h"

namespace cid {

// The local time as ISO 8601 with milliseconds and the offset from UTC, the way a reader in
// another time zone can still place it: "2026-12-13T11:20:00.123+01:00". The zone is the
// process's (TZ, else the system's).
std::string localTimestamp(std::chrono::system_clock::time_point when);

// A file opened for appending: what it held stays, each line goes to its end in one write, so
// two programs logging to the same file never interleave inside a line. Created readable and
// writable by its owner only when it is new (a log can hold what a user typed); a file that is
// there keeps its mode and its owner.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // The file at `path` as a save would find it (base/files.h: links followed only as the
    // kernel would, nothing but a regular file, no read-only file unless forced); never blocks.
    // The error names the path and why ("cannot open PATH: reason").
    Status open(const std::string &path, const OutputOptions &options = {});
    bool isOpen() const { return m_fd >= 0; }
    void close();
    // Appends the text and a line feed. False once a write failed; the first failure's
    // reason stays in error().
    bool writeLine(std::string_view text);
    const std::string &error() const { return m_error; }
    const std::string &path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};

}  // namespace cid
