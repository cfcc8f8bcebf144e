#include "protocol/traffictrace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "base/logfile.h"
#include "protocol/codecs.h"
#include "protocol/constants.h"

namespace cid {

namespace trace {

constexpr auto kRecord = static_cast<std::int64_t>(proto::kRecordSize);

namespace {

constexpr std::size_t kRowBytes = 16;
constexpr std::string_view kWriteTag = "#WSYS";
constexpr std::string_view kReadTag = "#RSYS";
// Received bytes held beyond this are let go of, down to what a later byte's masking needs.
constexpr std::size_t kKeepReceived = 4 * 1024;

// Which offsets of a record hold secrets, taken from the codec that masks them elsewhere.
const std::array<bool, proto::kRecordSize> &secretOffsets()
{
    static const std::array<bool, proto::kRecordSize> offsets = [] {
        std::array<bool, proto::kRecordSize> o{};
        const Bytes masked = proto::maskSettingsSecrets(Bytes(proto::kRecordSize, '\0'));
        for (std::size_t i = 0; i < o.size(); ++i)
            o[i] = masked[i] == '*';
        return o;
    }();
    return offsets;
}

void maskData(const ReceivedSecrets &found, BytesView data, const std::vector<RecordRun> &carried,
              std::vector<bool> &secret)
{
    const auto &offsets = secretOffsets();
    const auto count = static_cast<std::int64_t>(found.data.size());
    const auto record = [&](std::int64_t from) {
        for (std::int64_t j = std::max<std::int64_t>(0, from); j < std::min(count, from + kRecord);
             ++j) {
            if (offsets[static_cast<std::size_t>(j - from)])
                secret[found.data[static_cast<std::size_t>(j)]] = true;
        }
    };
    const auto apply = [&](const RecordRun &run) {
        if (!run.chain) {
            // After "#WSYS": the record, and the checksum byte after it.
            record(run.data);
            const std::int64_t sum = run.data + kRecord;
            if (sum >= 0 && sum < count)
                secret[found.data[static_cast<std::size_t>(sum)]] = true;
            return;
        }
        // Record after record, each with or without the CR LF the unit ends it with.
        for (std::int64_t at = run.data; at < run.end && at < count;) {
            record(at);
            at += kRecord;
            if (at >= 0 && at + 1 < count && data[static_cast<std::size_t>(at)] == '\r' &&
                data[static_cast<std::size_t>(at + 1)] == '\n')
                at += 2;
        }
    };
    for (const RecordRun &r : found.runs)
        apply(r);
    for (const RecordRun &r : carried)
        apply(r);
}

ReceivedSecrets findSecrets(BytesView received, std::size_t context, const std::vector<Mark> &marks,
                            const std::vector<RecordRun> &carried, bool unfinishedIsData)
{
    ReceivedSecrets found;
    found.secret.assign(received.size(), false);
    found.settled = received.size();
    std::vector<bool> inLine(received.size(), false);
    for (const proto::DebugLineSpan &span : proto::debugLineSpans(received)) {
        if (!span.finished) {
            found.settled = std::min(found.settled, span.begin);
            if (unfinishedIsData)
                continue;
        }
        for (std::size_t i = span.begin; i < span.end; ++i)
            inLine[i] = true;
    }
    Bytes data;
    for (std::size_t i = context; i < received.size(); ++i) {
        if (!inLine[i]) {
            found.data.push_back(i);
            data.push_back(received[i]);
        }
    }
    const BytesView view(data);
    const auto firstDataFrom = [&](std::size_t at) {
        return static_cast<std::int64_t>(
            std::lower_bound(found.data.begin(), found.data.end(), at) - found.data.begin());
    };
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!marks[i].read)
            continue;
        std::int64_t start = firstDataFrom(marks[i].at);
        // The line's echo of the request, then the answer: the engine takes it from there too.
        if (view.substr(static_cast<std::size_t>(start)).starts_with(proto::kSettingsReadRequest))
            start += static_cast<std::int64_t>(proto::kSettingsReadRequest.size());
        const std::int64_t end =
            i + 1 < marks.size() ? firstDataFrom(marks[i + 1].at) : RecordRun::kOpen;
        found.runs.push_back({start, end, marks[i].at, true});
    }
    for (std::size_t at = view.find(kWriteTag); at != BytesView::npos;
         at = view.find(kWriteTag, at + 1)) {
        const auto start = static_cast<std::int64_t>(at + kWriteTag.size());
        found.runs.push_back({start, start + 1, found.data[at], false});
    }
    maskData(found, view, carried, found.secret);
    return found;
}

}  // namespace

