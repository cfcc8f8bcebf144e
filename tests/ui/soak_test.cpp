// The window over a long session against the simulated converter: many opens and closes of
// the port, and a long run of GPRS debug chatter. Each must end holding no more descriptors,
// threads or heap than it held after its warm-up.
//
// CIDCONF_SOAK_CYCLES (default 1000) sets the number of opens and closes, CIDCONF_SOAK_SECONDS
// (default 30) the length of the chatter soak after its warm-up. Both print their figures.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "link/linkhost.h"
#include "resources.h"
#include "support/recorders.h"
#include "support/simthread.h"
#include "ui/configurator.h"
#include "ui/debugpage.h"
#include "ui/mainwindow.h"
#include "ui/watchwindow.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

using test::Resources;
using test::sampleResources;
using test::SimThread;

constexpr int kWaitMs = 20000;

// With the port closed, the line quiet and the memos emptied, heap in use differs between two
// samples by a few dozen KiB (Qt's event and layout scratch). A leak of half a kilobyte per open
// shows within a thousand cycles.
constexpr std::size_t kOpenCloseSlack = 512 * 1024;

// With every row of the full memos laid out (see laidOutSample), heap in use under steady
// chatter stays within a few dozen KiB over ten minutes, apart from one step of 0.5 MiB per
// debug memo, a few minutes in, when its text buffer first outgrows the size the fill left it.
constexpr std::size_t kChatterSlack = 1536 * 1024;

// The text of a memo's newest row that has ended; the very last one may still be growing.
QString completeRow(const QPlainTextEdit *memo)
{
    QTextBlock block = memo->document()->lastBlock().previous();
    while (block.isValid() && block.text().isEmpty())
        block = block.previous();
    return block.text();
}

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Runs the event loop for this much wall time; the port and the chatter go on meanwhile.
bool runFor(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    return QTest::qWaitFor([&] { return std::chrono::steady_clock::now() >= until; }, ms + kWaitMs);
}

class WindowSoak : public ::testing::Test {
protected:
    void start(int chatterMs)
    {
        // Qt spreads work on large images over its own pool, whose idle threads stay 30 s: those
        // an earlier test left would go away in the middle of the measurement.
        QThreadPool::globalInstance()->waitForDone();

        sim::HostOptions options;
        options.chatterMs = chatterMs;
        options.timing.latencyMs = 5;
        m_sim = std::make_unique<SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());

        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = m_sim->port();
        o.chooseFile = [](Configurator::FileMode, const QString &, const QString &) {
            return std::optional<QString>();
        };
        m_app = std::make_unique<Configurator>(o);
        WatchWindow &watch = m_app->watchWindow();
        QObject::connect(&watch, &WatchWindow::logFlushed, &watch, [this] { ++m_flushes; });

