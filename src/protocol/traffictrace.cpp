#include "protocol/traffictrace.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/logfile.h"
#include "protocol/codecs.h"
#include "protocol/constants.h"

namespace cid {

namespace trace {

namespace {

constexpr std::size_t kRowBytes = 16;
constexpr std::string_view kWriteTag = "#WSYS";
constexpr std::string_view kReadTag = "#RSYS";
// A run of received bytes longer than this is cut down once all of it is written.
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

void maskData(const ReceivedSecrets &found, const std::vector<RecordStart> &carried,
              std::vector<bool> &secret)
{
    const auto &offsets = secretOffsets();
    const auto apply = [&](const RecordStart &start) {
        for (std::size_t j = 0; j < found.data.size(); ++j) {
            const std::int64_t r = static_cast<std::int64_t>(j) - start.data;
            if (r < 0)
                continue;
            const std::int64_t size = static_cast<std::int64_t>(proto::kRecordSize);
            if (!start.periodic && r >= size)
                break;
            if (offsets[static_cast<std::size_t>(r % size)])
                secret[found.data[j]] = true;
        }
    };
    for (const RecordStart &s : found.starts)
        apply(s);
    for (const RecordStart &s : carried)
        apply(s);
}

ReceivedSecrets findSecrets(BytesView received, std::size_t context,
                            const std::vector<std::size_t> &readMarks,
                            const std::vector<RecordStart> &carried, bool unfinishedIsData)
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
    for (const std::size_t mark : readMarks) {
        const auto first = std::lower_bound(found.data.begin(), found.data.end(), mark);
        if (first == found.data.end())
            continue;
        std::size_t index = static_cast<std::size_t>(first - found.data.begin());
        // The line's echo of the request, then the answer: the engine takes it from there too.
        if (view.substr(index).starts_with(proto::kSettingsReadRequest))
            index += proto::kSettingsReadRequest.size();
        found.starts.push_back({static_cast<std::int64_t>(index), true, mark});
    }
    for (std::size_t at = view.find(kWriteTag); at != BytesView::npos;
         at = view.find(kWriteTag, at + 1))
        found.starts.push_back(
            {static_cast<std::int64_t>(at + kWriteTag.size()), false, found.data[at]});
    maskData(found, carried, found.secret);
    return found;
}

}  // namespace

std::vector<std::string> formatBlock(std::string_view stamp, bool sent, BytesView bytes)
{
    std::vector<std::string> lines;
    for (std::size_t row = 0; row == 0 || row < bytes.size(); row += kRowBytes) {
        char count[24] = "";
        if (row == 0)
            std::snprintf(count, sizeof count, "%zu %s", bytes.size(),
                          bytes.size() == 1 ? "byte" : "bytes");
        char head[48];
        std::snprintf(head, sizeof head, " %c %-11s  %04zx ", sent ? '>' : '<', count, row);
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
    }
    return out;
}

ReceivedSecrets receivedSecrets(BytesView received, std::size_t context,
                                const std::vector<std::size_t> &readMarks,
                                const std::vector<RecordStart> &carried, bool final)
{
    ReceivedSecrets found = findSecrets(received, context, readMarks, carried, false);
    if (final && found.settled < received.size()) {
        // What looked like the start of a debug line never became one: mask it as data too.
        const ReceivedSecrets asData = findSecrets(received, context, readMarks, carried, true);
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
}

TrafficTrace::~TrafficTrace()
{
    flush();
}

std::string TrafficTrace::stamp() const
{
    return localTimestamp(m_clock ? m_clock() : std::chrono::system_clock::now());
}

void TrafficTrace::write(const Held &item, const std::vector<bool> *secret)
{
    if (item.note) {
        m_sink(trace::formatNote(item.stamp, item.bytes));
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
    for (const std::string &line : trace::formatBlock(item.stamp, item.sent, bytes))
        m_sink(line);
}

void TrafficTrace::note(std::string_view text)
{
    Held item{stamp(), false, true, Bytes(text), 0, 0};
    if (m_held.empty()) {
        write(item, nullptr);
        return;
    }
    m_held.push_back(std::move(item));
}

void TrafficTrace::sent(BytesView bytes)
{
    if (bytes.empty())
        return;
    const BytesView view(bytes);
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
        m_readMarks.clear();
        m_carried.clear();
    }
    if (read)
        m_readMarks.push_back(m_received.size());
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

void TrafficTrace::release(bool final)
{
    if (m_held.empty())
        return;
    const trace::ReceivedSecrets found =
        trace::receivedSecrets(m_received, m_context, m_readMarks, m_carried, final);
    while (!m_held.empty()) {
        const Held &item = m_held.front();
        if (item.held && item.end > found.settled)
            break;
        write(item, &found.secret);
        m_held.pop_front();
    }
    if (m_held.empty() && !final)
        trim(found);
}

void TrafficTrace::trim(const trace::ReceivedSecrets &found)
{
    if (m_received.size() <= trace::kKeepReceived || found.settled < m_received.size())
        return;
    // Keep the last few data bytes, where an echo or a "#WSYS" may have begun, and everything
    // from a request whose answer has not yet shown whether it starts with an echo.
    const std::size_t keepData = proto::kSettingsReadRequest.size();
    const std::size_t dataCount = found.data.size();
    std::size_t cut = dataCount > keepData ? found.data[dataCount - keepData] : m_received.size();
    if (dataCount > 0 && dataCount <= keepData)
        cut = found.data.front();
    for (const std::size_t mark : m_readMarks) {
        const auto after = std::lower_bound(found.data.begin(), found.data.end(), mark);
        if (static_cast<std::size_t>(found.data.end() - after) < keepData)
            cut = std::min(cut, mark);
    }
    // Never inside a debug line: it must be seen whole again.
    for (const proto::DebugLineSpan &span : proto::debugLineSpans(m_received)) {
        if (span.begin < cut && cut < span.end)
            cut = span.begin;
    }
    cut = std::max(cut, m_context);
    if (cut == m_context)
        return;
    const auto before = static_cast<std::int64_t>(
        std::lower_bound(found.data.begin(), found.data.end(), cut) - found.data.begin());
    std::vector<trace::RecordStart> carried;
    for (const trace::RecordStart &s : m_carried)
        carried.push_back({s.data - before, s.periodic, 0});
    for (const trace::RecordStart &s : found.starts) {
        if (s.origin < cut)
            carried.push_back({s.data - before, s.periodic, 0});
    }
    std::vector<std::size_t> marks;
    for (const std::size_t mark : m_readMarks) {
        if (mark >= cut)
            marks.push_back(mark - cut);
    }
    m_received.erase(0, cut);
    m_context = 0;
    m_readMarks = std::move(marks);
    m_carried = std::move(carried);
}

void TrafficTrace::endSettings()
{
    release(true);
    if (!m_settings)
        return;
    m_tail = Bytes(proto::unfinishedDebugLine(m_received));
    m_settings = false;
    m_received.clear();
    m_context = 0;
    m_readMarks.clear();
    m_carried.clear();
}

void TrafficTrace::flush()
{
    endSettings();
}

}  // namespace cid