std::vector<std::string> formatBlock(std::string_view stamp, bool sent, BytesView bytes)
{
    return formatBlock(stamp, sent ? '>' : '<', bytes);
}

std::vector<std::string> formatBlock(std::string_view stamp, char mark, BytesView bytes)
{
    std::vector<std::string> lines;
    for (std::size_t row = 0; row == 0 || row < bytes.size(); row += kRowBytes) {
        char count[24] = "";
        if (row == 0)
            std::snprintf(count, sizeof count, "%zu %s", bytes.size(),
                          bytes.size() == 1 ? "byte" : "bytes");
        char head[48];
        std::snprintf(head, sizeof head, " %c %-11s  %04zx ", mark, count, row);
        std::string hex;
        std::string text;
        const BytesView part = bytes.substr(std::min(row, bytes.size()), kRowBytes);
        for (const char c : part) {
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02x", static_cast<unsigned char>(c));
            hex += pair;
            const auto u = static_cast<unsigned char>(c);
            text += u >= 0x20 && u < 0x7F ? c : '.';
        }
        hex.resize(kRowBytes * 3, ' ');
        lines.push_back(std::string(stamp) + head + hex + "  |" + text + "|");
    }
    return lines;
}

std::string formatNote(std::string_view stamp, std::string_view text)
{
    return std::string(stamp) + " # " + std::string(text);
}

Bytes maskSent(BytesView bytes)
{
    Bytes out(bytes);
    for (std::size_t at = out.find(kWriteTag); at != Bytes::npos;
         at = out.find(kWriteTag, at + 1)) {
        const std::size_t record = at + kWriteTag.size();
        const Bytes masked = proto::maskSettingsSecrets(BytesView(out).substr(record));
        out.replace(record, masked.size(), masked);
        if (record + proto::kRecordSize < out.size())
            out[record + proto::kRecordSize] = '*';  // the checksum
    }
    return out;
}

ReceivedSecrets receivedSecrets(BytesView received, std::size_t context,
                                const std::vector<Mark> &marks,
                                const std::vector<RecordRun> &carried, bool final)
{
    ReceivedSecrets found = findSecrets(received, context, marks, carried, false);
    if (final && found.settled < received.size()) {
        // What looked like the start of a debug line never became one: mask it as data too.
        const ReceivedSecrets asData = findSecrets(received, context, marks, carried, true);
        for (std::size_t i = 0; i < found.secret.size(); ++i)
            found.secret[i] = found.secret[i] || asData.secret[i];
        found.settled = received.size();
    }
    return found;
}

}  // namespace trace

TrafficTrace::TrafficTrace(LineSink sink, WallClock clock)
    : m_sink(std::move(sink)), m_clock(std::move(clock))
{
    m_secrets->onLearned = [this] {
        release(false);
        drain(false);
    };
}

TrafficTrace::~TrafficTrace()
{
    flush();
    m_secrets->onLearned = {};
}

void TrafficTrace::followSecrets(std::shared_ptr<SecretValues> secrets)
{
    m_secrets->onLearned = {};
    m_secrets = std::move(secrets);
    m_followed = true;
    m_secrets->onLearned = [this] {
        release(false);
        drain(false);
    };
}

void TrafficTrace::holdUntilRecord()
{
    m_holdUntilRecord = true;
}

void TrafficTrace::learnWriteFrames(BytesView sent)
{
    for (std::size_t at = sent.find(trace::kWriteTag); at != BytesView::npos;
         at = sent.find(trace::kWriteTag, at + 1)) {
        const BytesView record = sent.substr(at + trace::kWriteTag.size());
        if (record.size() >= proto::kRecordSize)
            m_secrets->learnRecord(record.substr(0, proto::kRecordSize));
    }
}

