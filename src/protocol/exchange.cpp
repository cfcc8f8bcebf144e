#include "protocol/exchange.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "protocol/codecs.h"
#include "protocol/constants.h"

namespace cid {

using namespace proto;

namespace {

constexpr BytesView kLineEnd = "\r\n";
constexpr BytesView kVersionHead = "#RMAC:";
constexpr BytesView kVersionMark = "|VERSION:|";
constexpr BytesView kImeiMark = "|IMEI:|";
constexpr std::size_t kVersionMarkAt = 18;
constexpr std::size_t kImeiMarkAt = 41;
// An SMS entry's answer holds at least its head, the partition and the zone; its text is never
// near this long (the unit keeps 72 bytes), so a longer line is something else.
constexpr std::size_t kEntryLineMin = 8;
constexpr std::size_t kEntryLineMax = 160;
// An acknowledgement is a word or two.
constexpr std::size_t kAckLineMax = 64;
// A stream this long without an answer in it is not going to hold one.
constexpr std::size_t kStreamLimit = 8192;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

Bytes entryNumber(int entry)
{
    return Bytes{static_cast<char>('0' + entry / 10 % 10), static_cast<char>('0' + entry % 10)};
}

// Whether `bytes` agree with `pattern` placed at `at` wherever both have a byte.
bool agreesAt(BytesView bytes, std::size_t at, BytesView pattern)
{
    if (bytes.size() <= at)
        return true;
    const BytesView there = bytes.substr(at, pattern.size());
    return pattern.starts_with(there);
}

// The version reply up to its line end, or a start of one.
bool couldBeVersion(BytesView line)
{
    return agreesAt(line, 0, kVersionHead) && agreesAt(line, kVersionMarkAt, kVersionMark) &&
           agreesAt(line, kImeiMarkAt, kImeiMark);
}

bool isVersionLine(BytesView line)
{
    return line.size() >= kVersionAnswerMin && couldBeVersion(line);
}

// A line that names an SMS entry at its head: two digits and a colon.
bool isEntryLine(BytesView line)
{
    return line.size() >= kEntryLineMin && isDigit(line[0]) && isDigit(line[1]) && line[2] == ':';
}

// Whether a line can be the answer for `entry`. Its first three bytes are not the entry's data,
// but they are its head: the entry's number and a colon, or "#RD". Any other head is not this
// entry's answer: another entry's, the rest of an answer from before, or bytes in front of one.
bool isAnswerForEntry(BytesView line, int entry)
{
    if (line.size() < kEntryLineMin || line.size() > kEntryLineMax)
        return false;
    return line.starts_with(entryNumber(entry) + ":") || line.starts_with("#RD");
}

// Where an SMS entry's text begins in its answer: after the head, the partition and the zone.
constexpr std::size_t kEntryTextAt = 8;

std::string upper(BytesView text)
{
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool isAckWord(BytesView line)
{
    static const std::array<std::string_view, 7> words = {"OK",   "ERROR", "ER", "ERR",
                                                          "FAIL", "NG",    "SETOK"};
    const std::string word = upper(line);
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Whether a line says the unit did or did not do it: an acknowledgement's word ("OK", "ERROR"
// ...), or a short line that holds one. Anything else is not a write's acknowledgement.
bool saysAck(BytesView line)
{
    if (line.size() > kAckLineMax)
        return false;
    const std::string text = upper(line);
    return isAckWord(line) || text.find("OK") != std::string::npos || isRefusal(line);
}

// A proper start of an acknowledgement's word: more of it may still come.
bool startsAckWord(BytesView text)
{
    const std::string start = upper(text);
    for (std::string_view word : {"OK", "ERROR", "FAIL", "SETOK"}) {
        if (start.size() < word.size() && word.starts_with(start))
            return true;
    }
    return false;
}

BytesView withoutLineEnd(BytesView request)
{
    return request.ends_with(kLineEnd) ? request.substr(0, request.size() - kLineEnd.size())
                                       : request;
}

// A whole line in front of (or after) an answer that is plainly the answer to something else.
bool isStaleLine(const ExchangeRequest &request, BytesView line, StreamJudgement &j)
{
    if (line.empty())
        return true;
    if (!request.bytes.empty() && line == withoutLineEnd(request.bytes)) {
        j.echo = true;
        return true;
    }
    if (request.shape != AnswerShape::Version && isVersionLine(line)) {
        j.version = true;
        return true;
    }
    if (isEntryLine(line)) {
        if (request.shape == AnswerShape::SmsEntry &&
            line.substr(0, 2) == BytesView(entryNumber(request.entry)))
            return false;
        j.stale = true;
        return true;
    }
    if (request.shape != AnswerShape::Ack && request.shape != AnswerShape::Setok &&
        isAckWord(line)) {
        j.stale = true;
        return true;
    }
    return false;
}

// Takes whole stale lines off the front of `rest`.
void skipStaleLines(const ExchangeRequest &request, BytesView &rest, StreamJudgement &j)
{
    for (;;) {
        const std::size_t end = rest.find(kLineEnd);
        if (end == BytesView::npos || !isStaleLine(request, rest.substr(0, end), j))
            return;
        rest.remove_prefix(end + kLineEnd.size());
    }
}

// Takes copies of the request (a loopback, a wrong cable) off the front of `rest`.
void skipEchoes(const ExchangeRequest &request, BytesView &rest, StreamJudgement &j)
{
    if (request.bytes.empty())
        return;
    while (rest.starts_with(request.bytes)) {
        rest.remove_prefix(request.bytes.size());
        j.echo = true;
    }
}

// What every shape decides first: nothing left once echoes and stale lines are skipped, or the
// request's own bytes still on their way back.
bool endsInFront(const ExchangeRequest &request, BytesView body, StreamJudgement &j)
{
    if (body.empty()) {
        j.kind = StreamJudgement::Kind::Nothing;
        return true;
    }
    if (request.bytes.starts_with(body)) {
        j.echo = true;
        j.kind = StreamJudgement::Kind::Partial;
        return true;
    }
    return false;
}

enum class Tail { Clean, Growing, Junk };

// What follows a whole answer: more copies of it, whole stale lines, the start of another copy
// (still coming), or something else.
Tail judgeTail(const ExchangeRequest &request, BytesView answer, BytesView rest, StreamJudgement &j,
               const StreamContext &context)
{
    for (;;) {
        if (rest.empty())
            return Tail::Clean;
        if (rest.starts_with(answer)) {
            rest.remove_prefix(answer.size());
            j.doubled = true;
            continue;
        }
        // A late copy of an earlier answer, whole or still coming.
        bool old = false;
        for (const Bytes &earlier : context.recent) {
            if (earlier.empty() || earlier == Bytes(answer))
                continue;
            if (rest.starts_with(earlier)) {
                rest.remove_prefix(earlier.size());
                j.stale = true;
                old = true;
                break;
            }
            if (BytesView(earlier).starts_with(rest))
                return Tail::Growing;
        }
        if (old)
            continue;
        const std::size_t end = rest.find(kLineEnd);
        if (end != BytesView::npos && isStaleLine(request, rest.substr(0, end), j)) {
            rest.remove_prefix(end + kLineEnd.size());
            continue;
        }
        if (answer.starts_with(rest) || (end == BytesView::npos && rest.size() < answer.size()))
            return Tail::Growing;
        return Tail::Junk;
    }
}

StreamJudgement finishWith(StreamJudgement j, BytesView answer, Tail tail, bool settled,
                           BytesView stream)
{
    switch (tail) {
        case Tail::Clean:
            j.kind = StreamJudgement::Kind::Whole;
            j.answer = Bytes(answer);
            return j;
        case Tail::Growing:
            if (!settled) {
                j.kind = StreamJudgement::Kind::Partial;
                return j;
            }
            [[fallthrough]];
        case Tail::Junk:
            break;
    }
    j.kind = StreamJudgement::Kind::Wrong;
    j.answer = Bytes(stream);
    return j;
}

StreamJudgement judgeRecordAt(const ExchangeRequest &request, BytesView body, bool settled,
                              StreamJudgement j, BytesView stream, const StreamContext &context)
{
    using Kind = StreamJudgement::Kind;
    const std::size_t n = body.size();
    if (n < kRecordSize) {
        j.kind = Kind::Partial;
        return j;
    }
    if (n >= kRecordSize + 2 && body.substr(kRecordSize, 2) == kLineEnd) {
        const BytesView answer = body.substr(0, kRecordSize + 2);
        return finishWith(j, answer, judgeTail(request, answer, body.substr(answer.size()), j, context),
                          settled, stream);
    }
    if (n == kRecordSize || (n == kRecordSize + 1 && body.back() == '\r')) {
        // The line end may still come; only a settled line says there is none.
        if (!settled || n != kRecordSize) {
            j.kind = settled ? Kind::Wrong : Kind::Partial;
            if (settled)
                j.answer = Bytes(stream);
            return j;
        }
        j.kind = Kind::Whole;
        j.answer = Bytes(body);
        return j;
    }
    // A record without its line end, followed by more: only further copies of it are sound.
    const BytesView answer = body.substr(0, kRecordSize);
    const Tail tail = judgeTail(request, answer, body.substr(kRecordSize), j, context);
    return finishWith(j, answer, tail == Tail::Clean && !settled ? Tail::Growing : tail, settled,
                      stream);
}

StreamJudgement judgeRecord(const ExchangeRequest &request, BytesView stream, bool settled,
                            StreamJudgement j, const StreamContext &context)
{
    using Kind = StreamJudgement::Kind;
    // The record is binary and may hold anything, so it is first taken as it stands; only when
    // that cannot be a record are whole lines in front of it taken for stale answers. A record
    // as it stands that begins with such a line may as well be that line and the start of the
    // record, the rest still to come: it is not taken, and more bytes or a resend tell.
    BytesView body = stream;
    skipEchoes(request, body, j);
    if (endsInFront(request, body, j))
        return j;
    const auto beginsWithStaleLine = [&](BytesView at) {
        const std::size_t end = at.find(kLineEnd);
        StreamJudgement scratch;
        return end != BytesView::npos && isStaleLine(request, at.substr(0, end), scratch);
    };
    StreamJudgement first = judgeRecordAt(request, body, settled, j, stream, context);
    if (first.kind == Kind::Whole) {
        if (!beginsWithStaleLine(body))
            return first;
        first.kind = Kind::Partial;
        first.answer.clear();
    }
    BytesView rest = body;
    bool partial = first.kind == Kind::Partial;
    for (;;) {
        const std::size_t end = rest.find(kLineEnd);
        StreamJudgement k = j;
        if (end == BytesView::npos || !isStaleLine(request, rest.substr(0, end), k))
            break;
        rest.remove_prefix(end + kLineEnd.size());
        if (rest.empty()) {
            k.kind = Kind::Nothing;
            return k;
        }
        StreamJudgement next = judgeRecordAt(request, rest, settled, k, stream, context);
        if (next.kind == Kind::Whole && !beginsWithStaleLine(rest))
            return next;
        partial = partial || next.kind == Kind::Partial || next.kind == Kind::Whole;
    }
    if (partial) {
        first.kind = Kind::Partial;
        first.answer.clear();
    }
    return first;
}

StreamJudgement judgeLine(const ExchangeRequest &request, BytesView stream, bool settled,
                          StreamJudgement j, const StreamContext &context)
{
    using Kind = StreamJudgement::Kind;
    BytesView body = stream;
    for (;;) {
        const std::size_t before = body.size();
        skipEchoes(request, body, j);
        skipStaleLines(request, body, j);
        if (body.size() == before)
            break;
    }
    if (endsInFront(request, body, j))
        return j;
    const std::size_t end = body.find(kLineEnd);
    if (end == BytesView::npos) {
        // No line end yet.
        const auto wrong = [&] {
            j.kind = Kind::Wrong;
            j.answer = Bytes(stream);
            return j;
        };
        switch (request.shape) {
            case AnswerShape::Setok: {
                // "setok" has no line end: it is whole as it stands, and what follows it can
                // only be more copies of it.
                static const Bytes setok = "setok";
                if (body.starts_with(setok))
                    return finishWith(j, setok,
                                      judgeTail(request, setok, body.substr(setok.size()), j,
                                                context),
                                      settled, stream);
                // Anything else is the unit's answer all the same, and the reset's handler says
                // it is no confirmation.
                if (settled && !BytesView(setok).starts_with(body)) {
                    j.kind = Kind::Whole;
                    j.answer = Bytes(body);
                    return j;
                }
                break;
            }
            case AnswerShape::Ack:
                // A unit that sends its acknowledgement without a line end: taken once settled,
                // unless it is still the start of a word an acknowledgement is ("O" of "OK", "E"
                // of "ERROR"), whose rest may come late.
                if (settled && body.size() > kAckLineMax)
                    return wrong();
                // A line end on its own is the end of something before, not an answer.
                if (body.find_first_not_of("\r\n") == BytesView::npos)
                    break;
                if (settled && !startsAckWord(body)) {
                    if (!saysAck(body))
                        return wrong();
                    j.kind = Kind::Whole;
                    j.answer = Bytes(body);
                    return j;
                }
                break;
            case AnswerShape::Version:
                if (!couldBeVersion(body))
                    return settled ? wrong() : (j.kind = Kind::Partial, j);
                if (settled && isVersionLine(body) && body.back() != '\r') {
                    j.kind = Kind::Whole;
                    j.answer = Bytes(body);
                    return j;
                }
                break;
            default:
                break;
        }
        j.kind = Kind::Partial;
        return j;
    }
    const BytesView line = body.substr(0, end);
    bool sound = true;
    switch (request.shape) {
        case AnswerShape::Version:
            sound = isVersionLine(line);
            break;
        case AnswerShape::SmsEntry:
            sound = isAnswerForEntry(line, request.entry);
            break;
        case AnswerShape::Ack:
            sound = saysAck(line);
            break;
        case AnswerShape::Setok:
            sound = line.size() <= kAckLineMax;
            break;
        default:
            break;
    }
    if (!sound) {
        j.kind = Kind::Wrong;
        j.answer = Bytes(stream);
        return j;
    }
    const BytesView answer = body.substr(0, end + kLineEnd.size());
    return finishWith(j, answer, judgeTail(request, answer, body.substr(answer.size()), j, context),
                      settled, stream);
}

}  // namespace

namespace {

StreamJudgement judgeShape(const ExchangeRequest &request, BytesView stream, bool settled,
                           StreamJudgement j, const StreamContext &context)
{
    switch (request.shape) {
        case AnswerShape::None:
            // Nothing was asked, so nothing is its answer.
            return j;
        case AnswerShape::Record:
            return judgeRecord(request, stream, settled, j, context);
        case AnswerShape::Version:
        case AnswerShape::SmsEntry:
        case AnswerShape::Ack:
        case AnswerShape::Setok:
            return judgeLine(request, stream, settled, j, context);
    }
    return j;
}

// Whether `bytes` on their own are exactly one answer to the request.
bool isExactlyAnAnswer(const ExchangeRequest &request, BytesView bytes)
{
    const StreamJudgement alone = judgeShape(request, bytes, true, StreamJudgement{}, {});
    return alone.kind == StreamJudgement::Kind::Whole && alone.answer == bytes;
}

// The rest of an answer begun before (one taken before its line end came, or one let go of when
// its request went again) is no part of the answer now awaited: it is taken off the front of
// `rest`. While it may still be coming, `j` says Partial.
void skipRestOfBegun(const ExchangeRequest &request, const Bytes &begun, BytesView &rest,
                     bool settled, StreamJudgement &j)
{
    if (request.shape == AnswerShape::Record) {
        // Any 376 bytes are a record, so only a rest with its line end just where the record's
        // would be is taken for the rest of the one let go of.
        if (begun.size() < kRecordSize) {
            const std::size_t missing = kRecordSize - begun.size();
            if (rest.size() >= missing + kLineEnd.size() &&
                rest.substr(missing, kLineEnd.size()) == kLineEnd)
                rest.remove_prefix(missing + kLineEnd.size());
        }
        return;
    }
    if (begun.back() == '\r' && rest.starts_with("\n")) {
        rest.remove_prefix(1);
        return;
    }
    if (const std::size_t end = rest.find(kLineEnd); end != BytesView::npos) {
        const Bytes line = begun + Bytes(rest.substr(0, end));
        // An acknowledgement's shape fits any short line, so only the answers with a shape of
        // their own are matched whole.
        const bool shaped =
            request.shape == AnswerShape::SmsEntry || request.shape == AnswerShape::Version;
        if (end == 0 || isAckWord(line) || isSetok(line) ||
            (shaped && isExactlyAnAnswer(request, line + Bytes(kLineEnd))))
            rest.remove_prefix(end + kLineEnd.size());
        return;
    }
    if (const std::size_t need = 5 - std::min<std::size_t>(5, begun.size());
        need > 0 && rest.size() >= need && isSetok(begun + Bytes(rest.substr(0, need)))) {
        rest.remove_prefix(need);
        return;
    }
    // No line end yet: the rest of a word, perhaps with its CR, is the rest of that answer.
    const Bytes joined = begun + Bytes(rest);
    BytesView word = joined;
    while (word.ends_with('\r'))
        word.remove_suffix(1);
    if (rest.size() <= 8 && (isAckWord(word) || isSetok(word))) {
        rest.remove_prefix(rest.size());
        return;
    }
    if (!settled && (startsAckWord(joined) || (request.shape == AnswerShape::Setok &&
                                               BytesView("setok").starts_with(joined))))
        j.kind = StreamJudgement::Kind::Partial;  // the rest may still be coming
}

}  // namespace

StreamJudgement judgeStream(const ExchangeRequest &request, BytesView stream, bool settled,
                            const StreamContext &context)
{
    StreamJudgement j;
    if (stream.empty())
        return j;
    if (stream.size() > kStreamLimit) {
        j.kind = StreamJudgement::Kind::Wrong;
        j.answer = Bytes(stream.substr(0, 256));
        return j;
    }
    BytesView rest = stream;
    if (!context.unfinished.empty())
        skipRestOfBegun(request, context.unfinished, rest, settled, j);
    if (j.kind == StreamJudgement::Kind::Partial)
        return j;
    // A record let go of before its end, whose rest has no line end to show where it stops: 376
    // bytes that follow may be that rest and the start of the next copy as well as a record of
    // their own. They are not taken; more bytes or a resend tell.
    const bool restUnclear = request.shape == AnswerShape::Record &&
                             !context.unfinished.empty() &&
                             context.unfinished.size() < kRecordSize && rest.size() == stream.size();
    for (bool skipped = true; skipped && !rest.empty();) {
        skipped = false;
        for (const Bytes &old : context.recent) {
            if (old.empty() || isExactlyAnAnswer(request, old))
                continue;
            if (rest.starts_with(old)) {
                rest.remove_prefix(old.size());
                j.stale = true;
                skipped = true;
            } else if (!settled && rest.size() < old.size() && BytesView(old).starts_with(rest)) {
                // A late copy still on its way.
                j.stale = true;
                j.kind = StreamJudgement::Kind::Partial;
                return j;
            }
        }
    }
    if (rest.empty())
        return j;
    StreamJudgement judged = judgeShape(request, rest, settled, j, context);
    if (restUnclear && judged.kind == StreamJudgement::Kind::Whole &&
        !judged.answer.ends_with(kLineEnd)) {
        judged.kind = StreamJudgement::Kind::Partial;
        judged.answer.clear();
    }
    return judged;
}

bool debugLineInsideText(BytesView raw, std::size_t from, int entry)
{
    const Bytes head = entryNumber(entry) + ":";
    // The bytes as the answer sees them, up to each debug line in turn.
    Bytes before;
    std::size_t at = 0;
    for (const DebugLineSpan &span : debugLineSpans(raw)) {
        if (!span.finished)
            break;
        const std::size_t begin = std::max(at, from);
        if (begin < span.begin)
            before.append(raw.substr(begin, span.begin - begin));
        at = span.end;
        if (span.begin < from)
            continue;
        const std::size_t lineEnd = before.rfind('\n');
        const BytesView line =
            BytesView(before).substr(lineEnd == Bytes::npos ? 0 : lineEnd + 1);
        if (line.size() >= kEntryTextAt && (line.starts_with(head) || line.starts_with("#RD")))
            return true;
    }
    return false;
}

bool isRefusal(BytesView acknowledgement)
{
    const std::string text = upper(withoutLineEnd(acknowledgement));
    if (text.empty())
        return false;
    for (std::string_view word : {"ERR", "FAIL", "REFUS", "DENIED", "INVALID"}) {
        if (text.find(word) != std::string::npos)
            return true;
    }
    return text == "ER" || text == "NG" || text == "NO";
}

// ---- the exchange ----

Exchange::Exchange() = default;

void Exchange::heard(Unanswered what)
{
    m_heard = std::max(m_heard, what);
}

Verdict Exchange::verdict(Verdict::Kind kind, Bytes bytes) const
{
    Verdict v;
    v.kind = kind;
    v.bytes = std::move(bytes);
    v.heard = m_heard;
    v.debugInsideText = m_debugInsideText;
    return v;
}

void Exchange::restart(std::int64_t now)
{
    m_said = StreamContext{};
    m_letGo = false;
    m_state = State::Idle;
    m_raw.clear();
    m_context = 0;
    m_tickRaw.clear();
    m_tickContext = 0;
    m_sends = 0;
    m_overdue = false;
    m_resendAfterSettle = false;
    m_collectUntil.reset();
    m_wake.reset();
    m_waitingOnSend = false;
    m_quietRequired = true;
    m_quietMs = kCollectMs;
    m_lastActivity = now;
}

void Exchange::close(bool answered, std::int64_t now)
{
    if (m_state == State::Idle)
        return;
    // Sends whose answers were not taken may still be answered: the next request waits for a
    // quiet line. A request held back and never sent has nothing to be answered.
    if (m_sends - (answered ? 1 : 0) > 0) {
        m_quietRequired = true;
        m_quietMs = kQuietMs;
        m_lastActivity = now;
    }
    m_state = State::Idle;
    m_idleFrom = m_tickRaw.size();
    m_raw.clear();
    m_context = 0;
    m_sends = 0;
    m_overdue = false;
    m_resendAfterSettle = false;
    m_waitingOnSend = false;
    m_wake = m_collectUntil;
}

void Exchange::remember(const Bytes &answer)
{
    m_said.recent.push_back(answer);
    if (m_said.recent.size() > 4)
        m_said.recent.erase(m_said.recent.begin());
    // "setok" is whole without a line end; any other answer without one may still get it.
    const bool whole = answer.ends_with(kLineEnd) || isSetok(answer);
    m_said.unfinished = whole ? Bytes() : answer;
    m_letGo = false;
}

void Exchange::abandon(std::int64_t now)
{
    close(false, now);
}

Verdict Exchange::send(const ExchangeRequest &request, std::int64_t now, bool again)
{
    // The reply timer's countdown of a send still waiting at 500 ms is not restarted by another
    // request: a command that replaces one keeps its wait.
    std::optional<std::int64_t> keptDeadline;
    if (!again && m_waitingOnSend && m_wake)
        keptDeadline = m_wake;
    if (!again || m_state == State::Idle) {
        close(false, now);
        m_heard = Unanswered::Silence;
        m_debugInsideText = false;
        m_raw.clear();
        m_context = 0;
        m_sends = 0;
    } else if (m_resendAfterSettle) {
        // What came for the earlier send was not an answer; the resend's answer starts afresh.
        m_raw.clear();
        m_context = 0;
        m_sends = 0;
    }
    m_request = request;
    m_overdue = false;
    m_resendAfterSettle = false;
    if (m_quietRequired && now - m_lastActivity < m_quietMs) {
        if (m_state != State::Held) {
            m_state = State::Held;
            m_heldSince = now;
        }
        m_waitingOnSend = false;
        m_wake = m_lastActivity + m_quietMs;
        return verdict(Verdict::Kind::Wait);
    }
    // A resend after silence goes on with what came so far: a late answer to the first send is
    // as good as the resend's.
    const bool fresh = m_state != State::Awaiting || m_sends == 0;
    return release(now, keptDeadline.value_or(now + kReplyWaitMs), fresh);
}

Verdict Exchange::release(std::int64_t now, std::int64_t deadline, bool fresh)
{
    m_quietRequired = false;
    m_state = State::Awaiting;
    if (fresh) {
        // An unfinished debug line is recognised (and taken out) once the rest of it comes.
        m_raw = Bytes(unfinishedDebugLine(m_tickRaw));
        m_context = m_raw.size();
        m_lastSize = 0;
        m_lastHeld = 0;
    }
    m_sentAt = now;
    ++m_sends;
    m_deadline = deadline;
    m_collectUntil.reset();
    m_waitingOnSend = true;
    m_wake = m_deadline;
    return verdict(Verdict::Kind::Send, m_request.bytes);
}

Verdict Exchange::received(BytesView bytes, std::int64_t now)
{
    if (bytes.empty())
        return verdict(Verdict::Kind::Wait);
    m_tickRaw.append(bytes);
    if (m_state == State::Awaiting)
        m_raw.append(bytes);
    // Bytes are looked at one collect window after the first of them. A send's 500 ms wait gives
    // way to it; in fast mode the earlier of the two stands.
    if (!m_collectUntil) {
        m_collectUntil = now + kCollectMs;
        if (m_fast && m_wake && m_state != State::Idle)
            m_wake = std::min(*m_wake, *m_collectUntil);
        else
            m_wake = m_collectUntil;
        m_waitingOnSend = false;
    }
    if (m_fast && m_state == State::Awaiting) {
        Verdict v = look(now, false);
        if (v.kind == Verdict::Kind::Answer || v.kind == Verdict::Kind::Wrong)
            return v;
    }
    return verdict(Verdict::Kind::Wait);
}

Verdict Exchange::tick(std::int64_t now)
{
    m_collectUntil.reset();
    m_wake.reset();
    m_waitingOnSend = false;
    // What came since the last tick, debug lines taken out (one that began before is context).
    const Bytes beyond = withoutDebugLines(m_tickRaw, m_tickContext);
    // Only what came once nothing was awaited any more can be an answer nobody asked for (in
    // fast mode an answer is taken before the tick).
    const Bytes unasked = withoutDebugLines(m_tickRaw, std::max(m_tickContext, m_idleFrom));
    // New bytes held back as the possible start of a debug line ("R" may begin "RecGprs=" or be
    // part of an answer).
    const bool pending =
        m_tickRaw.size() > m_tickContext && !unfinishedDebugLine(m_tickRaw).empty();
    m_tickRaw = Bytes(unfinishedDebugLine(m_tickRaw));
    m_tickContext = m_tickRaw.size();
    m_idleFrom = 0;
    // Debug lines keep no line from counting as quiet; anything else does.
    if (!beyond.empty() || pending)
        m_lastActivity = now;
    // The line end of an answer taken before it came whole answers nothing; anything else that
    // came with nothing awaited is an answer nobody asked for.
    if (m_state == State::Idle && unasked.find_first_not_of("\r\n") != Bytes::npos) {
        m_strayBytes += unasked.size();
        m_lastStrayAt = now;
    }
    switch (m_state) {
        case State::Idle:
            return verdict(Verdict::Kind::Wait);
        case State::Held:
            if (now - m_lastActivity >= m_quietMs)
                return release(now, now + kReplyWaitMs, true);
            if (now - m_heldSince >= kQuietLimitMs) {
                heard(Unanswered::Busy);
                m_state = State::Idle;
                return verdict(Verdict::Kind::GiveUp);
            }
            m_wake = m_lastActivity + m_quietMs;
            return verdict(Verdict::Kind::Wait);
        case State::Awaiting:
            return look(now, true);
    }
    return verdict(Verdict::Kind::Wait);
}

Verdict Exchange::look(std::int64_t now, bool atTick)
{
    using Kind = StreamJudgement::Kind;
    Bytes stream = withoutDebugLines(m_raw, m_context);
    if (atTick && stream.empty() && m_raw.size() > m_context)
        heard(Unanswered::DebugLinesOnly);
    if (m_request.shape == AnswerShape::SmsEntry && stream.size() != m_raw.size() - m_context &&
        debugLineInsideText(m_raw, m_context, m_request.entry))
        m_debugInsideText = true;
    // Bytes that could start a debug line's tag ("R", "Sen") are held back until it is clear.
    const BytesView held = unfinishedDebugLine(m_raw);
    const std::size_t seen = stream.size();
    const bool grew = seen != m_lastSize || held.size() != m_lastHeld;
    const bool settled = atTick && !grew;
    // The start of a tag that went no further for a whole collect window is no debug line.
    constexpr std::size_t kLongestTag = 9;  // "SendGprs="
    const bool heldIn = settled && !held.empty() && held.size() < kLongestTag &&
                        held.size() <= m_raw.size() - m_context;
    if (heldIn)
        stream += held;
    const StreamJudgement j = judgeStream(m_request, stream, settled, m_said);
    if (j.echo)
        heard(Unanswered::Echo);
    if (j.version)
        heard(Unanswered::VersionReply);
    if (!atTick) {
        // Fast mode, between ticks: only a whole answer (or a settled wrong one) is acted on.
        if (j.kind == Kind::Whole) {
            if (m_sends > 1)
                heard(Unanswered::Late);
            remember(j.answer);
            close(true, now);
            return verdict(Verdict::Kind::Answer, j.answer);
        }
        return verdict(Verdict::Kind::Wait);
    }
    m_lastSize = seen;
    m_lastHeld = held.size();
    switch (j.kind) {
        case Kind::Whole:
            if (m_sends > 1)
                heard(Unanswered::Late);
            remember(j.answer);
            close(true, now);
            return verdict(Verdict::Kind::Answer, j.answer);
        case Kind::Wrong:
            if (j.doubled || j.stale)
                heard(Unanswered::Doubled);
            close(false, now);
            return verdict(Verdict::Kind::Wrong, j.answer);
        case Kind::Partial:
            heard(Unanswered::Incomplete);
            // The start of an answer that keeps coming stretches its wait; debug lines do not.
            if (grew)
                m_deadline =
                    std::max(m_deadline, std::min(now + kReplyWaitMs, m_sentAt + kAnswerLimitMs));
            break;
        case Kind::Nothing:
            break;
    }
    const bool begun = j.kind == Kind::Partial;
    if (now >= m_deadline || m_overdue) {
        if (!begun && !m_overdue)
            return verdict(Verdict::Kind::Resend);
        // An answer has begun: the rest may still come, and a resend now could meet it half
        // way. The request goes again only once the line has been quiet; what came so far is
        // then let go of.
        m_overdue = true;
        if (now - m_lastActivity >= kQuietMs || now - m_sentAt >= kQuietLimitMs) {
            if (now - m_lastActivity < kQuietMs)
                heard(Unanswered::Busy);
            // What came is let go of; should its rest still come, it is known for what it is.
            m_resendAfterSettle = true;
            // Bytes held back as the possible start of a debug line ("R" of "RecGprs=") are the
            // answer's too, as far as its rest is concerned.
            // Echoes and stale lines in front are no part of it.
            const Bytes letGo = heldIn ? stream : stream + Bytes(held);
            BytesView front = letGo;
            StreamJudgement skipped;
            for (std::size_t before = 0; before != front.size();) {
                before = front.size();
                skipEchoes(m_request, front, skipped);
                skipStaleLines(m_request, front, skipped);
            }
            // Pieces let go of one after another are one answer still coming.
            Bytes pieces = m_letGo ? m_said.unfinished + Bytes(front) : Bytes(front);
            if (pieces.size() > kStreamLimit)
                pieces.erase(0, pieces.size() - kStreamLimit);
            m_said.unfinished = std::move(pieces);
            m_letGo = true;
            return verdict(Verdict::Kind::Resend);
        }
        m_wake = std::min(m_lastActivity + kQuietMs, m_sentAt + kQuietLimitMs);
        return verdict(Verdict::Kind::Wait);
    }
    // Something that only a settled line can decide is looked at again one collect window on;
    // otherwise the next bytes bring the next look, or the wait ends.
    if (begun && judgeStream(m_request, stream, true, m_said).kind != Kind::Partial)
        m_wake = std::min<std::int64_t>(now + kCollectMs, m_deadline);
    else
        m_wake = m_deadline;
    return verdict(Verdict::Kind::Wait);
}

}  // namespace cid
