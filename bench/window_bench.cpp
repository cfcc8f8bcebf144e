// The window's start and its responsiveness under load:
//  - time from the start of main() to the main window's first paint, and resident memory then;
//  - with cidsim sending GPRS debug chatter at the full line rate into the open port: how late
//    an event-loop heartbeat (every 20 ms) ever runs, and resident memory over the run.
//
// usage: bench_window [--seconds N]   (chatter time, default 60)
// Run it on a display, or under xvfb-run; QT_QPA_PLATFORM=offscreen works too.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();

double msSinceStart()
{
    return std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = msSinceStart();
        return false;
    }
    double at = -1;
};

}  // namespace

int main(int argc, char **argv)
{
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds")
            seconds = std::atoi(argv[i + 1]);
    }

    // The device: chatter as fast as the line goes.
    int out[2];
    if (pipe(out) != 0)
        return 1;
    const pid_t sim = fork();
    if (sim == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(CIDSIM_PATH, CIDSIM_PATH, "--chatter", "1", "--exit-with-parent",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string port;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        port.push_back(c);

    const double beforeApp = msSinceStart();
    cid::ui::keepLargeBuffersReturnable();  // as cidconf does
    QApplication app(argc, argv);
    cid::ui::applySkin(app);
    QuietBox box;
    cid::ui::Configurator::Options options;
    options.messageBox = &box;
    options.extraPorts = port;
    FirstPaint paint;
    cid::ui::Configurator configurator(options);
    configurator.mainWindow().installEventFilter(&paint);

    QElapsedTimer wait;
    wait.start();
    while (paint.at < 0 && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double startRss = residentMiB();
    std::printf(
        "start            first paint %.1f ms after main() (%.1f ms before QApplication)  "
        "resident %.1f MiB\n",
        paint.at, beforeApp, startRss);
    cid::bench::row("window start: main() to first paint", cid::bench::format("%.0f ms", paint.at),
                    "< 300 ms", paint.at >= 0 && paint.at < 300);
    cid::bench::row("window start: resident memory", cid::bench::format("%.1f MiB", startRss),
                    "< 80 MB", startRss * 1.048576 < 80);

    // Open the port as the user would; the version read runs, then chatter fills the line.
    configurator.mainWindow().portCombo()->setEditText(QString::fromStdString(port));
    configurator.mainWindow().openButton()->click();
    if (!configurator.link().comtest().iscomopen()) {
        std::fprintf(stderr, "cannot open %s\n", port.c_str());
        return 1;
    }

    std::vector<double> lateness;
    std::vector<double> rss;
    QElapsedTimer beat;
    beat.start();
    qint64 last = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = beat.elapsed();
        lateness.push_back(static_cast<double>(now - last - 20));
        last = now;
    });
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { rss.push_back(residentMiB()); });
    heartbeat.start(20);
    sampler.start(1000);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    std::uint64_t received = 0;
    auto &cm1 = configurator.link().cm1();
    auto handler = cm1.onReceiveReads;
    cm1.onReceiveReads = [&received, handler](cid::TComm &comm, const cid::ReceivedReads &reads) {
        received += reads.bytes().size();
        handler(comm, reads);
    };
    app.exec();

    std::sort(lateness.begin(), lateness.end());
    std::printf(
        "chatter %3d s    received %.0f B/s  heartbeats %zu  late median %.1f ms  p99 %.1f ms  "
        "max %.1f ms\n",
        seconds, static_cast<double>(received) / seconds, lateness.size(),
        lateness[lateness.size() / 2], lateness[lateness.size() * 99 / 100], lateness.back());
    const double lateMax = lateness.back();
    cid::bench::row(cid::bench::format("chatter %d s: heartbeat late, p99 / max", seconds),
                    cid::bench::format("%.1f / %.1f ms (%.0f B/s received)",
                                       lateness[lateness.size() * 99 / 100], lateMax,
                                       static_cast<double>(received) / seconds),
                    "<= 100 ms", lateMax <= 100);
    if (!rss.empty()) {
        // The first seconds fill the bounded memos; flat means the second half adds little.
        const double half = rss[rss.size() / 2];
        cid::bench::row(cid::bench::format("chatter %d s: resident at 1 s / half / end", seconds),
                        cid::bench::format("%.1f / %.1f / %.1f MiB", rss.front(), half, rss.back()),
                        "flat", rss.back() - half < 2.0);
    }
    std::printf("memory           resident at 1 s %.1f MiB  at end %.1f MiB  max %.1f MiB\n",
                rss.empty() ? 0 : rss.front(), rss.empty() ? 0 : rss.back(),
                rss.empty() ? 0 : *std::max_element(rss.begin(), rss.end()));

    configurator.link().comtest().togglecom({});
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    return 0;
}
