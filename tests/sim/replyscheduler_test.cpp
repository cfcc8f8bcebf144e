/*
 * Checks ReplyScheduler, which turns a reply or a debug line into TimedChunks (send time in ms,
 * bytes, hang-up flag) according to LineTiming. The scheduler remembers when the line is next
 * free, so replies and chatter sent close together queue behind each other. It also counts
 * requests, which drives ignoreEvery and hangupAfter. Latency, pacing, splitting into bursts,
 * repeats, garbage and embedded chatter are each checked by rebuilding expected send times from
 * the numbers in LineTiming. chatterBurst, the generator of debug lines, is checked at the end.
 */
#include "sim/replyscheduler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace cid::sim {
namespace {

using Chunks = std::vector<TimedChunk>;

// With a rate of 0 a reply leaves as a single chunk at latency after the request ends, which keeps
// the expected times simple.
LineTiming unpaced(int latencyMs = 20)
{
    LineTiming timing;
    timing.latencyMs = latencyMs;
    timing.bytesPerSecond = 0;
    return timing;
}

// A repeating alphabet, so a lost or reordered byte changes what joined() returns.
Bytes pattern(std::size_t size)
{
    Bytes bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>('a' + i % 26);
    return bytes;
}

// Concatenates the chunk bytes, so tests can check that scheduling neither drops nor reorders
// anything.
Bytes joined(const Chunks &chunks)
{
    Bytes all;
    for (const TimedChunk &chunk : chunks)
        all += chunk.bytes;
    return all;
}

// When the chunk carrying byte `offset` of the output goes out.
std::int64_t timeOfByte(const Chunks &chunks, std::size_t offset)
{
    // Walks the cumulative byte count. An offset past the end gives -1, which no expected time
    // equals.
    std::size_t at = 0;
    for (const TimedChunk &chunk : chunks) {
        if (offset < at + chunk.bytes.size())
            return chunk.atMs;
        at += chunk.bytes.size();
    }
    return -1;
}

TEST(ReplyScheduler, LatencyDelaysTheFirstByteFromTheEndOfTheRequest)
{
    struct Case {
        int latencyMs;
        std::int64_t requestEndMs;
        std::int64_t firstByteMs;
    };
    // The first byte leaves at request end plus latency, e.g. 7 + 450 = 457, and with pacing off
    // the whole 65-byte reply shares that chunk.
    const std::vector<Case> cases = {{20, 1000, 1020}, {0, 1000, 1000}, {450, 7, 457}};
    for (const Case &c : cases) {
        ReplyScheduler scheduler(unpaced(c.latencyMs));
        const Bytes reply = pattern(65);
        EXPECT_EQ(scheduler.reply(c.requestEndMs, reply), (Chunks{{c.firstByteMs, reply, false}}))
            << c.latencyMs;
    }
}

TEST(ReplyScheduler, PacingSpreadsBytesAtTheLineRate)
{
    struct Case {
        int bytesPerSecond;
        std::size_t size;
        std::int64_t spanMs;
    };
    // The span is size divided by rate, rounded up to whole ms: 65 / 11520 s is 5.64 ms, so 6. The
    // 20 in the checks below is the default latency.
    const std::vector<Case> cases = {
        {11520, 1152, 100},                // 115200 bit/s
        {11520, 65, 6},                    // a version reply: 5.6 ms on the real line
        {960, 96, 100},                    // 9600 bit/s
        {115200, 1152, 10}, {1, 3, 3000},  // slower than one byte per slice
    };
    for (const Case &c : cases) {
        LineTiming timing;
        timing.bytesPerSecond = c.bytesPerSecond;
        ReplyScheduler scheduler(timing);
        const Bytes reply = pattern(c.size);
        const Chunks chunks = scheduler.reply(0, reply);

        const std::string name = std::to_string(c.bytesPerSecond) + "/" + std::to_string(c.size);
        EXPECT_EQ(joined(chunks), reply) << name;
        ASSERT_FALSE(chunks.empty()) << name;
        EXPECT_EQ(chunks.front().atMs, 20) << name;
        EXPECT_EQ(scheduler.lineFreeAtMs(), 20 + c.spanMs) << name;
        // No byte leaves before the line could have carried it, nor more than a slice late.
        std::size_t offset = 0;
        for (const TimedChunk &chunk : chunks) {
            // The earliest moment the line could have carried this byte. The two checks below
            // require the chunk time to be that value rounded down to a whole ms.
            const double due = 20 + offset * 1000.0 / c.bytesPerSecond;
            EXPECT_LE(chunk.atMs, due) << name << " at byte " << offset;
            EXPECT_GT(chunk.atMs, due - 1) << name << " at byte " << offset;
            // Each chunk carries at most about 5 ms of line time plus one byte; at 1 B/s every
            // byte needs its own chunk.
            EXPECT_LE(chunk.bytes.size() * 1000.0 / c.bytesPerSecond,
                      5.0 + 1000.0 / c.bytesPerSecond)
                << name;
            offset += chunk.bytes.size();
        }
    }
}

TEST(ReplyScheduler, SplitSendsTwoHalvesTheGapApart)
{
    struct Case {
        const char *name;
        int bytesPerSecond;
        int gapMs;
        std::size_t size;
        std::int64_t secondHalfMs;
        std::int64_t lineFreeMs;
    };
    const std::vector<Case> cases = {
        {"unpaced", 0, 50, 65, 1070, 1070},
        {"unpaced, no gap", 0, 0, 65, 1020, 1020},
        {"paced", 11520, 30, 1152, 1020 + 50 + 30, 1020 + 50 + 30 + 50},
        {"odd size", 0, 10, 7, 1030, 1030},
    };
    for (const Case &c : cases) {
        LineTiming timing;
        timing.bytesPerSecond = c.bytesPerSecond;
        timing.splitGapMs = c.gapMs;
        ReplyScheduler scheduler(timing);
        const Bytes reply = pattern(c.size);
        const Chunks chunks = scheduler.reply(1000, reply);

        EXPECT_EQ(joined(chunks), reply) << c.name;
        const std::size_t half = c.size / 2;
        EXPECT_EQ(timeOfByte(chunks, 0), 1020) << c.name;
        EXPECT_EQ(timeOfByte(chunks, half), c.secondHalfMs) << c.name;
        // The second half starts on a chunk of its own.
        std::size_t boundary = 0;
        bool onBoundary = false;
        for (const TimedChunk &chunk : chunks) {
            onBoundary = onBoundary || boundary == half;
            boundary += chunk.bytes.size();
        }
        EXPECT_TRUE(onBoundary) << c.name;
        EXPECT_EQ(scheduler.lineFreeAtMs(), c.lineFreeMs) << c.name;
    }
}

TEST(ReplyScheduler, WithheldRepliesFollowSilenceAndIgnoreEvery)
{
    struct Case {
        const char *name;
        bool silent;
        int ignoreEvery;
        std::vector<int> answered;  // of requests 1..7
    };
    // With ignoreEvery N the Nth, 2Nth, ... requests get no chunks (3 and 6 for N = 3); silent
    // withholds every reply.
    const std::vector<Case> cases = {
        {"answers all", false, 0, {1, 2, 3, 4, 5, 6, 7}},
        {"silent", true, 0, {}},
        {"every third ignored", false, 3, {1, 2, 4, 5, 7}},
        {"every second ignored", false, 2, {1, 3, 5, 7}},
        {"every one ignored", false, 1, {}},
    };
    for (const Case &c : cases) {
        LineTiming timing = unpaced();
        timing.silent = c.silent;
        timing.ignoreEvery = c.ignoreEvery;
        ReplyScheduler scheduler(timing);
        std::vector<int> answered;
        for (int request = 1; request <= 7; ++request) {
            if (!scheduler.reply(request * 1000, "OK\r\n").empty())
                answered.push_back(request);
        }
        EXPECT_EQ(answered, c.answered) << c.name;
        // Withheld requests are still counted, and withholding alone never hangs up.
        EXPECT_EQ(scheduler.requestCount(), 7u) << c.name;
        EXPECT_FALSE(scheduler.hungUp()) << c.name;
    }
}

TEST(ReplyScheduler, HangsUpOnceTheNthReplyIsOut)
{
    struct Case {
        const char *name;
        LineTiming timing;
        Chunks second;  // what request 2, ending at 1000, produces
    };
    LineTiming plain = unpaced();
    plain.hangupAfter = 2;
    LineTiming paced;
    paced.hangupAfter = 2;
    LineTiming ignored = unpaced();
    ignored.hangupAfter = 2;
    ignored.ignoreEvery = 2;
    // The hang-up is a chunk with no bytes and the flag set, placed when the line is free again. A
    // withheld request still counts toward hangupAfter, so request 2 under ignoreEvery 2 yields
    // only the hang-up.
    const std::vector<Case> cases = {
        {"unpaced", plain, {{1020, "OK\r\n", false}, {1020, "", true}}},
        // 4 bytes at 11520 B/s take 0.35 ms: the line is free again a millisecond later.
        {"paced", paced, {{1020, "OK\r\n", false}, {1021, "", true}}},
        {"last request unanswered", ignored, {{1020, "", true}}},
    };
    for (const Case &c : cases) {
        ReplyScheduler scheduler(c.timing);
        EXPECT_EQ(scheduler.reply(0, "OK\r\n").size(), 1u) << c.name;
        EXPECT_FALSE(scheduler.hungUp()) << c.name;
        EXPECT_EQ(scheduler.reply(1000, "OK\r\n"), c.second) << c.name;
        EXPECT_TRUE(scheduler.hungUp()) << c.name;
        // Once hung up, the scheduler gives nothing for replies or chatter.
        EXPECT_TRUE(scheduler.reply(2000, "OK\r\n").empty()) << c.name;
        EXPECT_TRUE(scheduler.chatter(2000, "RecGprs=1:x\r\n").empty()) << c.name;
    }
}

TEST(ReplyScheduler, HangUpWaitsForTheLastPacedByte)
{
    LineTiming timing;
    timing.hangupAfter = 1;
    ReplyScheduler scheduler(timing);
    // The default rate of 11520 B/s carries 1152 bytes in 100 ms, so after 20 ms of latency the
    // last byte and the hang-up come at 120.
    const Chunks chunks = scheduler.reply(0, pattern(1152));
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_TRUE(chunks.back().hangUp);
    EXPECT_EQ(chunks.back().atMs, 120);
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_FALSE(chunks[i].hangUp);
}

// Everything the host is handed goes out in the order given; these checks make sure that order
// is also the order in time, so no burst can land inside another.
void expectOneTimeline(const std::vector<Chunks> &batches)
{
    // Starting at 0 also requires every time to be non-negative.
    std::int64_t last = 0;
    for (const Chunks &batch : batches) {
        for (const TimedChunk &chunk : batch) {
            EXPECT_GE(chunk.atMs, last);
            last = chunk.atMs;
        }
    }
}

TEST(ReplyScheduler, RepliesAndChatterQueueBehindEachOther)
{
    LineTiming timing;  // paced at 11520 B/s, 20 ms latency
    ReplyScheduler scheduler(timing);
    const Chunks first = scheduler.reply(0, pattern(1152));      // 20..120
    const Chunks chatter = scheduler.chatter(50, pattern(115));  // waits: 120..130
    const Chunks second = scheduler.reply(60, pattern(1152));    // waits: 130..230
    const std::int64_t secondDone = scheduler.lineFreeAtMs();
    // Chatter gets no latency: on an idle line it leaves at its own time, and 115 bytes take 10
    // ms, so the line frees at 510.
    const Chunks lateChatter = scheduler.chatter(500, pattern(115));  // line idle: at once

    EXPECT_EQ(chatter.front().atMs, 120);
    // The second reply would be due at 60 + 20 = 80, but it queues behind the chatter and starts
    // at 130.
    EXPECT_EQ(second.front().atMs, 130);
    EXPECT_EQ(secondDone, 230);
    EXPECT_EQ(lateChatter.front().atMs, 500);
    EXPECT_EQ(scheduler.lineFreeAtMs(), 510);
    expectOneTimeline({first, chatter, second, lateChatter});
}

TEST(ReplyScheduler, SplitReplyKeepsChatterOutOfItsGap)
{
    LineTiming timing = unpaced();
    timing.splitGapMs = 100;
    ReplyScheduler scheduler(timing);
    // 64 bytes unpaced split into two 32-byte halves.
    const Chunks reply = scheduler.reply(0, pattern(64));  // halves at 20 and 120
    const Chunks chatter = scheduler.chatter(60, "SendGprs=1:x\r\n");
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[1].atMs, 120);
    // Chatter due at 60 falls inside the gap, so it is held until 120, the same ms as the second
    // half but handed over after it.
    EXPECT_EQ(chatter, (Chunks{{120, "SendGprs=1:x\r\n", false}}));
    expectOneTimeline({reply, chatter});
}

