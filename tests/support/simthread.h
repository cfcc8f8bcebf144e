#pragma once

// The simulated converter serving a pseudo-terminal from a thread of the test program, for the
// length of a test.

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "sim/ptyhost.h"

namespace cid::test {

class SimThread {
public:
    // Opens the host's pty and starts serving at once.
    explicit SimThread(sim::HostOptions options = {});
    // Stops serving and waits for the thread.
    ~SimThread();
    SimThread(const SimThread &) = delete;
    SimThread &operator=(const SimThread &) = delete;

    // Whether the host opened its pty and serves it.
    bool ok() const { return m_ok; }
    // The path the configurator opens; empty when the host could not open one.
    const std::string &port() const { return m_host.slavePath(); }
    sim::PtyHost &host() { return m_host; }

    // True once the host has stopped serving by itself (after a scheduled hang-up, say).
    bool finished() const;
    // Whether the host stops serving within the timeout; `result` is then what it returned.
    bool endsWithin(std::chrono::milliseconds timeout, bool &result);
    // Asks the host to stop; true when it did within the timeout and without an error.
    bool stopPromptly(std::chrono::milliseconds timeout);
    // Stops serving; after that the model may be looked at.
    const sim::DeviceModel &stop();

private:
    sim::PtyHost m_host;
    bool m_ok = false;
    std::future<bool> m_run;
    std::optional<bool> m_result;  // what run() returned, once it has been collected
};

}  // namespace cid::test
