#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "sim/ptyhost.h"

namespace cid::test {

// A simulated converter on its own thread for the length of a test.
class RunningSim {
public:
    explicit RunningSim(sim::HostOptions options = {}) : m_host(std::move(options))
    {
        if (m_host.open())
            m_thread = std::thread([this] {
                m_host.run();
                m_finished = true;
            });
    }
    ~RunningSim()
    {
        m_host.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string port() const { return m_host.slavePath(); }
    // True once the host has stopped serving (after a scheduled hang-up, say).
    bool finished() const { return m_finished; }

private:
    sim::PtyHost m_host;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

}  // namespace cid::test
