// The test doubles of the seams keep the same contract as the real ones; the timing tests
// rest on that.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/postqueue.h"
#include "support/virtualclock.h"

namespace cid::test {
namespace {

// Same-value calls at 1300 keep the countdown that began at 1000, so the first tick is at 1500.
TEST(VirtualReplyTimer, SettingTheSameValueDoesNothingAndADifferentOneRestarts)
{
    VirtualClock clock;
    VirtualReplyTimer timer(clock);
    std::vector<VirtualClock::Ms> ticks;
    timer.setTickHandler([&] { ticks.push_back(clock.now()); });

    timer.setInterval(500);
    // An interval alone does not enable the timer.
    clock.advanceTo(1000);
    EXPECT_TRUE(ticks.empty()) << "a disabled timer never ticks";

    timer.setEnabled(true);  // counts 500 from 1000
    clock.advanceTo(1300);
    timer.setEnabled(true);  // same value: keeps the countdown
    timer.setInterval(500);  // same value: keeps the countdown
    clock.advanceTo(1500);
    EXPECT_EQ(ticks, (std::vector<VirtualClock::Ms>{1500}));

    clock.advanceTo(1700);
    // Restarted at 1700 with 100: the tick at 1800 falls before 1850, the next would be 1900.
    timer.setInterval(100);  // different value: restarts at 1700
    clock.advanceTo(1850);
    EXPECT_EQ(ticks, (std::vector<VirtualClock::Ms>{1500, 1800}));
    // Disabled, so nothing more happens up to 5000.
    timer.setEnabled(false);
    clock.advanceTo(5000);
    EXPECT_EQ(ticks.size(), 2u);
}

// The handler at 10 advances 50 inside itself, so the events at 20 and 30 run during that nested
// advance and it resumes at 60; the outer advance then goes on to 100.
TEST(VirtualClock, EventsRunInTimeOrderAndNestedAdvancesNeverGoBack)
{
    VirtualClock clock;
    std::vector<std::pair<int, VirtualClock::Ms>> order;
    clock.schedule(30, [&] { order.push_back({3, clock.now()}); });
    clock.schedule(10, [&] {
        order.push_back({1, clock.now()});
        clock.advanceBy(50);  // a modal box keeps the loop running for 50 ms
        order.push_back({4, clock.now()});
    });
    clock.schedule(20, [&] { order.push_back({2, clock.now()}); });
    clock.advanceTo(100);
    EXPECT_EQ(order,
              (std::vector<std::pair<int, VirtualClock::Ms>>{{1, 10}, {2, 20}, {3, 30}, {4, 60}}));
    EXPECT_EQ(clock.now(), 100);
}

// Four threads post 5000 numbered tasks each while this thread drains; only each thread's own
// order is checked, not the mix between threads.
TEST(PostQueue, KeepsEachThreadsOrderAcrossThreads)
{
    PostQueue queue;
    constexpr int kThreads = 4;
    constexpr int kPosts = 5000;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                queue.post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    std::size_t ran = 0;
    // Drains until all 20000 tasks have run, summing what each call ran.
    while (ran < kThreads * kPosts)
        ran += queue.waitAndDrain(std::chrono::milliseconds(100));
    for (auto &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPosts));
        EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end()));
    }
}

}  // namespace
}  // namespace cid::test
