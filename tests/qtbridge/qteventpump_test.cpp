// cidctl's event pump over Qt: a wait ends when its condition holds, when its time is up, or
// when a stop signal comes, and never before.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include "qtapp.h"
#include "qtbridge/qteventpump.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"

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

// A worker thread of a write to several units: a plain std::thread with its own pump, post and
// reply timer, all working there and not on the main thread; another thread ends its wait.
TEST(EventPumpOnQt, APumpOnAWorkerThreadRunsItsOwnPostsAndTimerAndStopsWhenInterrupted)
{
    QCoreApplication &app = test::qtApp();
    std::atomic<QtEventPump *> waiting = nullptr;
    std::atomic<bool> ended = false;
    // The pump must outlive the interrupt() call, as a parallel write keeps it (its lock).
    std::atomic<bool> interruptReturned = false;
    bool postedRan = false, postedOnWorker = false, ticked = false, tickedOnWorker = false;
    bool firstWait = false, secondWait = true, interruptedAfter = false;
    std::thread worker([&] {
        QtEventPump pump;
        QtPost post(QtPost::Target::CurrentThread);
        QtReplyTimer timer;
        // Posted from yet another thread, as the serial reader posts.
        std::thread([&] {
            post.post([&] {
                postedRan = true;
                postedOnWorker = QThread::currentThread() != app.thread();
            });
        }).join();
        timer.setTickHandler([&] {
            ticked = true;
            tickedOnWorker = QThread::currentThread() != app.thread();
        });
        timer.setInterval(20);
        timer.setEnabled(true);
        firstWait = pump.runUntil([&] { return postedRan && ticked; }, 10000);
        timer.setEnabled(false);
        waiting = &pump;
        secondWait = pump.runUntil([] { return false; }, EventPump::kForever);
        interruptedAfter = pump.interrupted();
        while (!interruptReturned.load())
            std::this_thread::yield();
        waiting = nullptr;
        ended = true;
    });
    // The main thread's own loop is not needed for any of it: this thread only waits for the
    // worker to be in its endless wait, then stops it.
    while (!waiting.load())
        std::this_thread::yield();
    waiting.load()->interrupt();
    interruptReturned = true;
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(firstWait);
    EXPECT_TRUE(postedOnWorker);
    EXPECT_TRUE(tickedOnWorker);
    EXPECT_FALSE(secondWait) << "interrupt() ends the wait under way";
    EXPECT_TRUE(interruptedAfter);
}

}  // namespace
}  // namespace cid