bool TrafficTrace::awaitingRecord() const
{
    return m_awaiting && *m_awaiting == m_secrets->records() + m_secrets->commandsEnded();
}

std::string TrafficTrace::stamp() const
{
    return localTimestamp(m_clock ? m_clock() : std::chrono::system_clock::now());
}

void TrafficTrace::write(const Held &item, const std::vector<bool> *secret)
{
    if (item.note) {
        m_out.push_back({item.stamp, '#', true, item.bytes});
        drain(false);
        return;
    }
    Bytes bytes = item.bytes;
    if (item.held) {
        bytes = m_received.substr(item.begin, item.end - item.begin);
        for (std::size_t i = 0; secret && i < bytes.size(); ++i) {
            if ((*secret)[item.begin + i])
                bytes[i] = '*';
        }
    }
    const char mark = item.notSent ? '!' : item.sent ? '>' : '<';
    m_out.push_back({item.stamp, mark, false, std::move(bytes)});
    drain(false);
}

void TrafficTrace::drain(bool final)
{
    if (m_holdUntilRecord) {
        std::size_t held = 0;
        for (const Out &o : m_out)
            held += o.bytes.size();
        if (!final && m_secrets->records() == 0 && held <= kHoldLimit)
            return;
        m_holdUntilRecord = false;
        if (m_secrets->records() == 0)
            learnRecordLines();
    }
    // Each direction is a stream of its own: a value may be split between two of its blocks.
    std::array<Bytes, 3> streams;
    const auto streamOf = [](char mark) { return mark == '>' ? 0 : mark == '<' ? 1 : 2; };
    std::vector<std::size_t> begins;
    for (const Out &o : m_out) {
        Bytes &stream = streams[static_cast<std::size_t>(streamOf(o.mark))];
        begins.push_back(stream.size());
        if (!o.note)
            stream += o.bytes;
    }
    std::array<std::vector<bool>, 3> secret;
    std::array<std::size_t, 3> holdFrom{};
    for (std::size_t s = 0; s < streams.size(); ++s) {
        secret[s] = m_secrets->occurrences(streams[s]);
        holdFrom[s] = final ? streams[s].size() : m_secrets->unfinishedFrom(streams[s]);
    }
    std::size_t written = 0;
    for (; written < m_out.size(); ++written) {
        Out &o = m_out[written];
        if (o.note) {
            m_sink(trace::formatNote(o.stamp, o.bytes));
            continue;
        }
        const auto s = static_cast<std::size_t>(streamOf(o.mark));
        const std::size_t begin = begins[written];
        if (begin + o.bytes.size() > holdFrom[s])
            break;
        for (std::size_t i = 0; i < o.bytes.size(); ++i) {
            if (secret[s][begin + i])
                o.bytes[i] = '*';
        }
        for (const std::string &line : trace::formatBlock(o.stamp, o.mark, o.bytes))
            m_sink(line);
    }
    m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(written));
}

// The run ends without the unit's record decoded, yet a copy of it may have come (the unit's
// previous answer sent again, say): a received line exactly as long as a record is taken for
// one, its secrets masked. Taken wrongly, a few bytes more are masked; no harm.
void TrafficTrace::learnRecordLines()
{
    Bytes received;
    for (const Out &o : m_out) {
        if (o.mark == '<' && !o.note)
            received += o.bytes;
    }
    std::vector<Bytes> values;
    std::size_t start = 0;
    for (std::size_t end; (end = received.find("\r\n", start)) != Bytes::npos; start = end + 2) {
        if (end - start == proto::kRecordSize) {
            for (Bytes &value :
                 proto::settingsSecrets(BytesView(received).substr(start, end - start)))
                values.push_back(std::move(value));
        }
    }
    if (values.empty())
        return;
    // Learned quietly: the caller is writing out right now.
    auto listener = std::exchange(m_secrets->onLearned, {});
    m_secrets->learnValues(values);
    m_secrets->onLearned = std::move(listener);
}