TEST(ReplyScheduler, ManyBurstsGoOutTheGapApart)
{
    // 9 bytes in 4 bursts: 2, 2, 2, 3 bytes, unpaced, 150 ms between them.
    LineTiming timing = unpaced();
    timing.splitGapMs = 150;
    timing.bursts = 4;
    ReplyScheduler scheduler(timing);
    // Nine bytes over four bursts give 9 / 4 = 2 bytes each, with the remainder in the last burst;
    // burst k leaves at 20 + k * 150.
    EXPECT_EQ(
        scheduler.reply(0, "#RD07\r\nab"),
        (Chunks{{20, "#R", false}, {170, "D0", false}, {320, "7\r", false}, {470, "\nab", false}}));
    // Never more bursts than bytes.
    EXPECT_EQ(scheduler.reply(1000, "ok"), (Chunks{{1020, "o", false}, {1170, "k", false}}));
}

TEST(ReplyScheduler, RepeatedReplyIsTheSameBytesAfterTheGap)
{
    struct Case {
        int gapMs;
        int bursts;
        std::vector<std::int64_t> times;
    };
    // The second copy starts repeatGapMs after the first copy ends: with two bursts the first copy
    // ends at 70, so the second runs at 370 and 420.
    const std::vector<Case> cases = {
        {0, 1, {20, 20}},
        {300, 1, {20, 320}},
        {300, 2, {20, 70, 370, 420}},  // each copy in two bursts 50 ms apart
    };
    for (const Case &c : cases) {
        LineTiming timing = unpaced();
        timing.repeatGapMs = c.gapMs;
        if (c.bursts > 1) {
            timing.splitGapMs = 50;
            timing.bursts = c.bursts;
        }
        ReplyScheduler scheduler(timing);
        const Chunks chunks = scheduler.reply(0, "setok");
        std::vector<std::int64_t> times;
        for (const TimedChunk &chunk : chunks)
            times.push_back(chunk.atMs);
        EXPECT_EQ(joined(chunks), "setoksetok") << c.gapMs;
        EXPECT_EQ(times, c.times) << c.gapMs;
        // Chatter waits for the second copy too.
        EXPECT_EQ(scheduler.lineFreeAtMs(), c.times.back()) << c.gapMs;
    }
}

