/*
 * A mutex-guarded queue of work items: post appends from any thread and wakes one waiter, drain
 * runs the items on the calling thread, and waitAndDrain and drainUntil add timed waits on top of
 * drain.
 */
#include "support/postqueue.h"

namespace cid::test {

void PostQueue::post(std::function<void()> work)
{
    {
        // The lock is released before notify_one, so the woken thread does not block straight away
        // on the mutex.
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(work));
    }
    m_cv.notify_one();
}

std::size_t PostQueue::drain()
{
    std::size_t ran = 0;
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            // Swapping out the whole queue lets the work run without the lock, so items can post
            // more; the next round of the loop picks those up.
            batch.swap(m_items);
        }
        if (batch.empty())
            return ran;
        for (auto &work : batch) {
            work();
            ++ran;
        }
    }
}

std::size_t PostQueue::waitAndDrain(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wakeups; on timeout it returns anyway, and drain then runs
        // whatever is queued, possibly nothing.
        m_cv.wait_for(lock, timeout, [this] { return !m_items.empty(); });
    }
    return drain();
}

bool PostQueue::drainUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    drain();
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // The extra millisecond offsets the cast's truncation; without it, 0.9 ms left would
        // become a 0 ms wait and the loop would spin until the deadline.
        waitAndDrain(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                     std::chrono::milliseconds(1));
    }
    return true;
}

std::size_t PostQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

}  // namespace cid::test
