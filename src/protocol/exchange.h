#pragma once

// The exchange: whether the bytes on the line are the answer to the request under way.
//
// Pure: the engine hands it each request as it goes out, every byte as it arrives and every tick
// of the reply timer, each with the time; it answers with a verdict and says when it wants to
// look again (wakeAt). It does no I/O, knows no forms and no timer: the engine sends what it is
// told to send, hands whole answers to its handlers, and sets the reply timer to wakeAt.
//
// Its promise: whatever a unit in service does around the true answer (splits it anywhere, with
// any gaps; repeats it; prints debug lines before, inside or after it; sends late copies of
// earlier answers or a stale answer of another command first; echoes the request), the verdict
// is the true answer or an error naming what came: never other bytes. So an answer is never
// cut out of a longer stream, and never assembled from bytes around a resend:
//  - the settings record is exactly 376 bytes, or 376 and CR LF;
//  - the version reply is one line of at least 63 bytes with "#RMAC:", "|VERSION:|" and
//    "|IMEI:|" in their places;
//  - an SMS entry's answer is one line that starts with the entry's number and a colon and holds
//    at least the partition and the zone;
//  - an acknowledgement is one line (the factory reset's "setok" has no line end).
// Whole lines that are plainly the answer to something else (an acknowledgement, another entry,
// the version reply, the request's own echo, an empty line) are skipped in front of an answer,
// and the same whole answer twice is that answer. Anything else that has settled (a collect
// window with nothing new) is a wrong answer, reported with its bytes.
//
// Timing. A well-behaved unit sees the timing the window has always had: a request waits 500 ms
// for its first byte, and bytes are looked at 100 ms after the first of them arrived. An answer
// that has begun but is not whole may take up to 3 s after its send; past its wait the request
// is sent again only once the line has been quiet for 600 ms (the rest may still come and then
// is taken), and the resend starts a fresh answer, so no answer holds bytes of two sends. After
// sends that got no answer of their own, the next request also waits for a quiet line. The first
// request of a run waits for one quiet collect window, so a late answer from an earlier run is
// never taken. In fast mode a whole answer is taken the moment it is whole.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "protocol/outcome.h"

namespace cid {

// What the answer to a request must look like.
enum class AnswerShape {
    None,      // a code that sends nothing: only silence can end it
    Record,    // the settings record
    Version,   // the version reply
    SmsEntry,  // one SMS entry, read
    Ack,       // a write's acknowledgement, one line
    Setok,     // the factory reset's acknowledgement
};

struct ExchangeRequest {
    AnswerShape shape = AnswerShape::None;
    Bytes bytes;     // as it goes on the line
    int entry = -1;  // SmsEntry: the entry the answer must name
};

struct Verdict {
    enum class Kind {
        Wait,    // nothing to do; look again at wakeAt()
        Send,    // put `bytes` on the line now: a request held for a quiet line goes out
        Answer,  // `bytes` is the whole answer
        Wrong,   // a settled answer that cannot be the one asked for; `bytes` is what came
        Resend,  // the send went unanswered: send again if the budget allows, else give up
        GiveUp,  // the line never fell quiet long enough to send
    };
    Kind kind = Kind::Wait;
    Bytes bytes;
    // The most telling thing the line carried that was not the answer, over every send of the
    // request so far.
    Unanswered heard = Unanswered::Silence;
    // An SMS entry's answer, over every send of the request so far, had a finished debug line
    // inside its text. A text that holds a debug line's shape ("SendGprs=2:ok") cannot be told
    // from the unit's own output, so what was taken may have lost that part of it.
    bool debugInsideText = false;
};

// The shape checks on their own, for the fuzz target and the tests: whether `stream` (debug
// lines already taken out) is, for `request`, nothing yet, the start of an answer, the whole
// answer (then `answer` holds it), or something that cannot become the answer.
struct StreamJudgement {
    enum class Kind { Nothing, Partial, Whole, Wrong } kind = Kind::Nothing;
    Bytes answer;
    bool echo = false;     // the request's own bytes came back
    bool version = false;  // the unit's version reply came, and was not asked for
    bool stale = false;    // whole answers to something else came first
    bool doubled = false;  // the answer came more than once
};
// What the line said lately, which may still echo into a stream.
struct StreamContext {
    // Answers taken lately, newest last: a late copy of one that cannot be this request's answer
    // is skipped (a unit that repeats its answers some time after).
    std::vector<Bytes> recent;
    // The last answer, when it was taken before its line end came: the rest of its line ("K",
    // the line end) is skipped at the start of the next stream.
    Bytes unfinished;
};
// `settled`: nothing new came for a collect window, so what is there is all there is for now.
StreamJudgement judgeStream(const ExchangeRequest &request, BytesView stream, bool settled,
                            const StreamContext &context = {});

// Whether a finished debug line lies inside the text of an answer for SMS entry `entry` in
// `raw` (bytes before `from` are context only): after the answer's head, partition and zone and
// before its line end.
bool debugLineInsideText(BytesView raw, std::size_t from, int entry);

// An acknowledgement that says the unit did not do it ("ERROR", "ER", "FAIL", "NG" ...).
bool isRefusal(BytesView acknowledgement);

class Exchange {
public:
    // The protocol's timing (protocol/constants.h).
    Exchange();

