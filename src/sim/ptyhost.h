#pragma once

// Serves the simulated converter on a pseudo-terminal, so any program that opens a serial
// port by path can talk to it as to the real unit.
//
// Threads: open() and run() belong to one thread. stop() may be called from any thread and
// from a signal handler (it only stores a flag and writes to a pipe). model() is for when
// run() is not running.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sim/devicemodel.h"
#include "sim/replyscheduler.h"

namespace cid::sim {

struct HostOptions {
    Identity identity;
    LineTiming timing;
    // 0: no debug chatter. Otherwise a burst of GPRS debug lines this often.
    int chatterMs = 0;
    // Set: the debug lines carry these bytes (control bytes and all), alternately received and
    // sent, instead of the keep-alive exchange.
    std::optional<Bytes> chatterText;
    // Quiet time after which a request still incomplete is given up.
    int idleGapMs = 200;
    // Empty: the unit forgets everything when it stops.
    std::string stateFile;
    // Writes are acknowledged and not stored (DeviceModel::setIgnoreWrites).
    bool ignoreWrites = false;
    bool refuseWrites = false;
    // Told about problems that do not stop the unit (a corrupt state file, a failed save).
    std::function<void(const std::string &)> notice;
};

// Owns the pty pair, the device model and the output timeline, and runs them in one poll loop.
class PtyHost {
public:
    explicit PtyHost(HostOptions options = {});
    ~PtyHost();
    PtyHost(const PtyHost &) = delete;
    PtyHost &operator=(const PtyHost &) = delete;

    // Opens the pseudo-terminal and loads the state file if there is one. On false, error()
    // says why.
    bool open();
    // The port a client opens.
    const std::string &slavePath() const { return m_slavePath; }
    const std::string &error() const { return m_error; }

    // Serves until stop() or a scheduled hang-up. Returns false on a system failure.
    bool run();
    void stop();

    const DeviceModel &model() const { return m_model; }

private:
    void closeLine();
    void saveIfChanged();
    void tell(const std::string &text) const;

    HostOptions m_options;
    DeviceModel m_model;
    ReplyScheduler m_scheduler;
    int m_master = -1;
    // Held open so the master never sees a hang-up when a client closes its end.
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopRequested{false};
    std::uint64_t m_savedRevision = 0;
    std::string m_slavePath;
    std::string m_error;
};

}  // namespace cid::sim
