// The reply timing of the link host, in virtual time: bytes are handed to the receive handler
// at chosen instants, the engine is a recorder of what each tick hands over.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/linkrig.h"

namespace cid {
namespace {

using test::VirtualClock;

// One handover to the engine: the virtual time of the checkreply call and the receive buffer as it
// was during that call.
struct Tick {
    VirtualClock::Ms at;
    Bytes received;
    bool operator==(const Tick &) const = default;
};

// Lets gtest print ticks in failure messages as {time ms, "bytes"}.
std::ostream &operator<<(std::ostream &os, const Tick &t)
{
    return os << "{" << t.at << " ms, \"" << t.received << "\"}";
}

// Stands in for the command engine: records each tick, and "sends" a request the way the
// engine does (timer on, then 500 ms).
class RecordingEngine : public ReplyHandler {
public:
    RecordingEngine(VirtualClock &clock, LinkHost &host) : m_clock(clock), m_host(host) {}
    // The buffer is copied during the call; the tests show it empty once the tick is over.
    void checkreply() override { ticks.push_back({m_clock.now(), m_host.recdata().received()}); }
    // In the rig, this sets the deadline to now + 500, as the restart test checks with dueAt() ==
    // 500 at time 0.
    void sendRequest()
    {
        m_host.tmr1().setEnabled(true);
        m_host.tmr1().setInterval(500);
    }
    std::vector<Tick> ticks;

private:
    VirtualClock &m_clock;
    LinkHost &m_host;
};

class LinkHostTiming : public ::testing::Test, protected test::LinkRig {
protected:
    // engine is built from the rig's clock and host. Base classes are initialized before members,
    // so both exist by then.
    LinkHostTiming() : engine(clock, host) { host.setReplyHandler(&engine); }

    // Delivers each byte of `bytes` at `at`, `at + step`, ...
    void arrive(VirtualClock::Ms at, BytesView bytes, VirtualClock::Ms step = 0)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char byte = bytes[i];
            // The byte is copied into the callback, so the callback does not depend on bytes
            // outliving arrive.
            clock.schedule(at + static_cast<VirtualClock::Ms>(i) * step, [this, byte] {
                const auto b = static_cast<std::uint8_t>(byte);
                // Each byte arrives as its own one-byte read.
                host.cm1ReceiveData(host.cm1(), &b, 1);
            });
        }
    }

    RecordingEngine engine;
};

struct Arrival {
    VirtualClock::Ms at;
    Bytes bytes;
    VirtualClock::Ms step;
};

struct TimingCase {
    const char *name;
    // nullopt sends no request, so only arriving bytes arm the timer.
    std::optional<VirtualClock::Ms> requestAt;
    std::vector<Arrival> arrivals;
    std::vector<Tick> expected;
};

TEST_F(LinkHostTiming, TicksFollowTheFirstByteOfEachBurst)
{
    // The rule in these cases: the first byte of a burst sets the tick 100 ms later, later bytes
    // leave it there, and a request with no reply ticks at 500 ms. In the spread case, bytes at
    // 10, 40, 70 and 100 fall before the tick at 110; the byte at 130 opens a window ending at 230
    // that takes bytes up to 220; the byte at 250 opens one ending at 350.
    const std::vector<TimingCase> cases = {
        {"reply from 40 ms is handed over at 140 ms", 0, {{40, "OK\r\n", 5}}, {{140, "OK\r\n"}}},
        {"silence ticks at 500 ms with an empty buffer", 0, {}, {{500, ""}}},
        {"later bytes do not restart the 100 ms window",
         0,
         {{40, "abcdefghij", 9}},  // last byte at 121 ms
         {{140, "abcdefghij"}}},
        {"a reply spread over more than 100 ms is split over two ticks",
         0,
         {{10, "0123456789", 30}},  // 10, 40, ... 280 ms
         {{110, "0123"}, {230, "4567"}, {350, "89"}}},
        {"unsolicited bytes open their own 100 ms window",
         std::nullopt,
         {{1000, "RecGprs=2:hi", 1}},
         {{1100, "RecGprs=2:hi"}}},
        {"bytes after a tick and before the next request make their own tick",
         0,
         {{50, "A", 0}, {160, "B", 0}},
         {{150, "A"}, {260, "B"}}},
    };
    for (const TimingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Shifting every case 10 s past the last keeps anything left over from an earlier case out
        // of its window; the expected times are relative and are moved by base below.
        VirtualClock::Ms base = clock.now() + 10000;  // each case on a fresh stretch of time
        clock.advanceTo(base);
        engine.ticks.clear();
        if (c.requestAt)
            clock.schedule(base + *c.requestAt, [this] { engine.sendRequest(); });
        for (const Arrival &a : c.arrivals)
            arrive(base + a.at, a.bytes, a.step);
        // 5 s is longer than any window here, so every scheduled byte and tick has run.
        clock.advanceBy(5000);
        std::vector<Tick> expected = c.expected;
        for (Tick &t : expected)
            t.at += base;
        EXPECT_EQ(engine.ticks, expected);
        EXPECT_FALSE(timer.enabled()) << "the timer stays off after the last tick";
        EXPECT_TRUE(host.recdata().received().empty());
    }
}

