#pragma once

// The cidsim program as a child process of the test, its stdout read through a pipe and its
// stderr the test's own.

#include <chrono>
#include <string>
#include <vector>

#include "support/process.h"

namespace cid::test {

class SimProcess {
public:
    enum class Mode {
        // Serving for the test: "--exit-with-parent" goes first, so that it ends with the test
        // at the latest, and the port it prints first is waited for.
        Serving,
        // Exactly the arguments given, nothing read yet.
        AsGiven,
    };

    explicit SimProcess(std::vector<std::string> args, Mode mode = Mode::Serving);

    // The port it printed (Serving), else empty.
    const std::string &port() const { return m_port; }
    bool ok() const { return m_port.starts_with("/dev/"); }
    // The next line it prints, without its newline; empty when none comes in time.
    std::string readLine(std::chrono::milliseconds timeout) { return m_process.readLine(timeout); }
    // SIGTERM, then its exit status; -1 when it did not end in time (it has been killed).
    int stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    Process m_process;
    std::string m_port;
};

}  // namespace cid::test