void TrafficTrace::note(std::string_view text)
{
    Held item{stamp(), false, true, Bytes(text), 0, 0};
    if (m_held.empty()) {
        m_out.push_back({item.stamp, '#', true, item.bytes});
        drain(false);
        return;
    }
    m_held.push_back(std::move(item));
}

void TrafficTrace::sent(BytesView bytes)
{
    if (bytes.empty())
        return;
    const BytesView view(bytes);
    learnWriteFrames(view);
    const bool read = view.find(trace::kReadTag) != BytesView::npos;
    const bool settings = read || view.find(trace::kWriteTag) != BytesView::npos;
    if (m_settings && !settings)
        endSettings();
    Held item{stamp(), true, false, trace::maskSent(bytes), 0, 0};
    if (!settings) {
        write(item, nullptr);
        return;
    }
    if (!m_settings) {
        m_settings = true;
        m_received = m_tail;
        m_context = m_tail.size();
        m_marks.clear();
        m_carried.clear();
    } else {
        boundCarried();
    }
    m_marks.push_back({m_received.size(), read});
    if (read && m_followed)
        m_awaiting = m_secrets->records() + m_secrets->commandsEnded();
    m_held.push_back(std::move(item));
    release(false);
}

void TrafficTrace::received(BytesView bytes)
{
    if (bytes.empty())
        return;
    if (!m_settings) {
        write({stamp(), false, false, Bytes(bytes), 0, 0, false}, nullptr);
        m_tail = Bytes(proto::unfinishedDebugLine(m_tail + Bytes(bytes)));
        return;
    }
    const std::size_t begin = m_received.size();
    m_received.append(bytes);
    m_held.push_back({stamp(), false, false, {}, begin, m_received.size(), true});
    release(false);
}

void TrafficTrace::notSent(BytesView bytes)
{
    if (bytes.empty())
        return;
    Held item{stamp(), true, false, trace::maskSent(bytes), 0, 0, false, true};
    if (m_held.empty()) {
        write(item, nullptr);
        return;
    }
    m_held.push_back(std::move(item));
}

void TrafficTrace::lineEvents(const LineCounts &changes)
{
    if (changes.any())
        note("line: " + describeLineCounts(changes));
}

void TrafficTrace::release(bool final)
{
    if (m_held.empty())
        return;
    const trace::ReceivedSecrets found =
        trace::receivedSecrets(m_received, m_context, m_marks, m_carried, final);
    // Until the engine has decoded the record (or given up on it), its values are not known.
    const bool awaiting = !final && awaitingRecord();
    if (!awaiting)
        m_awaiting.reset();
    while (!m_held.empty()) {
        const Held &item = m_held.front();
        if (item.held && (item.end > found.settled || awaiting))
            break;
        write(item, &found.secret);
        m_held.pop_front();
    }
    if (!final)
        trim(found);
}

