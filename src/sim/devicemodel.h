#pragma once

// The simulated converter's brain: request bytes in, reply bytes out. No I/O and no clock,
// so every answer the device gives can be checked with plain byte arrays; the pty host
// around it decides when the bytes go out.
//
// Not thread-safe: one owner calls it from one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace cid::sim {

// The settings record as the device stores it.
inline constexpr std::size_t kRecordSize = 376;
// "#WSYS", the record, one checksum byte, CR LF. Framed by length: the record may hold CR LF.
inline constexpr std::size_t kWriteFrameSize = 5 + kRecordSize + 1 + 2;
// Entries 00..63 of the SMS table.
inline constexpr int kEntryCount = 64;
// A text request that has not ended by now is noise: drop it rather than hold it forever.
inline constexpr std::size_t kMaxRequestSize = 4096;

// Widths of the identity fields in the version reply.
inline constexpr std::size_t kModelWidth = 12;
inline constexpr std::size_t kVersionWidth = 13;
inline constexpr std::size_t kImeiWidth = 15;

// What the unit says about itself when asked for its version.
struct Identity {
    std::string model = "NEXO-CID-200";
    std::string version = "V1.2-20190315";
    std::string imei = "869170031234561";
};

// One SMS table entry exactly as it went over the wire.
struct SmsEntry {
    Bytes partition;  // 2 bytes
    Bytes zone;       // 3 bytes
    Bytes message;    // any length, no terminator

    // The state of an entry nobody has written: 0xFF in the partition and zone, no text.
    static SmsEntry blank();
    bool isBlank() const;
    bool operator==(const SmsEntry &) const = default;
};

class DeviceModel {
public:
    explicit DeviceModel(Identity identity = {});

    // Takes the next bytes from the line, in whatever chunks they arrived. Returns one reply
    // per request completed by these bytes, in order. Requests the device does not know get
    // no reply and do not count.
    std::vector<Bytes> feed(BytesView bytes);

    // The line has gone quiet: whatever partial request is held will never be finished
    // (for example a truncated settings write), so drop it.
    void idle();
    bool hasPartialRequest() const { return !m_pending.empty(); }
    std::size_t partialSize() const { return m_pending.size(); }

    void restoreFactoryDefaults();

    // A unit whose memory does not take writes: settings and SMS entry writes are acknowledged
    // as usual ("setok" for a good one) and nothing is stored.
    void setIgnoreWrites(bool ignore) { m_ignoreWrites = ignore; }
    // Answer every settings and SMS write with "ERROR" and store nothing.
    void setRefuseWrites(bool refuse) { m_refuseWrites = refuse; }

    const Identity &identity() const { return m_identity; }
    const Bytes &record() const { return m_record; }
    // index 0..63; anything else gives a blank entry.
    SmsEntry entry(int index) const;
    // Requests answered so far (including those answered with an error).
    std::uint64_t requestCount() const { return m_requestCount; }
    // Goes up whenever the stored settings or SMS table change, so a host knows when to save.
    std::uint64_t revision() const { return m_revision; }

    // The version reply for this unit's identity.
    Bytes versionReply() const;

    // The stored state (record and SMS table) as a self-checking byte string, and back.
    // deserialize refuses anything damaged and then leaves the state as it was.
    Bytes serialize() const;
    bool deserialize(BytesView state);

    static Bytes factoryRecord();

private:
    // Handles one framed text request (without its CR LF). Returns false for an unknown one.
    bool handleText(BytesView request, Bytes &reply);
    Bytes handleSettingsWrite(BytesView frame);
    Bytes handleEntryRead(BytesView request);
    Bytes handleEntryWrite(BytesView request);

    Identity m_identity;
    Bytes m_record;
    std::vector<SmsEntry> m_entries;
    Bytes m_pending;
    std::uint64_t m_requestCount = 0;
    std::uint64_t m_revision = 0;
    bool m_ignoreWrites = false;
    bool m_refuseWrites = false;
};

enum class GprsDirection { Received, Sent };

// A debug line as the device prints it while it talks to the monitoring server:
// "RecGprs=" or "SendGprs=", the payload length in decimal, ":", the payload, CR LF.
// The length field has at most three digits, so the payload is cut to 999 bytes.
Bytes gprsDebugLine(GprsDirection direction, BytesView payload);

}  // namespace cid::sim