TEST_F(LinkHostTiming, TheFirstByteRestartsAWaitingRequestAndLaterBytesDoNot)
{
    engine.sendRequest();
    EXPECT_EQ(timer.dueAt(), 500);
    arrive(300, "x");
    clock.advanceTo(300);
    // The first byte brings the wait forward from 500 to 300 + 100 = 400.
    EXPECT_EQ(timer.dueAt(), 400) << "first byte: 100 ms from now";
    arrive(350, "y");
    clock.advanceTo(350);
    EXPECT_EQ(timer.dueAt(), 400) << "second byte: unchanged";
}

TEST_F(LinkHostTiming, ARequestDoesNotClearTheBufferOnlyTheTickDoes)
{
    arrive(10, "early");
    clock.advanceTo(20);
    engine.sendRequest();  // the engine never clears the buffer itself; 500 ms restarts the wait
    EXPECT_EQ(host.recdata().received(), "early");
    clock.advanceTo(519);
    EXPECT_EQ(host.recdata().received(), "early");
    EXPECT_TRUE(engine.ticks.empty());
    // The byte at 10 ms had opened a window due at 110, but the request at 20 reset it to 20 + 500
    // = 520, so the single tick falls here.
    clock.advanceTo(520);
    ASSERT_EQ(engine.ticks.size(), 1u);
    EXPECT_EQ(engine.ticks[0].received, "early");
    EXPECT_TRUE(host.recdata().received().empty());
}

TEST_F(LinkHostTiming, TheWatchWindowLogsEveryByteAndShowsEachReply)
{
    // The explicit length keeps the embedded 0x00. The literal is split because a hex escape is
    // greedy, so "\xFFC" would be read as one escape.
    const Bytes reply(
        "A\0B\xFF"
        "C",
        5);
    arrive(0, reply);
    clock.advanceBy(1000);
    ASSERT_EQ(engine.ticks.size(), 1u);
    EXPECT_EQ(engine.ticks[0].received, reply) << "the engine sees the bytes unchanged";
    // The log keeps the raw bytes, 0x00 and 0xFF included.
    EXPECT_EQ(watch.log, reply);
    EXPECT_EQ(watch.reply, "A B C") << "0x00 and 0xFF show as spaces";
}

TEST_F(LinkHostTiming, HexDisplayTurnsEachByteIntoTwoUpperCaseDigits)
{
    // Hex display also changes what the engine is handed, not only what the watch shows.
    watch.hex = true;
    // 0x0A, 0xFE, 0x00 and 'a' (0x61) become "0A", "FE", "00" and "61".
    arrive(0, Bytes("\x0A\xFE\x00"
                    "a",
                    4));
    clock.advanceBy(1000);
    ASSERT_EQ(engine.ticks.size(), 1u);
    EXPECT_EQ(engine.ticks[0].received, "0AFE0061");
    EXPECT_EQ(watch.log, "0AFE0061");
}

TEST_F(LinkHostTiming, ANestedTickWhileTheEngineShowsABoxSeesTheSameBufferAgain)
{
    // The engine opens a modal box in its first tick; the event loop keeps running, a byte
    // arrives and a nested tick hands over the buffer (still holding the reply) again. The
    // outer tick's clear then discards what came after.
    std::vector<Tick> nested;
    class BoxEngine : public ReplyHandler {
    public:
        std::function<void()> onTick;
        void checkreply() override { onTick(); }
    } boxEngine;
    int depth = 0;
    // The first tick comes at 100 ms. It schedules "z" for 120 ms and runs the clock for 300 ms,
    // so a nested tick fires at 120 + 100 = 220, before the outer tick has cleared "reply". depth
    // stops the nested tick from repeating this.
    boxEngine.onTick = [&] {
        nested.push_back({clock.now(), host.recdata().received()});
        if (depth++ == 0) {
            arrive(clock.now() + 20, "z");
            clock.advanceBy(300);  // the box stays open for 300 ms
        }
    };
    host.setReplyHandler(&boxEngine);
    arrive(0, "reply");
    clock.advanceBy(2000);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0], (Tick{100, "reply"}));
    EXPECT_EQ(nested[1], (Tick{220, "replyz"}));
    EXPECT_TRUE(host.recdata().received().empty());
    // The nested tick's clear empties the buffer before the outer tick finishes, so the outer tick
    // has nothing left to show.
    EXPECT_EQ(watch.reply, "") << "the outer tick shows what is left after the nested clear";
}

