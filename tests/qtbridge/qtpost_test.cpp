// The main-thread post over Qt's event loop: workers on many threads, the order each kept, all
// work run on the main thread; work that runs a nested loop (a modal box) still sees what is
// posted meanwhile.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <string>
#include <thread>
#include <vector>

#include "qtapp.h"
#include "qtbridge/qteventpump.h"
#include "qtbridge/qtpost.h"

namespace cid {
namespace {

TEST(PostOnQt, KeepsEachThreadsOrderAndRunsEverythingOnTheMainThread)
{
    QCoreApplication &app = test::qtApp();
    QtEventPump pump;
    QtPost post;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 20000;

    std::vector<int> next(kThreads, 0);
    int ran = 0;
    int outOfOrder = 0;
    int offMainThread = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                post.post([&, t, i] {
                    if (QThread::currentThread() != app.thread())
                        ++offMainThread;
                    if (next[static_cast<std::size_t>(t)] != i)
                        ++outOfOrder;
                    next[static_cast<std::size_t>(t)] = i + 1;
                    ++ran;
                });
            }
        });
    }
    EXPECT_TRUE(pump.runUntil([&] { return ran == kThreads * kPerThread; }, 60000));
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(ran, kThreads * kPerThread);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(offMainThread, 0);
}

TEST(PostOnQt, WorkThatRunsANestedLoopStillSeesLaterPostsInOrder)
{
    test::qtApp();
    QtEventPump pump;
    QtPost post;
    std::vector<std::string> log;

    post.post([&] {
        log.push_back("box opens");
        std::thread worker([&] { post.post([&] { log.push_back("posted while open"); }); });
        worker.join();
        // What a modal message box does: a loop of its own until it is closed.
        QEventLoop box;
        while (log.back() != "posted while open")
            box.processEvents(QEventLoop::WaitForMoreEvents);
        log.push_back("box closes");
    });
    post.post([&] { log.push_back("second"); });

    EXPECT_TRUE(pump.runUntil([&] { return log.size() == 4; }, 10000));
    EXPECT_EQ(log,
              (std::vector<std::string>{"box opens", "second", "posted while open", "box closes"}));
}

TEST(PostOnQt, WorkStillQueuedAtDestructionIsDropped)
{
    test::qtApp();
    QtEventPump pump;
    int ran = 0;
    {
        QtPost post;
        for (int i = 0; i < 100; ++i)
            post.post([&] { ++ran; });
    }
    QtPost other;
    bool marker = false;
    other.post([&] { marker = true; });
    EXPECT_TRUE(pump.runUntil([&] { return marker; }, 10000));
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace cid
