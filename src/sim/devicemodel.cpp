/*
 * Simulates the device end of the serial line. feed holds the incoming bytes and cuts them into
 * either fixed-size binary "#WSYS" settings frames or text requests ending in CR LF, producing one
 * reply per recognized request. The model's state is the settings record, kEntryCount SMS entries,
 * a revision count raised on every change and a request count. m_refuseWrites and m_ignoreWrites
 * decide how writes end. serialize and deserialize save and restore the record and entries behind
 * a hash trailer.
 */
#include "sim/devicemodel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace cid::sim {

namespace {

const BytesView kWriteTag = "#WSYS";
const BytesView kLineEnd = "\r\n";
const BytesView kOk = "OK\r\n";
const BytesView kError = "ERROR\r\n";
const BytesView kStateMagic = "cidsim-state 1\n";

// Input is taken in slices so the held bytes never grow past this, whatever a caller hands in.
constexpr std::size_t kBufferLimit = 2 * kMaxRequestSize;

// Cuts or pads with spaces to exactly `width`, which keeps the reply's columns fixed: "AB" at
// width 4 becomes "AB  ".
Bytes fitWidth(const std::string &text, std::size_t width)
{
    Bytes out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// "00".."63" to the number; anything else (one digit, letters, 64 and up) to -1.
int entryNumber(BytesView digits)
{
    if (digits.size() != 2)
        return -1;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
    }
    const int number = (digits[0] - '0') * 10 + (digits[1] - '0');
    return number < kEntryCount ? number : -1;
}

Bytes twoDigits(int number)
{
    // The `/ 10 % 10` keeps the tens place to a single digit. Callers pass only valid entry
    // numbers, so 7 gives "07".
    return Bytes{static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}

std::uint8_t xorOf(BytesView bytes)
{
    std::uint8_t sum = 0;
    // The checksum of a settings frame is the XOR of all its record bytes.
    for (char c : bytes)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

std::uint32_t fnv1a(BytesView bytes)
{
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

Bytes hashText(BytesView bytes)
{
    char text[9];
    // snprintf writes eight hex digits plus a NUL into the nine bytes, and only the eight digits
    // are kept.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(fnv1a(bytes)));
    return Bytes(text, 8);
}

// True while the held bytes could still turn out to be the start of a settings write.
bool couldBeWriteTag(BytesView head)
{
    // In feed, head always starts with '#'. "#WS" is held while more bytes may come, but "#WX"
    // fails starts_with and is handled as text.
    return head.size() < kWriteTag.size() && kWriteTag.starts_with(head);
}

}  // namespace

SmsEntry SmsEntry::blank()
{
    // A blank entry has a partition of two 0xFF bytes, a zone of three 0xFF bytes and an empty
    // message. isBlank compares against exactly this.
    return SmsEntry{Bytes(2, '\xFF'), Bytes(3, '\xFF'), Bytes()};
}

bool SmsEntry::isBlank() const
{
    return *this == blank();
}

DeviceModel::DeviceModel(Identity identity)
    : m_identity(std::move(identity)),
      m_record(factoryRecord()),
      m_entries(kEntryCount, SmsEntry::blank())
{
}

Bytes DeviceModel::factoryRecord()
{
    Bytes record(kRecordSize, '\0');
    record.replace(0, 4, "5820");
    // Both monitoring ports 1234, low byte first.
    for (std::size_t port : {48u, 82u}) {
        record[port] = '\xD2';
        record[port + 1] = '\x04';
    }
    record[372] = '\0';
    record[373] = '0';
    record[374] = '\xFF';
    record[375] = '\xFF';
    return record;
}

void DeviceModel::restoreFactoryDefaults()
{
    m_record = factoryRecord();
    m_entries.assign(kEntryCount, SmsEntry::blank());
    // Every change to the stored data raises the revision, including a reset to factory defaults.
    ++m_revision;
}

SmsEntry DeviceModel::entry(int index) const
{
    // An index out of range reads as blank instead of touching the vector.
    if (index < 0 || index >= kEntryCount)
        return SmsEntry::blank();
    return m_entries[static_cast<std::size_t>(index)];
}

Bytes DeviceModel::versionReply() const
{
    // Fixed columns: the reader takes the model at 6, the version at 28 and the IMEI at 48.
    Bytes reply;
    reply += "#RMAC:";
    reply += fitWidth(m_identity.model, kModelWidth);
    reply += "|VERSION:|";
    reply += fitWidth(m_identity.version, kVersionWidth);
    reply += "|IMEI:|";
    reply += fitWidth(m_identity.imei, kImeiWidth);
    reply += kLineEnd;
    return reply;
}

std::vector<Bytes> DeviceModel::feed(BytesView bytes)
{
    std::vector<Bytes> replies;
    std::size_t at = 0;
    // The do-while runs the parser at least once, even for empty input. Each pass appends only up
    // to the buffer limit, and the remaining input waits for the next pass.
    do {
        const std::size_t take = std::min(kBufferLimit - m_pending.size(), bytes.size() - at);
        m_pending.append(bytes.substr(at, take));
        at += take;

        for (;;) {
            const std::size_t hash = m_pending.find('#');
            if (hash == Bytes::npos) {
                m_pending.clear();
                break;
            }
            // Bytes before the first '#' can never belong to a request, so they are dropped. Input
            // with no '#' at all clears the buffer.
            m_pending.erase(0, hash);
            const BytesView head = m_pending;

            if (head.starts_with(kWriteTag)) {
                // A frame that is still incomplete waits for more bytes.
                if (head.size() < kWriteFrameSize)
                    break;
                ++m_requestCount;
                replies.push_back(handleSettingsWrite(head.substr(0, kWriteFrameSize)));
                m_pending.erase(0, kWriteFrameSize);
                continue;
            }
            if (couldBeWriteTag(head))
                break;

            const std::size_t end = head.find(kLineEnd);
            const std::size_t length = end == BytesView::npos ? head.size() : end;
            if (length > kMaxRequestSize) {
                // Too long to be a request. Only a '#' close enough to where the line ends (or
                // to the newest byte) can still start one.
                const std::size_t next = head.substr(0, length).find('#', length - kMaxRequestSize);
                if (next != BytesView::npos)
                    m_pending.erase(0, next);
                else
                    m_pending.erase(0,
                                    end == BytesView::npos ? head.size() : end + kLineEnd.size());
                continue;
            }
            // A short line with no CR LF yet is kept until more bytes come.
            if (end == BytesView::npos)
                break;

            const Bytes request(head.substr(0, end));
            Bytes reply;
            if (handleText(request, reply)) {
                ++m_requestCount;
                replies.push_back(std::move(reply));
                m_pending.erase(0, end + kLineEnd.size());
            } else {
                // Noise in front of a real request ("#x#RMAC") must not cost that request.
                const std::size_t next = request.find('#', 1);
                // Searching from 1 skips the leading '#'. For "#x#RMAC\r\n", next is 2, the buffer
                // becomes "#RMAC\r\n", and the next round answers it.
                m_pending.erase(0, next == Bytes::npos ? end + kLineEnd.size() : next);
            }
        }
    } while (at < bytes.size());
    return replies;
}

void DeviceModel::idle()
{
    // A half-received request is dropped, so it is not joined to the next one.
    m_pending.clear();
}

bool DeviceModel::handleText(BytesView request, Bytes &reply)
{
    // Requests must match exactly, without their CR LF: "#RMAC " with a trailing space gets no
    // reply.
    if (request == "#RMAC") {
        reply = versionReply();
    } else if (request == "#RSYS") {
        reply = m_record;
        reply += kLineEnd;
    } else if (request == "#REFA") {
        restoreFactoryDefaults();
        // This reply carries no CR LF.
        reply = "setok";
    } else if (request.starts_with("#RD")) {
        reply = handleEntryRead(request);
    } else if (request.starts_with("#WD")) {
        reply = handleEntryWrite(request);
    } else {
        return false;
    }
    return true;
}

Bytes DeviceModel::handleSettingsWrite(BytesView frame)
{
    const BytesView record = frame.substr(kWriteTag.size(), kRecordSize);
    const auto checksum = byteAt(frame, kWriteTag.size() + kRecordSize);
    // The frame is checked before refusal or ignoring, so a frame with a bad end or checksum
    // always gets ERROR. An ignored write answers OK but changes nothing and leaves the revision
    // alone.
    if (frame.substr(kWriteFrameSize - kLineEnd.size()) != kLineEnd || xorOf(record) != checksum)
        return Bytes(kError);
    if (m_refuseWrites)
        return Bytes(kError);
    if (m_ignoreWrites)
        return Bytes(kOk);
    m_record = Bytes(record);
    ++m_revision;
    return Bytes(kOk);
}

Bytes DeviceModel::handleEntryRead(BytesView request)
{
    // Exactly two digits must follow "#RD": "#RD7" and "#RD070" both get ERROR.
    const int number = entryNumber(request.substr(3));
    if (number < 0)
        return Bytes(kError);
    const SmsEntry &stored = m_entries[static_cast<std::size_t>(number)];
    // For entry 7 the reply is "07:", then partition, zone and message, then CR LF.
    Bytes reply = twoDigits(number) + ":";
    reply += stored.partition;
    reply += stored.zone;
    reply += stored.message;
    reply += kLineEnd;
    return reply;
}

Bytes DeviceModel::handleEntryWrite(BytesView request)
{
    // Here only two characters are taken as the number, so the payload may follow them.
    const int number = entryNumber(request.substr(3, 2));
    if (number < 0)
        return Bytes(kError);
    const BytesView payload = request.substr(5);
    SmsEntry written = SmsEntry::blank();
    // An empty payload blanks the entry. Otherwise "#WD0301123Hi" stores partition "01", zone
    // "123" and message "Hi" in entry 3, and a payload shorter than five bytes gets ERROR.
    if (!payload.empty()) {
        if (payload.size() < 5)
            return Bytes(kError);
        written = SmsEntry{Bytes(payload.substr(0, 2)), Bytes(payload.substr(2, 3)),
                           Bytes(payload.substr(5))};
    }
    if (m_refuseWrites)
        return Bytes(kError);
    if (m_ignoreWrites)
        return Bytes(kOk);
    m_entries[static_cast<std::size_t>(number)] = std::move(written);
    ++m_revision;
    return Bytes(kOk);
}

// Layout: magic line, the record, then per entry partition(2) zone(3) text length (2 bytes,
// low first) and text, then an FNV-1a hash of all that as 8 hex digits and a line feed. The
// hash catches a file cut short or edited by hand, so a bad file never half-loads.
Bytes DeviceModel::serialize() const
{
    Bytes out(kStateMagic);
    out += m_record;
    for (const SmsEntry &stored : m_entries) {
        out += stored.partition;
        out += stored.zone;
        // A stored text came in one request, so it is never longer than kMaxRequestSize.
        const std::size_t length = stored.message.size();
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += stored.message;
    }
    // The hash covers every byte before it: the magic line, the record and all entries.
    out += hashText(out);
    out += '\n';
    return out;
}

bool DeviceModel::deserialize(BytesView state)
{
    // The trailer is eight hex digits plus the line feed.
    constexpr std::size_t kTrailer = 9;
    // This minimum size check makes the substr calls on the magic line, record and trailer below
    // stay in range.
    if (state.size() < kStateMagic.size() + kRecordSize + kTrailer ||
        !state.starts_with(kStateMagic) || state.back() != '\n')
        return false;
    const BytesView body = state.substr(0, state.size() - kTrailer);
    if (state.substr(body.size(), 8) != hashText(body))
        return false;

    std::size_t at = kStateMagic.size();
    Bytes record(body.substr(at, kRecordSize));
    at += kRecordSize;
    std::vector<SmsEntry> entries;
    for (int i = 0; i < kEntryCount; ++i) {
        // Each entry needs at least seven bytes: partition 2, zone 3 and length 2.
        if (body.size() - at < 7)
            return false;
        SmsEntry loaded{Bytes(body.substr(at, 2)), Bytes(body.substr(at + 2, 3)), Bytes()};
        const std::size_t length = byteAt(body, at + 5) | (std::size_t{byteAt(body, at + 6)} << 8);
        at += 7;
        // A length over kMaxRequestSize is one serialize never writes, so the file is rejected.
        if (length > kMaxRequestSize || body.size() - at < length)
            return false;
        loaded.message = Bytes(body.substr(at, length));
        at += length;
        entries.push_back(std::move(loaded));
    }
    // Bytes left over after the last entry also mean the file is bad.
    if (at != body.size())
        return false;

    // The model is assigned only after the whole file has parsed, so a failed load leaves it
    // untouched.
    m_record = std::move(record);
    m_entries = std::move(entries);
    ++m_revision;
    return true;
}

Bytes gprsDebugLine(GprsDirection direction, BytesView payload)
{
    // The payload is capped at 999 bytes, so the length takes at most three digits. A received
    // "hello" gives "RecGprs=5:hello\r\n".
    payload = payload.substr(0, 999);
    Bytes line = direction == GprsDirection::Received ? "RecGprs=" : "SendGprs=";
    line += std::to_string(payload.size());
    line += ':';
    line += payload;
    line += kLineEnd;
    return line;
}

}  // namespace cid::sim
