// Receive path through a real pty into TComm with one byte per read:
//  - line rate (11 520 B/s, the device's 115 200 bit/s) for a while: lost bytes and CPU per byte;
//  - unpaced, as fast as the pty goes: throughput and lost bytes;
//  - how long ClosePort takes with a silent peer.
//
// usage: bench_link [--seconds N] [--unpaced-bytes N] [--closes N]

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link/tcomm.h"
#include "support/postqueue.h"
#include "support/pty.h"
#include "table.h"

using namespace std::chrono;
using cid::Bytes;
using cid::TComm;

namespace {

// The byte at position i of the test stream: a pattern that skips no value and repeats on a
// period that no tty buffer size divides, so a lost or doubled byte always shows.
char patternAt(std::uint64_t i)
{
    return static_cast<char>(i % 251);
}

struct Receiver {
    std::uint64_t received = 0;
    std::uint64_t wrong = 0;
    std::uint64_t notices = 0;
    void attach(TComm &comm)
    {
        comm.onReceiveData = [this](TComm &, const std::uint8_t *buf, std::uint16_t len) {
            ++notices;
            for (std::uint16_t k = 0; k < len; ++k) {
                if (static_cast<char>(buf[k]) != patternAt(received))
                    ++wrong;
                ++received;
            }
        };
    }
};

struct RunResult {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t wrong = 0;
    std::uint64_t notices = 0;
    double wallS = 0;
    double cpuMsOurs = 0;  // process CPU minus the simulated device's writer thread
};

// Sends `total` bytes through the pty master, paced at `rate` bytes/s (0 = as fast as it goes),
// and receives them through TComm, draining notices on this thread as the window would.
RunResult runStream(std::uint64_t total, double rate)
{
    cid::test::PtyPair pty;
    cid::test::PostQueue post;
    TComm comm(post);
    Receiver rx;
    rx.attach(comm);
    comm.setCommName(pty.slavePath());
    cid::LineSettings line;
    line.baudRate = 115200;
    (void)comm.setLineSettings(line);  // closed: stored, checked at open
    if (const cid::Status opened = comm.OpenPort(); !opened) {
        std::fprintf(stderr, "open failed: %s\n", opened.error().message.c_str());
        std::exit(1);
    }

    std::atomic<double> writerCpu{0};
    std::atomic<bool> writerDone{false};
    const auto start = steady_clock::now();
    const double cpuStart = cid::test::processCpuMs();
    std::thread writer([&] {
        std::vector<char> block(4096);
        std::uint64_t sent = 0;
        while (sent < total) {
            std::size_t n = std::min<std::uint64_t>(block.size(), total - sent);
            if (rate > 0) {
                // Write what is due by now, in small steps, as a UART would.
                const double due = duration<double>(steady_clock::now() - start).count() * rate;
                if (due < static_cast<double>(sent) + 1) {
                    std::this_thread::sleep_for(milliseconds(2));
                    continue;
                }
                n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(due) - sent);
            }
            for (std::size_t k = 0; k < n; ++k)
                block[k] = patternAt(sent + k);
            if (!pty.write(cid::BytesView(block.data(), n)))
                break;
            sent += n;
        }
        writerCpu = cid::test::threadCpuMs();
        writerDone = true;
    });

    // Drain until everything arrived, or nothing came for 2 s after the writer finished.
    auto lastProgress = steady_clock::now();
    std::uint64_t lastCount = 0;
    while (rx.received < total) {
        post.waitAndDrain(milliseconds(50));
        if (rx.received != lastCount) {
            lastCount = rx.received;
            lastProgress = steady_clock::now();
        } else if (writerDone && steady_clock::now() - lastProgress > seconds(2)) {
            break;
        }
    }
    writer.join();
    RunResult r;
    r.wallS = duration<double>(steady_clock::now() - start).count();
    r.cpuMsOurs = cid::test::processCpuMs() - cpuStart - writerCpu;
    comm.ClosePort();
    r.sent = total;
    r.received = rx.received;
    r.wrong = rx.wrong;
    r.notices = rx.notices;
    return r;
}

