// The window under an unpaced flood of GPRS debug lines: a writer puts "RecGprs=…" and
// "SendGprs=…" lines into a pty as fast as the pty takes them (a USB CDC unit can send far
// more than its nominal line rate), the window has the port open. Measured:
//  - resident memory when the flood starts, when it ends, and 10 s after it ended;
//  - how late a 20 ms event-loop heartbeat runs during the flood;
//  - bytes written against bytes that reached the window's receive path, in order;
//  - the bytes per second the window absorbed (the writer never waits, so this is the window's
//    throughput).
//
// usage: bench_flood [--seconds N]   (flood time, default 300)
// QT_QPA_PLATFORM=offscreen is set unless the environment chooses a platform.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/linkhost.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/skin.h"
#include "table.h"
#include "windowsupport.h"

namespace {

using cid::bench::QuietBox;
using cid::bench::residentMiB;

// The flood: a fixed run of debug lines of both kinds, written over and over. Its length is
// no power of two, so a lost or doubled piece of a pty buffer shows as a wrong byte.
std::string floodPattern()
{
    std::string out;
    static constexpr char hex[] = "0123456789ABCDEF";
    for (int i = 0; out.size() < 60000; ++i) {
        std::string payload;
        for (int k = 0; k < 12; ++k)
            payload.push_back(hex[(i * 7 + k) % 16]);
        out += (i % 2 ? "SendGprs=12:" : "RecGprs=12:") + payload + "\r\n";
    }
    return out;
}

// Waits in the event loop for `ms`, keeping timers and posted notices running.
void runFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

}  // namespace

int main(int argc, char **argv)
{
    int seconds = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // The unit's side of the line.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return 1;
    const std::string port = ptsname(master);
    // A slave descriptor of our own keeps the line up while the window opens and closes it.
    const int keep = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keep < 0)
        return 1;

    cid::ui::keepLargeBuffersReturnable();  // as cidconf does
    QApplication app(argc, argv);
    cid::ui::applySkin(app);
    QuietBox box;
    cid::ui::Configurator::Options options;
    options.messageBox = &box;
    options.extraPorts = port;
    cid::ui::Configurator configurator(options);
    configurator.mainWindow().show();
    configurator.mainWindow().portCombo()->setEditText(QString::fromStdString(port));
    configurator.mainWindow().openButton()->click();
    if (!configurator.link().comtest().iscomopen()) {
        std::fprintf(stderr, "cannot open %s\n", port.c_str());
        return 1;
    }
    // Whatever the window sends (its version request) is read and dropped.
    std::atomic<bool> stop{false};
    std::thread sink([&] {
        char buf[256];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN))
                (void)!read(master, buf, sizeof buf);
        }
    });
    runFor(1000);  // the version read has ended with "No Response"

    // What reaches the receive path, checked against the pattern as it comes.
    const std::string pattern = floodPattern();
    std::uint64_t received = 0;
    std::uint64_t wrong = 0;
    auto &cm1 = configurator.link().cm1();
    auto handler = cm1.onReceiveReads;
    cm1.onReceiveReads = [&](cid::TComm &comm, const cid::ReceivedReads &reads) {
        for (char c : reads.bytes()) {
            wrong += c != pattern[received % pattern.size()];
            ++received;
        }
        handler(comm, reads);
    };

    std::vector<double> lateness;
    QElapsedTimer beat;
    qint64 last = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = beat.elapsed();
        lateness.push_back(static_cast<double>(now - last - 20));
        last = now;
    });

    const double startRss = residentMiB();
    std::atomic<bool> flooding{true};
    std::atomic<std::uint64_t> written{0};
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        std::size_t at = 0;
        while (flooding) {
            const ssize_t n = write(master, pattern.data() + at, pattern.size() - at);
            if (n > 0) {
                at = (at + static_cast<std::size_t>(n)) % pattern.size();
                written += static_cast<std::uint64_t>(n);
            }
        }
        writerDone = true;
    });
    // The writer blocks while the window holds back; a timer of its own ends the flood.
    beat.start();
    heartbeat.start(20);
    QElapsedTimer floodTime;
    floodTime.start();
    QTimer::singleShot(seconds * 1000, &app, [&] {
        flooding = false;
        heartbeat.stop();
        app.quit();
    });
    app.exec();
    const double floodS = static_cast<double>(floodTime.elapsed()) / 1000.0;
    // A blocked write returns once the window takes more; keep taking until it does.
    while (!writerDone)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    writer.join();
    const double endRss = residentMiB();
    const std::uint64_t absorbed = received;

    // After the flood: everything written arrives, then the memory should come back.
    QElapsedTimer settle;
    settle.start();
    while (received < written && settle.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    runFor(10000);
    const double afterRss = residentMiB();

    std::sort(lateness.begin(), lateness.end());
    const double p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
    const double lateMax = lateness.empty() ? 0 : lateness.back();
    const double rate = static_cast<double>(absorbed) / floodS;
    const std::uint64_t lost = written > received ? written - received : 0;
    std::printf(
        "flood %3d s      written %llu B  received %llu B  lost %llu  wrong %llu  absorbed "
        "%.2f MB/s\n",
        seconds, static_cast<unsigned long long>(written.load()),
        static_cast<unsigned long long>(received), static_cast<unsigned long long>(lost),
        static_cast<unsigned long long>(wrong), rate / 1e6);
    std::printf("heartbeat        %zu beats  late median %.1f ms  p99 %.1f ms  max %.1f ms\n",
                lateness.size(), lateness.empty() ? 0 : lateness[lateness.size() / 2], p99,
                lateMax);
    std::printf("memory           resident at start %.1f MiB  end %.1f MiB  10 s after %.1f MiB\n",
                startRss, endRss, afterRss);

    using cid::bench::format;
    using cid::bench::row;
    const double growMB = (endRss - startRss) * 1.048576;
    const double afterMB = (afterRss - startRss) * 1.048576;
    row(format("flood %d s: resident start / end / end - start", seconds),
        format("%.1f / %.1f / %+.1f MiB", startRss, endRss, endRss - startRss), "< 20 MB growth",
        growMB < 20);
    row(format("flood %d s: heartbeat late, p99 / max", seconds),
        format("%.1f / %.1f ms", p99, lateMax), "p99 < 100 ms", p99 < 100);
    row(format("flood %d s: bytes lost", seconds),
        format("%llu of %llu (%llu wrong)", static_cast<unsigned long long>(lost),
               static_cast<unsigned long long>(written.load()),
               static_cast<unsigned long long>(wrong)),
        "0", lost == 0 && wrong == 0);
    row(format("flood %d s: bytes absorbed per second", seconds), format("%.2f MB/s", rate / 1e6),
        ">= 1 MB/s", rate >= 1e6);
    row(format("flood %d s: resident 10 s after the flood", seconds),
        format("%.1f MiB (%+.1f from start)", afterRss, afterRss - startRss),
        "within 20 MB of start", afterMB < 20);

    configurator.link().comtest().togglecom({});
    stop = true;
    sink.join();
    close(keep);
    close(master);
    return 0;
}
