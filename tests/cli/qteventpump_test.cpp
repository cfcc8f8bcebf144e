// cidctl's event pump over Qt: a wait ends when its condition holds, when its time is up, or
// when a stop signal comes, and never before.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <thread>

#include "qtapp.h"
#include "qtbridge/qteventpump.h"

namespace cid {
namespace {

TEST(EventPumpOnQt, RunsUntilTheConditionHoldsOrTheTimeIsUp)
{
    test::qtApp();
    QtEventPump pump;
    QObject context;

    bool done = false;
    QTimer::singleShot(50, &context, [&] { done = true; });
    EXPECT_TRUE(pump.runUntil([&] { return done; }, 10000));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(pump.runUntil([] { return false; }, 300));
    EXPECT_GE(clock.elapsed(), 300);

    // A condition that already holds needs no event at all.
    EXPECT_TRUE(pump.runUntil([] { return true; }, 0));
    EXPECT_FALSE(pump.interrupted());
}

TEST(EventPumpOnQt, AStopSignalEndsEveryWaitFromThenOn)
{
    test::qtApp();
    QtEventPump pump;
    ASSERT_TRUE(pump.stopOnSignals({SIGUSR1}));
    {
        QtEventPump second;
        EXPECT_FALSE(second.stopOnSignals({SIGUSR2})) << "one pump holds the signal pipe";
    }

    std::thread sender([] { ::kill(::getpid(), SIGUSR1); });
    EXPECT_FALSE(pump.runUntil([] { return false; }, EventPump::kForever));
    sender.join();
    EXPECT_TRUE(pump.interrupted());
    EXPECT_FALSE(pump.runUntil([] { return false; }, EventPump::kForever));
}

}  // namespace
}  // namespace cid