void report(const char *name, const RunResult &r)
{
    const std::uint64_t lost = r.sent > r.received ? r.sent - r.received : 0;
    std::printf(
        "%-10s sent %10llu  received %10llu  lost %llu  out-of-order %llu  notices/byte %.3f\n",
        name, static_cast<unsigned long long>(r.sent), static_cast<unsigned long long>(r.received),
        static_cast<unsigned long long>(lost), static_cast<unsigned long long>(r.wrong),
        r.received ? double(r.notices) / double(r.received) : 0.0);
    std::printf(
        "%-10s wall %.2f s  rate %.0f B/s  CPU %.0f ms  CPU/byte %.2f us  core load %.2f %%\n",
        name, r.wallS, r.received / r.wallS, r.cpuMsOurs,
        r.received ? r.cpuMsOurs * 1e3 / double(r.received) : 0.0,
        100.0 * r.cpuMsOurs / (r.wallS * 1e3));
}

}  // namespace

int main(int argc, char **argv)
{
    double seconds = 60;
    std::uint64_t unpacedBytes = 20'000'000;
    int closes = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (opt == "--unpaced-bytes")
            unpacedBytes = std::strtoull(argv[i + 1], nullptr, 10);
        else if (opt == "--closes")
            closes = std::atoi(argv[i + 1]);
    }

    const double lineRate = 11520;
    const RunResult line = runStream(static_cast<std::uint64_t>(lineRate * seconds), lineRate);
    report("line-rate", line);
    const RunResult fast = runStream(unpacedBytes, 0);
    report("unpaced", fast);

    // ClosePort with a silent peer: the workers sit in their waits; close must wake them.
    cid::test::PtyPair pty;
    cid::test::PostQueue post;
    TComm comm(post);
    comm.setCommName(pty.slavePath());
    std::vector<double> ms;
    for (int i = 0; i < closes; ++i) {
        if (!comm.OpenPort())
            std::exit(1);
        std::this_thread::sleep_for(milliseconds(5));  // let both workers reach their waits
        const auto t0 = steady_clock::now();
        comm.ClosePort();
        ms.push_back(duration<double, std::milli>(steady_clock::now() - t0).count());
        post.drain();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("close      silent peer, %d closes: median %.3f ms  p99 %.3f ms  max %.3f ms\n",
                closes, ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());

    using cid::bench::format;
    using cid::bench::row;
    const auto lostOf = [](const RunResult &r) { return r.sent - std::min(r.sent, r.received); };
    const double lineLoad = 100.0 * line.cpuMsOurs / (line.wallS * 1e3);
    row("receive at line rate: bytes lost",
        format("%llu of %llu", static_cast<unsigned long long>(lostOf(line)),
               static_cast<unsigned long long>(line.sent)),
        "0", lostOf(line) == 0 && line.wrong == 0);
    row("receive at line rate: CPU per byte, core load",
        format("%.2f us, %.2f %%",
               line.received ? line.cpuMsOurs * 1e3 / double(line.received) : 0.0, lineLoad),
        "< 5 % of a core", lineLoad < 5.0);
    const double fastRate = fast.received / fast.wallS / 1e6;
    row("receive unpaced: bytes lost",
        format("%llu of %llu", static_cast<unsigned long long>(lostOf(fast)),
               static_cast<unsigned long long>(fast.sent)),
        "0", lostOf(fast) == 0 && fast.wrong == 0);
    row("receive unpaced: rate, CPU per byte",
        format("%.2f MB/s, %.2f us", fastRate,
               fast.received ? fast.cpuMsOurs * 1e3 / double(fast.received) : 0.0),
        ">= 1.1 MB/s", fastRate >= 1.1);
    row("close with a silent peer: median / p99 / max",
        format("%.2f / %.2f / %.2f ms", ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()),
        "< 100 ms", ms.back() < 100.0);

    const bool ok = line.received == line.sent && line.wrong == 0 && fast.received == fast.sent &&
                    fast.wrong == 0;
    return ok ? 0 : 1;
}