    // Fast mode takes a whole answer the moment it is whole rather than at the end of its
    // collect window. Off by default: units in the field were made against the window.
    void setFast(bool fast) { m_fast = fast; }
    bool fast() const { return m_fast; }

    // A request to put on the line: a new one (`again` false), or the request under way sent
    // again after a Resend verdict. Send, or Wait while it is held for a quiet line.
    Verdict send(const ExchangeRequest &request, std::int64_t now, bool again = false);
    // Bytes from the line, as they arrive. Answer or Wrong in fast mode, else Wait.
    Verdict received(BytesView bytes, std::int64_t now);
    // The reply timer fired.
    Verdict tick(std::int64_t now);
    // The request under way is no longer awaited (the command ended, was stopped or replaced):
    // an answer that still comes is dropped, and the next request waits for a quiet line.
    void abandon(std::int64_t now);
    // The line is new (opened, or gone): nothing is in flight, and the first request waits for
    // one quiet collect window.
    void restart(std::int64_t now);

    // When the exchange wants the next tick; nothing: no tick needed.
    std::optional<std::int64_t> wakeAt() const { return m_wake; }
    // A request is out (or held back) and its answer awaited.
    bool awaiting() const { return m_state != State::Idle; }
    // The request under way, or the last one.
    const ExchangeRequest &request() const { return m_request; }
    // The sends of the request under way so far, resends included.
    int sends() const { return m_sends; }
    // Bytes other than debug lines and line ends that came while no request was out, and when
    // the last of them came.
    std::uint64_t strayBytes() const { return m_strayBytes; }
    std::int64_t lastStrayAt() const { return m_lastStrayAt; }

private:
    enum class State { Idle, Held, Awaiting };
    struct Judgement;

    Verdict look(std::int64_t now, bool atTick);
    // The request goes on the line; `fresh`: its answer starts with what comes from now on.
    Verdict release(std::int64_t now, std::int64_t deadline, bool fresh);
    void close(bool answered, std::int64_t now);
    void remember(const Bytes &answer);
    void heard(Unanswered what);
    Verdict verdict(Verdict::Kind kind, Bytes bytes = {}) const;
    void setWake(std::optional<std::int64_t> at) { m_wake = at; }

    bool m_fast = false;
    State m_state = State::Idle;
    ExchangeRequest m_request;

    // Everything received, as the line carried it, since the current send went out; the first
    // m_context bytes are an unfinished debug line from before it.
    Bytes m_raw;
    std::size_t m_context = 0;

    int m_sends = 0;
    std::int64_t m_sentAt = 0;
    std::int64_t m_deadline = 0;       // the answer's wait ends here
    std::int64_t m_heldSince = 0;
    bool m_overdue = false;            // past its wait with an unfinished answer
    bool m_resendAfterSettle = false;  // a fresh answer is needed for the next send
    std::size_t m_lastSize = 0;        // the answer's size at the previous look
    std::size_t m_lastHeld = 0;        // and what was held back as a possible debug line
    Unanswered m_heard = Unanswered::Silence;
    bool m_debugInsideText = false;
    StreamContext m_said;
    // m_said.unfinished is what was let go of at resends (not an answer taken early).
    bool m_letGo = false;

    // The collect window: bytes are looked at 100 ms after the first that arrived since the
    // last tick.
    std::optional<std::int64_t> m_collectUntil;
    std::optional<std::int64_t> m_wake;
    // Whether the timer's countdown is the 500 ms wait of a send: a request that replaces it
    // keeps that countdown, as the window's timer does.
    bool m_waitingOnSend = false;

    // Answers to earlier sends may still come: the line counts as quiet kQuietMs after
    // m_lastActivity (kCollectMs at the start of a run).
    bool m_quietRequired = false;
    std::int64_t m_quietMs = 0;
    std::int64_t m_lastActivity = 0;
    // Everything received since the last tick, after an unfinished debug line from before it
    // (m_tickContext bytes).
    Bytes m_tickRaw;
    std::size_t m_tickContext = 0;
    // Where in m_tickRaw nothing was awaited any more.
    std::size_t m_idleFrom = 0;

    std::uint64_t m_strayBytes = 0;
    std::int64_t m_lastStrayAt = 0;
};

}  // namespace cid