        // Monitoring is on: once a port is open, the button offers to stop it.
        QPushButton *monitor = button(&window().debugPage(), "btn_monitor");
        ASSERT_NE(monitor, nullptr);
        ASSERT_FALSE(monitor->isEnabled()) << "nothing to stop before a port is open";
        m_monitor = monitor;
    }
    void TearDown() override
    {
        m_app.reset();
        m_sim.reset();
    }

    MainWindow &window() { return m_app->mainWindow(); }
    static QPushButton *button(QWidget *in, const char *name)
    {
        return in->findChild<QPushButton *>(QString::fromUtf8(name));
    }
    // The debug page's received and sent memos, and the watch window's receive log.
    QPlainTextEdit *memo(int which) const
    {
        DebugPage &debug = m_app->mainWindow().debugPage();
        QPlainTextEdit *memos[] = {debug.receivedMemo(), debug.sentMemo(),
                                   m_app->watchWindow().receiveLog()};
        return memos[which];
    }

    // A session that has run for long has its memos at their bounds. At the unit's pace that
    // takes many minutes (the debug page gets at most a row per reply tick); it is set up here
    // by repeating a row the traffic has put in each memo. Needs the port open.
    //
    // The rows go the way the traffic brings them, a row at a time to the debug page and a
    // byte at a time to the watch window with a flush per batch, the event loop running in
    // between: a document handed thousands of rows at once is built differently inside, and
    // the soak would then measure the traffic rebuilding it.
    void fillMemos()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !completeRow(memo(0)).isEmpty() && !completeRow(memo(1)).isEmpty() &&
                       !completeRow(memo(2)).isEmpty();
            },
            kWaitMs))
            << "the chatter does not reach the memos";
        for (int which : {0, 1}) {
            auto *tail = dynamic_cast<TailMemo *>(memo(which));
            ASSERT_NE(tail, nullptr);
            const QString row = completeRow(tail);
            for (int i = 1; i <= TailMemo::kMaxRows; ++i) {
                tail->appendLine(row);
                if (i % 50 == 0)
                    QCoreApplication::processEvents();
            }
        }
        // About what one flush carries at the soak's rate of chatter.
        constexpr std::size_t kBytesPerFlush = 160;
        const Bytes lines = (completeRow(memo(2)) + QStringLiteral("\r\n"))
                                .repeated(TailMemo::kMaxRows)
                                .toStdString();
        WatchWindow &watch = m_app->watchWindow();
        for (std::size_t at = 0; at < lines.size(); at += kBytesPerFlush) {
            const std::size_t end = std::min(lines.size(), at + kBytesPerFlush);
            for (std::size_t i = at; i < end; ++i)
                watch.appendLog(BytesView(lines).substr(i, 1));
            watch.flushLog();
            QCoreApplication::processEvents();
        }
        for (int which : {0, 1, 2})
            ASSERT_EQ(memo(which)->document()->blockCount(), TailMemo::kMaxRows) << which;
    }

    // Opens the port, waits for bytes from the unit to reach the receive buffer, closes.
    void cycle()
    {
        QPushButton *open = window().openButton();
        // Closing joined the reader, so whatever it read is queued for this thread by now:
        // deliver it and start from an empty buffer, so that what arrives below came through
        // this open.
        QCoreApplication::processEvents();
        m_app->link().recdata().clearreceived();

        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window().linkPicture() == LinkPicture::Open; }, kWaitMs));
        ASSERT_EQ(withoutMnemonic(open->text()), "Close Com");
        ASSERT_EQ(withoutMnemonic(m_monitor->text()), "Stop Debug");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !m_app->link().recdata().received().empty(); }, kWaitMs))
            << "nothing came from the unit";

        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().linkPicture() == LinkPicture::Closed; },
                                    kWaitMs));
        ASSERT_EQ(withoutMnemonic(open->text()), "open com");
        // The version read cut short may report; the test's own record must not grow.
        m_box.shown.clear();
        m_box.shown.shrink_to_fit();
    }

    // With the port closed: waits until the engine has stopped asking, then empties the memos
    // with their own buttons, so that a sample measures what the opens left behind and not how
    // much chatter the memos hold.
    Resources quietSample()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_app->link().tmr1().enabled(); }, kWaitMs));
        m_app->watchWindow().flushLog();
        const std::pair<QWidget *, const char *> clears[] = {{&window().debugPage(), "btn_c_r"},
                                                             {&window().debugPage(), "btn_c_s"},
                                                             {&m_app->watchWindow(), "btn4"}};
        for (const auto &[in, name] : clears) {
            QPushButton *clear = button(in, name);
            if (!clear) {
                ADD_FAILURE() << "no " << name;
                continue;
            }
            QTest::mouseClick(clear, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        for (int which : {0, 1, 2})
            EXPECT_TRUE(memo(which)->document()->isEmpty()) << which;
        return sampleResources();
    }

    // Qt lays out the rows of a memo nobody looks at only when it must, and drops and rebuilds
    // those layouts in bulk: left alone, heap in use saws by 3 MiB over minutes while the
    // memos hold the same rows. Every row is laid out before a sample, as a user scrolling
    // through them would have it, so that samples compare like with like.
    Resources laidOutSample()
    {
        for (int which : {0, 1, 2}) {
            QTextDocument *document = memo(which)->document();
            auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout());
            EXPECT_NE(layout, nullptr);
            if (!layout)
                continue;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                layout->ensureBlockLayout(block);
        }
        return sampleResources();
    }

    test::RecordingMessageBox m_box;
    std::unique_ptr<SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
    QPushButton *m_monitor = nullptr;  // the Debug page's monitor button
    int m_flushes = 0;
};

