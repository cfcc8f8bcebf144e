// The reply timer over QTimer, in real time on Qt's event loop. The checks are about order:
// each case starts reference timers that fire between the moments a right and a wrong timer
// would tick, so a loaded machine delays everything alike and the order still holds.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <string>
#include <vector>

#include "qtapp.h"
#include "qtbridge/qteventpump.h"
#include "qtbridge/qtreplytimer.h"

namespace cid {
namespace {

class ReplyTimerOnQt : public ::testing::Test {
protected:
    // Runs `work` after `ms`, on the main thread.
    void after(int ms, std::function<void()> work)
    {
        QTimer::singleShot(ms, Qt::PreciseTimer, &context, std::move(work));
    }
    void note(const std::string &what) { log.push_back(what); }
    bool waitForEntries(std::size_t count)
    {
        return pump.runUntil([&] { return log.size() >= count; }, 10000);
    }

    QCoreApplication &app = test::qtApp();
    QObject context;
    QtEventPump pump;
    QtReplyTimer timer;
    std::vector<std::string> log;
};

TEST_F(ReplyTimerOnQt, SettingTheValuesItHasDoesNotDelayADueTick)
{
    timer.setTickHandler([&] {
        note("tick");
        timer.setEnabled(false);
    });
    timer.setInterval(200);
    timer.setEnabled(true);
    after(150, [&] {
        note("same values again");
        timer.setEnabled(true);
        timer.setInterval(200);
        // Due at 270: after the tick at 200, before a restarted one at 350.
        after(120, [&] { note("reference"); });
    });
    ASSERT_TRUE(waitForEntries(3));
    EXPECT_EQ(log, (std::vector<std::string>{"same values again", "tick", "reference"}));
    EXPECT_FALSE(timer.enabled());
}

TEST_F(ReplyTimerOnQt, ADifferentIntervalRestartsTheCountdown)
{
    timer.setTickHandler([&] {
        note("tick");
        timer.setEnabled(false);
    });
    timer.setInterval(200);
    timer.setEnabled(true);
    after(150, [&] {
        note("100 ms from now");
        timer.setInterval(100);
        // The tick is due at 250: not at 200 (kept countdown), not at 100 (counted from the
        // start).
        after(70, [&] { note("220"); });
        after(150, [&] { note("300"); });
    });
    ASSERT_TRUE(waitForEntries(4));
    EXPECT_EQ(log, (std::vector<std::string>{"100 ms from now", "220", "tick", "300"}));
    EXPECT_EQ(timer.interval(), 100);
}

TEST_F(ReplyTimerOnQt, ADisabledTimerNeverTicksAndKeepsTheIntervalForLater)
{
    timer.setTickHandler([&] {
        note("tick");
        timer.setEnabled(false);
    });
    timer.setInterval(300);
    EXPECT_EQ(timer.interval(), 300);
    EXPECT_FALSE(timer.enabled());
    after(400, [&] { note("400 ms, disabled"); });
    ASSERT_TRUE(waitForEntries(1));
    EXPECT_EQ(log, std::vector<std::string>{"400 ms, disabled"});

    // Switched on now, it counts the stored 300 ms, not the 100 ms it started with.
    timer.setEnabled(true);
    after(200, [&] { note("200"); });
    ASSERT_TRUE(waitForEntries(3));
    EXPECT_EQ(log, (std::vector<std::string>{"400 ms, disabled", "200", "tick"}));
}

TEST_F(ReplyTimerOnQt, TicksOverAndOverWhileEnabledOnTheMainThread)
{
    int ticks = 0;
    bool allOnMainThread = true;
    timer.setTickHandler([&] {
        allOnMainThread = allOnMainThread && QThread::currentThread() == app.thread();
        if (++ticks == 3) {
            timer.setEnabled(false);
            after(200, [&] { note("200 ms after the third tick"); });
        }
    });
    timer.setInterval(20);
    timer.setEnabled(true);
    ASSERT_TRUE(waitForEntries(1));
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(allOnMainThread);
}

}  // namespace
}  // namespace cid
