#pragma once

// Devices for the cidctl tests, each on a pseudo-terminal of its own: a scripted device that
// answers as a test says and records when each request came, and a port held by another
// program. The simulated converter in a thread is support/simthread.h.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "support/pty.h"

namespace cid::test {

// A device that answers each request ending in CR LF with whatever `answer` returns for it
// (nothing: no answer), and, if asked, sends `chatter` every `chatterMs`.
class ScriptedDevice {
public:
    using Answer = std::function<Bytes(const Bytes &request)>;
    struct Request {
        Bytes text;  // without CR LF
        std::chrono::steady_clock::time_point at;
    };

    explicit ScriptedDevice(Answer answer, int chatterMs = 0, Bytes chatter = {});
    ~ScriptedDevice();

    bool ok() const { return m_pty.ok() && m_stop[0] >= 0; }
    const std::string &port() const { return m_pty.slavePath(); }
    std::vector<Request> requests() const;

private:
    void serve();

    PtyPair m_pty;
    Answer m_answer;
    int m_chatterMs;
    Bytes m_chatter;
    int m_stop[2] = {-1, -1};
    mutable std::mutex m_mutex;  // guards m_requests
    std::vector<Request> m_requests;
    std::thread m_thread;
};

// Holds a port the way another program would: open, with an exclusive lock on it.
class PortHolder {
public:
    explicit PortHolder(const std::string &path);
    ~PortHolder();
    PortHolder(const PortHolder &) = delete;
    PortHolder &operator=(const PortHolder &) = delete;
    bool holds() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

}  // namespace cid::test
