// Transfer times against cidsim over a real pty, on Qt's event loop as the programs run:
//  - the 64-entry SMS read and write, a settings read and a settings write, each against its
//    floor: per exchange, the request's time on the wire + the device's 20 ms + the 100 ms
//    collect window (the reply itself arrives inside the window);
//  - the same SMS read and write with fast answers, against the line's own floor: per exchange
//    the request and its answer on the wire and the device's 20 ms;
//  - the collect window's spread: from a reply's first byte to the tick that hands it over;
//  - the SMS read from a unit that prints a GPRS debug line every 500 ms: time against the same
//    floor, and how many entries came back exact.
//
// usage: bench_protocol [--rounds N]   (settings read/write repeated N times, default 10)

#include <QCoreApplication>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/codec.h"
#include "link/linkhost.h"
#include "protocol/assembly.h"
#include "protocol/headlessforms.h"
#include "protocol/pageactions.h"
#include "protocol/statusbar.h"
#include "qtbridge/qteventpump.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "simprocess.h"
#include "table.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLineBytesPerMs = 11.52;  // 115200 bit/s, 10 bits a byte
constexpr double kDeviceMs = 20;
constexpr double kCollectMs = 100;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double floorOf(std::size_t requestBytes)
{
    return requestBytes / kLineBytesPerMs + kDeviceMs + kCollectMs;
}

using cid::bench::Sim;
using cid::bench::startSim;

class Messages : public cid::MessageBox {
public:
    void show(const std::string &text) override { last = text; }
    bool confirm(const std::string &) override { return false; }
    std::string last;
};

class Views : public cid::WatchView, public cid::LinkView {
public:
    bool hexDisplay() const override { return false; }
    void appendLog(cid::BytesView) override {}
    void setReply(cid::BytesView) override {}
    void setEcho(cid::BytesView) override {}
    void setOpenCaption(const std::string &) override {}
    void showLinkPicture(cid::LinkPicture) override {}
};