// What the host has shown and kept, after each arrival and at the end.
struct HostTrace {
    // The host's state as seen right after one burst has been delivered.
    struct Step {
        Bytes lastitem;
        Bytes received;
        bool timerOn;
        VirtualClock::Ms due;
        bool operator==(const Step &) const = default;
    };
    std::vector<Step> steps;
    std::vector<Tick> ticks;
    Bytes log;
    Bytes reply;
    bool operator==(const HostTrace &) const = default;
};

std::ostream &operator<<(std::ostream &os, const HostTrace &t)
{
    os << "{steps:";
    for (const HostTrace::Step &s : t.steps)
        os << " [\"" << s.lastitem << "\" \"" << s.received << "\" " << s.timerOn << " " << s.due
           << "]";
    os << " ticks:";
    for (const Tick &tick : t.ticks)
        os << " " << tick;
    return os << " log \"" << t.log << "\" reply \"" << t.reply << "\"}";
}

// Reads that arrive together: one batch, or one notice per read.
struct Burst {
    VirtualClock::Ms at;
    std::vector<Bytes> reads;
};

// Runs the bursts through a fresh host, each as one batch or read by read.
HostTrace runBursts(const std::vector<Burst> &bursts, bool hex, std::optional<int> requestAt,
                    bool batched)
{
    // Each run gets a fresh rig, so the batched run and the per-read run share no clock, timer or
    // buffer.
    test::LinkRig rig;
    VirtualClock &clock = rig.clock;
    test::VirtualReplyTimer &timer = rig.timer;
    test::RecordingWatchView &watch = rig.watch;
    LinkHost &host = rig.host;
    RecordingEngine engine(clock, host);
    host.setReplyHandler(&engine);
    watch.hex = hex;
    HostTrace trace;
    if (requestAt)
        clock.schedule(*requestAt, [&] { engine.sendRequest(); });
    for (const Burst &b : bursts) {
        // The references to b and trace stay valid because every callback runs inside advanceBy,
        // before runBursts returns.
        clock.schedule(b.at, [&] {
            if (batched) {
                ReceivedReads reads;
                for (const Bytes &r : b.reads)
                    reads.add(r);
                // Batched path: every read of the burst goes to the host in a single call.
                host.cm1ReceiveReads(host.cm1(), reads);
            } else {
                for (const Bytes &r : b.reads)
                    host.cm1ReceiveData(host.cm1(),
                                        reinterpret_cast<const std::uint8_t *>(r.data()),
                                        static_cast<std::uint16_t>(r.size()));
            }
            // Taking a snapshot after every burst makes the comparison cover intermediate state as
            // well as the final result.
            trace.steps.push_back({host.recdata().lastitem(), host.recdata().received(),
                                   timer.enabled(), timer.dueAt()});
        });
    }
    clock.advanceBy(5000);
    trace.ticks = engine.ticks;
    trace.log = watch.log;
    trace.reply = watch.reply;
    return trace;
}

// Splits text into one read per byte.
std::vector<Bytes> singleBytes(BytesView text)
{
    std::vector<Bytes> reads;
    for (char c : text)
        reads.emplace_back(1, c);
    return reads;
}

TEST(LinkHostBatches, ABatchOfReadsLeavesWhatOneNoticePerReadLeaves)
{
    struct Case {
        const char *name;
        std::vector<Burst> bursts;
        bool hex;
        std::optional<int> requestAt;
    };
    const Bytes line = "RecGprs=12:0123456789AB\r\n";
    const std::vector<Case> cases = {
        {"a debug line at once", {{40, singleBytes(line)}}, false, std::nullopt},
        {"every byte value, 0x00 and 0xFF among them",
         {{40, singleBytes(Bytes("\x00\xFF\r\n\x11\x13 z", 8))}},
         false,
         std::nullopt},
        {"hex display: two digits a byte, the last byte's as the item",
         {{40, singleBytes(Bytes("\x00\xFF\r\nA", 5))}},
         true,
         std::nullopt},
        {"longer reads: only each read's first byte counts",
         {{40, {"abc", "d", "ef"}}, {60, {"gh", "i"}}},
         false,
         std::nullopt},
        {"a waiting request: the first burst restarts it at 100 ms, the next changes nothing",
         {{300, singleBytes("SendGprs=3:abc")}, {350, singleBytes("\r\n")}},
         false,
         0},
        {"bursts on both sides of a tick",
         {{50, singleBytes(line)}, {170, singleBytes("SendGprs=2:ok\r\n")}},
         true,
         0},
    };
    // The two runs must leave equal traces.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HostTrace perRead = runBursts(c.bursts, c.hex, c.requestAt, false);
        const HostTrace batched = runBursts(c.bursts, c.hex, c.requestAt, true);
        EXPECT_EQ(batched, perRead);
        // Requiring a tick keeps two runs that both did nothing from passing as equal.
        EXPECT_FALSE(perRead.ticks.empty());
    }
}

}  // namespace
}  // namespace cid
