#pragma once

// Virtual time for timing tests: nothing waits, the test moves the clock by hand.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "base/seams.h"

namespace cid::test {

class VirtualClock : public MonotonicClock {
public:
    using Ms = std::int64_t;

    Ms now() const { return m_now; }
    std::int64_t nowMs() const override { return m_now; }

    // Runs `work` when the clock reaches `at` (or at once on the next advance if `at` is past).
    // Events due at the same time run in the order they were scheduled. Returns an id for cancel.
    std::uint64_t schedule(Ms at, std::function<void()> work);
    void cancel(std::uint64_t id);

    // Runs every event due up to `t` in time order, then sets the clock to `t`. May be called
    // from inside an event (a modal box that keeps the loop running); the clock never goes back.
    void advanceTo(Ms t);
    void advanceBy(Ms d) { advanceTo(m_now + d); }

    // Runs events until none is left or `limit` is reached; returns false on the limit.
    bool runUntilIdle(Ms limit);

    bool hasPending() const { return !m_events.empty(); }

private:
    using Key = std::pair<Ms, std::uint64_t>;
    Ms m_now = 0;
    std::uint64_t m_nextId = 1;
    std::map<Key, std::function<void()>> m_events;
    std::map<std::uint64_t, Ms> m_whenById;
};

// The reply timer in virtual time, with the QTimer-like contract of the seam: a periodic
// timer that restarts its countdown only when a set changes its value.
class VirtualReplyTimer : public ReplyTimer {
public:
    explicit VirtualReplyTimer(VirtualClock &clock) : m_clock(clock) {}
    ~VirtualReplyTimer() override;

    bool enabled() const override { return m_enabled; }
    void setEnabled(bool on) override;
    int interval() const override { return m_interval; }
    void setInterval(int ms) override;
    void setTickHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

    // When the next tick is due, or -1 when the timer is stopped.
    VirtualClock::Ms dueAt() const { return m_enabled ? m_dueAt : -1; }
    int ticks() const { return m_ticks; }

private:
    void restart();
    void fire();

    VirtualClock &m_clock;
    std::function<void()> m_handler;
    bool m_enabled = false;
    int m_interval = 100;
    std::uint64_t m_event = 0;
    VirtualClock::Ms m_dueAt = -1;
    int m_ticks = 0;
};

}  // namespace cid::test