// Stands between the link host and the engine to time each tick against the reply's first
// byte.
class TickClock : public cid::ReplyHandler {
public:
    TickClock(cid::ReplyHandler &engine, cid::LinkHost &host) : m_engine(engine), m_host(host)
    {
        // The link host takes received bytes in batches.
        auto handler = host.cm1().onReceiveReads;
        host.cm1().onReceiveReads = [this, handler](cid::TComm &c, const cid::ReceivedReads &r) {
            if (m_host.recdata().received().empty())
                m_firstByte = Clock::now();
            handler(c, r);
        };
    }
    void checkreply() override
    {
        if (!m_host.recdata().received().empty())
            windows.push_back(msSince(m_firstByte));
        m_engine.checkreply();
    }
    bool received(cid::BytesView bytes) override
    {
        receivedBytes += bytes.size();
        return m_engine.received(bytes);
    }
    std::vector<double> windows;
    std::size_t receivedBytes = 0;

private:
    cid::ReplyHandler &m_engine;
    cid::LinkHost &m_host;
    Clock::time_point m_firstByte;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--rounds")
            rounds = std::atoi(argv[i + 1]);
    }

    const Sim sim = startSim();
    if (sim.port.empty()) {
        std::fprintf(stderr, "cidsim did not start\n");
        return 1;
    }

    cid::QtPost post;
    cid::QtReplyTimer timer;
    cid::QtEventPump pump;
    Views views;
    Messages box;
    cid::HeadlessForms forms;
    cid::Codec codec("GBK");
    // Counts the bytes of each request on its way to the port connection.
    struct Connection : cid::DeviceConnection {
        bool iscomopen() const override { return m_com->iscomopen(); }
        void senddevice(cid::BytesView text) override
        {
            sentBytes.push_back(text.size());
            m_com->senddevice(text);
        }
        std::vector<std::size_t> sentBytes;
        cid::Tcomtest *m_com = nullptr;
    } connection;
    cid::EngineAssembly parts(cid::AssemblySeams{post, timer, box, views, views, forms, forms,
                                                 forms, forms, forms, codec, &connection});
    connection.m_com = &parts.link.comtest();
    cid::LinkHost &host = parts.link;
    cid::PageActions &actions = parts.actions;
    TickClock ticks(parts.engine, host);
    host.setReplyHandler(&ticks);

    host.comtest().togglecom(sim.port);
    if (!host.comtest().iscomopen()) {
        std::fprintf(stderr, "cannot open %s\n", sim.port.c_str());
        return 1;
    }
    // A fresh line is first listened to for one quiet collect window.
    pump.runUntil([] { return false; }, 200);

    // Runs one button's work; returns {elapsed ms, floor ms}.
    auto run = [&](const char *done, auto &&click) {
        box.last.clear();
        connection.sentBytes.clear();
        const auto t0 = Clock::now();
        click();
        pump.runUntil([&] { return !box.last.empty(); }, 60000);
        const double elapsed = msSince(t0);
        if (box.last != done) {
            std::fprintf(stderr, "expected \"%s\", got \"%s\"\n", done, box.last.c_str());
            std::exit(1);
        }
        double floorMs = 0;
        for (std::size_t n : connection.sentBytes)
            floorMs += floorOf(n);
        return std::pair{elapsed, floorMs};
    };
    auto report = [](const char *name, const std::vector<std::pair<double, double>> &runs) {
        std::vector<double> ratios;
        for (auto [elapsed, floorMs] : runs)
            ratios.push_back(elapsed / floorMs);
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        cid::bench::row(std::string(name) + ": time / protocol floor" +
                            (runs.size() > 1 ? " (median of " + std::to_string(runs.size()) + ")"
                                             : std::string()),
                        cid::bench::format("%.0f / %.0f ms = %.3f", runs.back().first,
                                           runs.back().second, median),
                        "<= 1.02", median <= 1.02);
        std::printf(
            "%-16s runs %3zu  last %9.1f ms  floor %9.1f ms  ratio median %.4f  worst %.4f\n", name,
            runs.size(), runs.back().first, runs.back().second, ratios[ratios.size() / 2],
            ratios.back());
    };

    // A full table to write: every entry filled in.
    for (int n = 0; n < 64; ++n) {
        const cid::AreaPosition p = cid::areaPosition(n);
        forms.setCell(p.column, p.row, "01");
        forms.setCell(p.column + 1, p.row, "0" + std::to_string(10 + n));
        forms.setCell(p.column + 2, p.row, "Zone " + std::to_string(n) + " alarm, front door");
    }
    std::vector<std::pair<double, double>> smsWrite, smsRead, setRead, setWrite;
    smsWrite.push_back(run("areainf write receive completes", [&] { actions.writeSmsTable(); }));
    smsRead.push_back(run("areainf read receive completes", [&] { actions.readSmsTable(); }));
    for (int i = 0; i < rounds; ++i) {
        setRead.push_back(run("sysinf read receive completes", [&] { actions.readSettings(); }));
        setWrite.push_back(run("sysinf write completes", [&] { actions.writeSettings(); }));
    }
    report("sms read", smsRead);
    report("sms write", smsWrite);
    report("settings read", setRead);
    report("settings write", setWrite);

    std::vector<double> w = ticks.windows;

    // Fast answers: each answer is taken the moment it is whole. The floor is what the line and
    // the unit cannot go below: per exchange the request and its answer on the wire and the
    // unit's 20 ms.
    parts.engine.setFast(true);
    auto fastRun = [&](const char *name, const char *done, auto &&click) {
        const std::size_t before = ticks.receivedBytes;
        const auto [elapsed, slowFloor] = run(done, click);
        (void)slowFloor;
        std::size_t sent = 0;
        for (std::size_t n : connection.sentBytes)
            sent += n;
        const double floorMs = (sent + ticks.receivedBytes - before) / kLineBytesPerMs +
                               connection.sentBytes.size() * kDeviceMs;
        const double ratio = elapsed / floorMs;
        std::printf("%-16s fast  %9.1f ms  floor %9.1f ms  ratio %.3f\n", name, elapsed, floorMs,
                    ratio);
        cid::bench::row(std::string(name) + ", fast: time / line floor",
                        cid::bench::format("%.0f / %.0f ms = %.3f", elapsed, floorMs, ratio),
                        "<= 1.25", ratio <= 1.25);
    };
    fastRun("sms read", "areainf read receive completes", [&] { actions.readSmsTable(); });
    fastRun("sms write", "areainf write receive completes", [&] { actions.writeSmsTable(); });
    parts.engine.setFast(false);

    std::sort(w.begin(), w.end());
    std::printf(
        "collect window   ticks %zu  min %.2f ms  median %.2f ms  p99 %.2f ms  max %.2f ms\n",
        w.size(), w.front(), w[w.size() / 2], w[w.size() * 99 / 100], w.back());
    const double p99 = w[w.size() * 99 / 100];
    cid::bench::row("collect window, first byte to tick: min / median / p99",
                    cid::bench::format("%.1f / %.1f / %.1f ms", w.front(), w[w.size() / 2], p99),
                    ">= 100, p99 < 105 ms", w.front() >= 100.0 && p99 < 105.0);

    host.comtest().togglecom(sim.port);
    kill(sim.pid, SIGTERM);
    waitpid(sim.pid, nullptr, 0);

    // The same table through a unit in service, chatting every 500 ms.
    const Sim chatty = startSim({"--chatter", "500"});
    host.comtest().togglecom(chatty.port);
    if (!host.comtest().iscomopen()) {
        std::fprintf(stderr, "cannot open %s\n", chatty.port.c_str());
        return 1;
    }
    pump.runUntil([] { return false; }, 200);
    const auto written = [](int n) {
        return std::array<std::string, 3>{"01", "0" + std::to_string(10 + n),
                                          "Zone " + std::to_string(n) + " alarm, front door"};
    };
    run("areainf write receive completes", [&] { actions.writeSmsTable(); });
    std::vector<std::pair<double, double>> chattyRead;
    int exact = 0;
    for (int round = 0; round < 3; ++round) {
        actions.clearSmsDisplay();
        chattyRead.push_back(run("areainf read receive completes", [&] { actions.readSmsTable(); }));
        exact = 0;
        for (int n = 0; n < 64; ++n) {
            const cid::AreaPosition p = cid::areaPosition(n);
            const auto want = written(n);
            exact += forms.cell(p.column, p.row) == want[0] &&
                     forms.cell(p.column + 1, p.row) == want[1] &&
                     forms.cell(p.column + 2, p.row) == want[2];
        }
        if (exact != 64)
            break;
    }
    std::vector<double> ratios;
    for (auto [elapsed, floorMs] : chattyRead)
        ratios.push_back(elapsed / floorMs);
    std::sort(ratios.begin(), ratios.end());
    std::printf("sms read, debug line every 500 ms  runs %zu  last %.1f ms  floor %.1f ms  ratio "
                "median %.4f  exact %d/64\n",
                chattyRead.size(), chattyRead.back().first, chattyRead.back().second,
                ratios[ratios.size() / 2], exact);
    cid::bench::row("sms read, debug line every 500 ms: time / floor (median of " +
                        std::to_string(chattyRead.size()) + ")",
                    cid::bench::format("%.0f / %.0f ms = %.3f", chattyRead.back().first,
                                       chattyRead.back().second, ratios[ratios.size() / 2]),
                    "reported", true);
    cid::bench::row("sms read, debug line every 500 ms: entries exact",
                    cid::bench::format("%d/64", exact), "64/64", exact == 64);
    host.comtest().togglecom(chatty.port);
    kill(chatty.pid, SIGTERM);
    waitpid(chatty.pid, nullptr, 0);
    return 0;
}
