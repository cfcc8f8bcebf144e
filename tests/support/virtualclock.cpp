/*
 * Keeps scheduled work in a map ordered by (due time, id) and uses a second map from id to due
 * time for cancel. VirtualReplyTimer reschedules itself on that clock at each tick.
 */
#include "support/virtualclock.h"

#include <algorithm>

namespace cid::test {

std::uint64_t VirtualClock::schedule(Ms at, std::function<void()> work)
{
    const std::uint64_t id = m_nextId++;
    // Work scheduled in the past is due now, so it runs on the next advance.
    const Ms when = std::max(at, m_now);
    m_events.emplace(Key{when, id}, std::move(work));
    m_whenById.emplace(id, when);
    return id;
}

void VirtualClock::cancel(std::uint64_t id)
{
    auto it = m_whenById.find(id);
    if (it == m_whenById.end())
        return;
    // Ids rise with each schedule, so work due at the same time runs in the order it was
    // scheduled.
    m_events.erase(Key{it->second, id});
    m_whenById.erase(it);
}

void VirtualClock::advanceTo(Ms t)
{
    while (!m_events.empty()) {
        auto first = m_events.begin();
        if (first->first.first > t)
            break;
        m_now = std::max(m_now, first->first.first);
        // Each event is removed before it runs, so its work can schedule, cancel or re-enter
        // advanceTo without a dangling iterator.
        auto work = std::move(first->second);
        m_whenById.erase(first->first.second);
        m_events.erase(first);
        work();
    }
    m_now = std::max(m_now, t);
}

bool VirtualClock::runUntilIdle(Ms limit)
{
    while (!m_events.empty()) {
        const Ms next = m_events.begin()->first.first;
        if (next > limit) {
            advanceTo(limit);
            return false;
        }
        // Work that schedules further work keeps this loop going until nothing is left.
        advanceTo(next);
    }
    return true;
}

VirtualReplyTimer::~VirtualReplyTimer()
{
    if (m_event)
        m_clock.cancel(m_event);
}

void VirtualReplyTimer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        restart();
    } else if (m_event) {
        m_clock.cancel(m_event);
        m_event = 0;
    }
}

void VirtualReplyTimer::setInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (m_enabled)
        restart();
}

void VirtualReplyTimer::restart()
{
    if (m_event)
        m_clock.cancel(m_event);
    m_dueAt = m_clock.now() + m_interval;
    // With interval 100 enabled at time 0, advanceTo(250) fires at 100 and 200, leaving ticks at 2
    // and the next tick due at 300.
    m_event = m_clock.schedule(m_dueAt, [this] { fire(); });
}

void VirtualReplyTimer::fire()
{
    // The event has already left the clock, so clearing the id stops restart from cancelling it.
    m_event = 0;
    ++m_ticks;
    // Periodic, as a window timer is: the next tick is armed before the handler runs, so a
    // handler that switches the timer off or restarts it replaces this countdown.
    restart();
    if (m_handler)
        m_handler();
}

}  // namespace cid::test