void TrafficTrace::trim(const trace::ReceivedSecrets &found)
{
    if (m_received.size() <= trace::kKeepReceived)
        return;
    // Bytes still held, and an unfinished debug line, stay.
    std::size_t limit = found.settled;
    for (const Held &item : m_held) {
        if (item.held) {
            limit = std::min(limit, item.begin);
            break;
        }
    }
    // Keep the data bytes at the end that may be the start of a "#WSYS" yet to come whole, and
    // everything from a request whose answer has not yet shown whether it starts with an echo.
    const auto dataCount = static_cast<std::size_t>(
        std::lower_bound(found.data.begin(), found.data.end(), limit) - found.data.begin());
    std::size_t cut = limit;
    for (std::size_t length = std::min(trace::kWriteTag.size() - 1, dataCount); length > 0;
         --length) {
        Bytes tail;
        for (std::size_t i = dataCount - length; i < dataCount; ++i)
            tail.push_back(m_received[found.data[i]]);
        if (trace::kWriteTag.starts_with(tail)) {
            cut = found.data[dataCount - length];
            break;
        }
    }
    const std::size_t keepData = proto::kSettingsReadRequest.size();
    for (const trace::Mark &mark : m_marks) {
        const auto after = std::lower_bound(found.data.begin(), found.data.end(), mark.at);
        if (static_cast<std::size_t>(found.data.end() - after) < keepData)
            cut = std::min(cut, mark.at);
    }
    // Never inside a debug line: it must be seen whole again.
    for (const proto::DebugLineSpan &span : proto::debugLineSpans(m_received)) {
        if (span.begin < cut && cut < span.end)
            cut = span.begin;
    }
    cut = std::max(cut, m_context);
    if (cut == m_context)
        return;

    // A chain of records is carried from the record whose CR LF (or its absence) is not yet
    // behind the cut: whether the next record starts 376 or 378 bytes on must stay decidable.
    const auto count = static_cast<std::int64_t>(found.data.size());
    const auto dataAt = [&](std::int64_t i) {
        return m_received[found.data[static_cast<std::size_t>(i)]];
    };
    std::vector<trace::RecordRun> runs = m_carried;
    for (const trace::RecordRun &r : found.runs) {
        if (r.origin < cut)
            runs.push_back(r);
    }
    const auto before = static_cast<std::int64_t>(
        std::lower_bound(found.data.begin(), found.data.end(), cut) - found.data.begin());
    std::vector<trace::RecordRun> carried;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        trace::RecordRun r = runs[i];
        while (r.chain && r.data < r.end) {
            const std::int64_t next = r.data + trace::kRecord;
            if (next >= before)
                break;
            if (next + 1 >= count) {
                // A CR last: whether its LF follows is not known yet, so the next record is
                // taken both ways.
                if (next < count && dataAt(next) == '\r') {
                    trace::RecordRun afterLineEnd = r;
                    afterLineEnd.data = next + 2;
                    runs.push_back(afterLineEnd);
                }
                r.data = next;
                break;
            }
            r.data = next + (dataAt(next) == '\r' && dataAt(next + 1) == '\n' ? 2 : 0);
        }
        // A run whose records all lie behind the cut is done with.
        const std::int64_t reach = r.chain ? r.end : r.data + 1;
        if (reach != trace::RecordRun::kOpen && reach + trace::kRecord <= before)
            continue;
        carried.push_back({r.data - before,
                           r.end == trace::RecordRun::kOpen ? r.end : r.end - before, 0, r.chain});
    }
    // A run that is not carried is found again from its mark, which stays. A mark whose run is
    // carried goes; the next request still ends that run (boundCarried).
    std::vector<trace::Mark> marks;
    for (const trace::Mark &mark : m_marks) {
        if (mark.at >= cut)
            marks.push_back({mark.at - cut, mark.read});
    }
    for (Held &item : m_held) {
        if (item.held) {
            item.begin -= cut;
            item.end -= cut;
        }
    }
    m_received.erase(0, cut);
    m_context = 0;
    m_marks = std::move(marks);
    m_carried = std::move(carried);
}

void TrafficTrace::boundCarried()
{
    if (m_carried.empty())
        return;
    // The next request: no record of a run still open starts after it. Bytes that may yet
    // turn out to be data (an unfinished debug line) count as data here, so the record under
    // way is never cut short.
    const trace::ReceivedSecrets found =
        trace::receivedSecrets(m_received, m_context, m_marks, m_carried, false);
    const auto limit =
        static_cast<std::int64_t>(found.data.size() + (m_received.size() - found.settled));
    for (trace::RecordRun &r : m_carried) {
        if (r.end == trace::RecordRun::kOpen)
            r.end = limit;
    }
}

void TrafficTrace::endSettings()
{
    release(true);
    if (!m_settings)
        return;
    m_tail = Bytes(proto::unfinishedDebugLine(m_received));
    m_settings = false;
    m_awaiting.reset();
    m_received.clear();
    m_context = 0;
    m_marks.clear();
    m_carried.clear();
}

void TrafficTrace::opened(const std::string &port)
{
    // What came before belongs to no port: written out. A hold asked for is for this port's
    // bytes.
    const bool hold = std::exchange(m_holdUntilRecord, false);
    flush();
    m_holdUntilRecord = hold;
    note("port " + port + " opened");
}

void TrafficTrace::closed(bool lineGone)
{
    flush();
    note(lineGone ? "the line hung up: port closed" : "port closed");
}

void TrafficTrace::flush()
{
    endSettings();
    drain(true);
}

}  // namespace cid
