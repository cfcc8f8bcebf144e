#pragma once

// The main-thread post seam for tests: workers post from any thread, the test drains the
// queue on its own thread, which plays the main thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "base/seams.h"

namespace cid::test {

class PostQueue : public MainThreadPost {
public:
    void post(std::function<void()> work) override;

    // Runs every queued item, including items posted while draining. Returns how many ran.
    std::size_t drain();

    // Waits up to `timeout` for at least one item, then drains. Returns how many ran.
    std::size_t waitAndDrain(std::chrono::milliseconds timeout);

    // Drains until `done()` is true or `timeout` passes; returns done().
    bool drainUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout);

    std::size_t size() const;

private:
    mutable std::mutex m_mutex;  // guards m_items
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_items;
};

}  // namespace cid::test
