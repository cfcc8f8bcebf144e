#pragma once

// When each byte the simulated converter sends goes out. Pure: the caller says what time it
// is, the scheduler answers with timed chunks, so latency, pacing, split replies, silence and
// hang-ups are all checked in virtual time. The pty host only carries the chunks out.
//
// Not thread-safe: one owner calls it from one thread.

#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace cid::sim {

// How the line behaves. The defaults are a well-behaved unit on a 115200 bit/s line.
struct LineTiming {
    // From the last byte of a request to the first byte of its reply.
    int latencyMs = 20;
    // Bytes per second on the line; 115200 bit/s with 10 bits a character. 0: no pacing.
    int bytesPerSecond = 11520;
    // Negative: each reply in one go. Otherwise `bursts` pieces of about equal size, this far
    // apart (from the end of one piece to the start of the next).
    int splitGapMs = -1;
    int bursts = 2;
    // Never answer anything.
    bool silent = false;
    // 0: answer every request. N: leave requests N, 2N, 3N, ... unanswered.
    int ignoreEvery = 0;
    // 0: never. N: after the reply to request N has gone out, hang up the line.
    int hangupAfter = 0;

    // Misbehaving units.
    // Every reply replaced by as many bytes of noise (any value, 0x00 and 0xFF included).
    bool garbage = false;
    // Negative: each reply once. Otherwise each reply goes out a second time, this long after
    // the first copy has ended.
    int repeatGapMs = -1;
    // A GPRS debug line printed into the middle of every reply, just before it, just after it.
    bool chatterInReplies = false;
    bool chatterBeforeReplies = false;
    bool chatterAfterReplies = false;
    // One byte of noise in front of every reply.
    bool noiseBefore = false;
    // Before each reply, the previous reply again (a unit whose answers lag one request behind
    // and catch up); a request left unanswered still gets the stale one.
    bool staleBefore = false;
    // The version reply this many bytes short, its line end kept.
    int shortVersion = 0;
    // A loopback plug or a wrong cable: every byte the host sends comes straight back and the
    // unit hears nothing. Carried out by the host (it owns the line); the scheduler times it.
    bool loopback = false;
    // Firmware stuck on one answer: every request gets the version reply. Carried out by the
    // host, which has the unit's version reply.
    bool versionForEverything = false;
};

// Bytes to hand to the line at a moment, or (hangUp) the moment to drop the line.
struct TimedChunk {
    std::int64_t atMs = 0;
    Bytes bytes;
    bool hangUp = false;
    bool operator==(const TimedChunk &) const = default;
};

// Keeps one timeline for the whole output, so a reply and the debug chatter never interleave:
// whatever is scheduled starts only once the line is free of what was scheduled before.
class ReplyScheduler {
public:
    explicit ReplyScheduler(LineTiming timing = {});

    // A request ended at requestEndMs and the device's reply to it is `reply`. Returns the
    // chunks that carry the reply out (none when it is withheld), followed by a hang-up chunk
    // when this request is the last one the line serves.
    std::vector<TimedChunk> reply(std::int64_t requestEndMs, BytesView reply);

    // Debug output the device prints on its own at nowMs; queued behind anything in flight.
    std::vector<TimedChunk> chatter(std::int64_t nowMs, BytesView lines);

    // Bytes that come straight back (a loopback), queued like chatter.
    std::vector<TimedChunk> echo(std::int64_t nowMs, BytesView bytes) { return chatter(nowMs, bytes); }

    const LineTiming &timing() const { return m_timing; }
    // When the last byte scheduled so far has left the line.
    std::int64_t lineFreeAtMs() const { return m_lineFreeAt; }
    std::uint64_t requestCount() const { return m_requests; }
    bool hungUp() const { return m_hungUp; }

private:
    // Chops bytes into slices of about 5 ms of line time starting at startMs; returns when the
    // last byte is through.
    std::int64_t pace(std::int64_t startMs, BytesView bytes, std::vector<TimedChunk> &out) const;
    // The bytes a misbehaving unit puts on the line instead of `reply`.
    Bytes spoil(BytesView reply) const;
    // One copy of the reply from startMs, in bursts if asked; returns when it is through.
    std::int64_t send(std::int64_t startMs, BytesView bytes, std::vector<TimedChunk> &out) const;

    LineTiming m_timing;
    std::int64_t m_lineFreeAt = 0;
    std::uint64_t m_requests = 0;
    bool m_hungUp = false;
    Bytes m_previous;  // the last reply that went out, for staleBefore
};

// The n-th burst (n from 1) of the debug lines a unit prints while it keeps its monitoring
// link alive: odd bursts report a heartbeat sent, even ones the server's acknowledgement of
// it. Sequence numbers move on so every line differs from the last.
Bytes chatterBurst(std::uint64_t n, BytesView account);

}  // namespace cid::sim
