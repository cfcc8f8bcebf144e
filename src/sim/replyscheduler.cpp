/*
 * Turns each reply and each burst of debug chatter into timed chunks paced at the configured line
 * rate, and can alter replies on the way (garbage bytes, a shortened version reply, inserted noise
 * or chatter, split, repeated, stale or dropped replies). reply and chatter share m_lineFreeAt, so
 * new output always starts after the text already queued. After the configured number of requests,
 * reply adds a hang-up chunk; from then on both return nothing. The request count also seeds the
 * per-request garbage and noise.
 */
#include "sim/replyscheduler.h"

#include <algorithm>
#include <cstdio>

#include "sim/devicemodel.h"

namespace cid::sim {

ReplyScheduler::ReplyScheduler(LineTiming timing) : m_timing(timing) {}

// Each slice is written whole when its first byte is due. Five milliseconds keeps the byte
// flow close to a real UART's without waking the host for every byte, and times are worked
// out from the byte offset, not added up, so rounding never drifts.
std::int64_t ReplyScheduler::pace(std::int64_t startMs, BytesView bytes,
                                  std::vector<TimedChunk> &out) const
{
    const std::int64_t rate = m_timing.bytesPerSecond;
    if (rate <= 0) {
        out.push_back({startMs, Bytes(bytes), false});
        return startMs;
    }
    // rate/200 is five milliseconds of bytes: at 9600 bytes per second each slice holds 48 bytes
    // and the second is due 5 ms after start; below 200 bytes per second each slice is one byte.
    const std::size_t slice = static_cast<std::size_t>(std::max<std::int64_t>(1, rate / 200));
    for (std::size_t offset = 0; offset < bytes.size(); offset += slice) {
        const auto at = startMs + static_cast<std::int64_t>(offset) * 1000 / rate;
        out.push_back({at, Bytes(bytes.substr(offset, slice)), false});
    }
    // The end is rounded up, so 10 bytes at 960 bytes per second end 11 ms after start, not 10.
    return startMs + (static_cast<std::int64_t>(bytes.size()) * 1000 + rate - 1) / rate;
}

Bytes ReplyScheduler::spoil(BytesView reply) const
{
    Bytes bytes(reply);
    if (m_timing.garbage) {
        // A fixed generator per request, so a failing run can be repeated byte for byte.
        std::uint64_t state = 0x9E3779B97F4A7C15ull * (m_requests + 1);
        // Every byte is replaced, so the reply keeps its length while its content becomes
        // generator output.
        for (char &c : bytes) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = static_cast<char>(state >> 24);
        }
    }
    if (m_timing.shortVersion > 0 && bytes.starts_with("#RMAC:") && bytes.ends_with("\r\n")) {
        // The cut never reaches the CR LF: at most everything between it and the start is removed.
        const std::size_t cut =
            std::min(bytes.size() - 2, static_cast<std::size_t>(m_timing.shortVersion));
        bytes.erase(bytes.size() - 2 - cut, cut);
    }
    if (m_timing.noiseBefore)
        bytes.insert(0, 1, static_cast<char>(0x21 + m_requests % 90));
    if (m_timing.chatterInReplies) {
        const std::size_t middle = bytes.size() / 2;
        bytes.insert(middle, chatterBurst(m_requests, "1234"));
    }
    if (m_timing.chatterBeforeReplies)
        bytes.insert(0, chatterBurst(m_requests, "1234"));
    if (m_timing.chatterAfterReplies)
        bytes += chatterBurst(m_requests + 1, "1234");
    return bytes;
}

std::int64_t ReplyScheduler::send(std::int64_t startMs, BytesView bytes,
                                  std::vector<TimedChunk> &out) const
{
    // A negative gap means no splitting. Otherwise 10 bytes in 3 bursts end at 3, 6 and 10, giving
    // pieces of 3, 3 and 4, each after the first starting splitGapMs after the previous one ends.
    const std::size_t pieces =
        m_timing.splitGapMs < 0
            ? 1
            : std::min(bytes.size(), static_cast<std::size_t>(std::max(1, m_timing.bursts)));
    if (pieces <= 1)
        return pace(startMs, bytes, out);
    std::int64_t end = startMs;
    std::size_t from = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t to = bytes.size() * (piece + 1) / pieces;
        end = pace(piece == 0 ? startMs : end + m_timing.splitGapMs, bytes.substr(from, to - from),
                   out);
        from = to;
    }
    return end;
}

std::vector<TimedChunk> ReplyScheduler::reply(std::int64_t requestEndMs, BytesView reply)
{
    std::vector<TimedChunk> out;
    if (m_hungUp)
        return out;
    ++m_requests;

    const bool ignored = m_timing.ignoreEvery > 0 &&
                         m_requests % static_cast<std::uint64_t>(m_timing.ignoreEvery) == 0;
    const bool answer = !m_timing.silent && !ignored && !reply.empty();
    // Never earlier than the end of output already queued, so a reply cannot interleave with
    // chatter or an earlier reply.
    const std::int64_t start = std::max(requestEndMs + m_timing.latencyMs, m_lineFreeAt);
    std::int64_t end = start;
    // Sends the previous answered reply before this one, so a client sees a stale answer first.
    if (m_timing.staleBefore && !m_timing.silent && !m_previous.empty()) {
        end = send(start, m_previous, out);
        m_lineFreeAt = end;
    }
    if (answer) {
        const Bytes bytes = spoil(reply);
        end = send(end, bytes, out);
        if (m_timing.repeatGapMs >= 0)
            end = send(end + m_timing.repeatGapMs, bytes, out);
        m_lineFreeAt = end;
        m_previous = bytes;
    }
    // Every request counts here, even one ignored or left unanswered, so the hang-up follows the
    // Nth request whatever was sent.
    if (m_timing.hangupAfter > 0 &&
        m_requests == static_cast<std::uint64_t>(m_timing.hangupAfter)) {
        m_hungUp = true;
        out.push_back({end, Bytes(), true});
    }
    return out;
}

std::vector<TimedChunk> ReplyScheduler::chatter(std::int64_t nowMs, BytesView lines)
{
    std::vector<TimedChunk> out;
    if (m_hungUp || lines.empty())
        return out;
    m_lineFreeAt = pace(std::max(nowMs, m_lineFreeAt), lines, out);
    return out;
}

Bytes chatterBurst(std::uint64_t n, BytesView account)
{
    // Contact ID over IP keeps its link up with a null message per sequence number, and the
    // server answers each one with an acknowledgement carrying the same number.
    const unsigned sequence = static_cast<unsigned>(((n + 1) / 2 - 1) % 9999 + 1);
    char number[5];
    std::snprintf(number, sizeof number, "%04u", sequence);
    const bool sent = n % 2 == 1;
    Bytes payload = sent ? "\"NULL\"" : "\"ACK\"";
    payload += number;
    payload += "L0#";
    payload += account;
    payload += "[]";
    return gprsDebugLine(sent ? GprsDirection::Sent : GprsDirection::Received, payload);
}

}  // namespace cid::sim