TEST_F(WindowSoak, OpeningAndClosingThePortGivesBackDescriptorsThreadsAndHeap)
{
    const long cycles = test::envCount("CIDCONF_SOAK_CYCLES", 1000);
    start(20);
    if (HasFatalFailure())
        return;

    // The first opens fill caches that are kept for good: fonts, the pixmaps of the link
    // picture, the allocator's per-thread arenas.
    for (int i = 0; i < 20; ++i) {
        cycle();
        if (HasFatalFailure())
            return;
    }
    const Resources before = quietSample();
    const auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < cycles; ++i) {
        cycle();
        if (HasFatalFailure())
            return;
    }
    const double seconds = secondsSince(started);
    const Resources after = quietSample();
    std::printf("[ soak     ] %ld open/close cycles in %.1f s\n", cycles, seconds);
    std::printf("[ soak     ] after warm-up: %s\n", test::describe(before).c_str());
    std::printf("[ soak     ] after cycles:  %s\n", test::describe(after).c_str());

    EXPECT_EQ(after.descriptors, before.descriptors);
    EXPECT_EQ(after.threads, before.threads);
    if (test::kHeapMeasurable) {
        EXPECT_LE(after.heapInUse, before.heapInUse + kOpenCloseSlack)
            << "heap in use went from " << before.heapInUse << " to " << after.heapInUse
            << " bytes";
    }
}

TEST_F(WindowSoak, LongDebugChatterKeepsDescriptorsThreadsAndHeapLevel)
{
    const long soakSeconds = test::envCount("CIDCONF_SOAK_SECONDS", 30);
    start(10);
    if (HasFatalFailure())
        return;
    QTest::mouseClick(window().openButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(m_box.shown.begin(), m_box.shown.end(),
                             "versioninf receive completes") != m_box.shown.end();
        },
        kWaitMs));

    const Resources empty = sampleResources();
    fillMemos();
    if (HasFatalFailure())
        return;
    std::printf("[ soak     ] memos nearly empty: %s\n", test::describe(empty).c_str());
    std::printf("[ soak     ] memos full:         %s\n", test::describe(laidOutSample()).c_str());

    ASSERT_TRUE(runFor(5000));  // warm-up: the first rounds of trimming
    const int intervalMs = static_cast<int>(std::max<long>(2, soakSeconds / 60) * 1000);
    const auto started = std::chrono::steady_clock::now();
    const int flushesBefore = m_flushes;
    const QString rowBefore = completeRow(memo(0));
    std::vector<Resources> samples{laidOutSample()};
    std::printf("[ soak     ] %7.1f s  %s\n", 0.0, test::describe(samples.back()).c_str());
    while (secondsSince(started) < static_cast<double>(soakSeconds)) {
        ASSERT_TRUE(runFor(intervalMs));
        samples.push_back(laidOutSample());
        std::printf("[ soak     ] %7.1f s  %s\n", secondsSince(started),
                    test::describe(samples.back()).c_str());
        std::fflush(stdout);
        for (int which : {0, 1, 2})
            ASSERT_EQ(memo(which)->document()->blockCount(), TailMemo::kMaxRows) << which;
    }

    EXPECT_EQ(window().linkPicture(), LinkPicture::Open);
    EXPECT_GE(m_flushes - flushesBefore, soakSeconds) << "the chatter stopped reaching the window";
    EXPECT_NE(completeRow(memo(0)), rowBefore) << "the debug page stopped taking the chatter";
    for (const Resources &s : samples) {
        EXPECT_EQ(s.descriptors, samples.front().descriptors);
        EXPECT_EQ(s.threads, samples.front().threads);
    }
    if (test::kHeapMeasurable) {
        std::size_t firstHalf = 0;
        for (std::size_t i = 0; i <= samples.size() / 2; ++i)
            firstHalf = std::max(firstHalf, samples[i].heapInUse);
        EXPECT_LE(samples.back().heapInUse, firstHalf + kChatterSlack)
            << "heap in use went from " << samples.front().heapInUse << " to "
            << samples.back().heapInUse << " bytes";
    }
}

}  // namespace
}  // namespace cid::ui