TEST(ReplyScheduler, GarbageKeepsTheLengthAndCoversEveryKindOfByte)
{
    LineTiming timing = unpaced();
    timing.garbage = true;
    ReplyScheduler first(timing), second(timing);
    // 4000 bytes is enough noise to expect more than 250 of the 256 byte values.
    const Bytes reply(4000, 'A');
    const Bytes noise = joined(first.reply(0, reply));
    ASSERT_EQ(noise.size(), reply.size());
    std::set<unsigned char> seen(noise.begin(), noise.end());
    EXPECT_GT(seen.size(), 250u);
    EXPECT_TRUE(seen.count(0x00) && seen.count(0xFF) && seen.count('\r') && seen.count('\n'));
    // Repeatable run to run, different request to request.
    EXPECT_EQ(joined(second.reply(0, reply)), noise);
    EXPECT_NE(joined(first.reply(100, reply)), noise);
}

TEST(ReplyScheduler, ChatterInsideEveryReplySitsInItsMiddle)
{
    LineTiming timing = unpaced();
    timing.chatterInReplies = true;
    ReplyScheduler scheduler(timing);
    const Bytes reply = "#RD07B1234Front door\r\n";
    const Bytes sent = joined(scheduler.reply(0, reply));
    const Bytes line = chatterBurst(1, "1234");
    // The line goes in after 23 / 2 = 11 bytes; for "setok" it goes after 5 / 2 = 2.
    EXPECT_EQ(sent, reply.substr(0, 11) + line + reply.substr(11));  // 23 bytes: 11 before
    // The next reply carries the next line of the conversation.
    EXPECT_EQ(joined(scheduler.reply(100, "setok")), "se" + chatterBurst(2, "1234") + "tok");
}

TEST(ChatterBurst, AlternatesSentAndReceivedWithMovingSequence)
{
    struct Case {
        std::uint64_t n;
        Bytes expected;
    };
    // Odd n sends NULL and even n receives ACK. The sequence is (n + 1) / 2, kept in 1..9999, so n
    // = 19999 would give 10000 and wraps to 0001. The length field counts the quoted payload: 19
    // bytes for the NULL line, 18 for the ACK line.
    const std::vector<Case> cases = {
        {1, "SendGprs=19:\"NULL\"0001L0#12AB[]\r\n"},
        {2, "RecGprs=18:\"ACK\"0001L0#12AB[]\r\n"},
        {3, "SendGprs=19:\"NULL\"0002L0#12AB[]\r\n"},
        {4, "RecGprs=18:\"ACK\"0002L0#12AB[]\r\n"},
        {19998, "RecGprs=18:\"ACK\"9999L0#12AB[]\r\n"},
        {19999, "SendGprs=19:\"NULL\"0001L0#12AB[]\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chatterBurst(c.n, "12AB"), c.expected) << c.n;
}

}  // namespace
}  // namespace cid::sim
