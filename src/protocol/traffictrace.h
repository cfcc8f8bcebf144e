#pragma once

// The link's traffic as a text file support can read: every block sent and every batch
// received, time-stamped to the millisecond, in hex and as text, with the device's secrets
// (its password, both SIM PINs and the GPRS password) masked wherever they cross the line.
//
// One line per 16 bytes; the first line of a block says how many bytes it holds:
//
//   2026-12-13T11:20:00.123+01:00 > 7 bytes      0000  23 52 53 59 53 0d 0a   |#RSYS..|
//   2026-12-13T11:20:00.164+01:00 < 376 bytes    0000  2a 2a 2a 2a 2a 2a ...  |******...|
//   2026-12-13T11:20:00.164+01:00 <              0010  31 30 2e 30 2e 30 ...  |10.0.0...|
//   2026-12-13T11:20:00.100+01:00 # a note, such as the header of a run
//
//   2026-12-13T11:20:00.180+01:00 ! 7 bytes      0000  23 52 53 59 53 0d 0a   |#RSYS..|
//   2026-12-13T11:20:00.190+01:00 # line: 3 framing errors
//
// ">" is sent to the device, "<" received from it, "!" meant for the device and never written
// (a write the line refused: those bytes were written as ">" when they were queued, and come
// again as "!" when the write worker gives them back); the offset is in hex, from the block's
// first byte; bytes outside 0x20..0x7E show as "." in the text column. A masked byte is
// written as '*' (2a) in both columns.
//
// Masking. A settings write frame carries the secrets at fixed places after "#WSYS": they are
// masked in every block sent, and in whatever comes back (a loopback echoes the frame). The
// settings read answer carries them at the record's offsets from its first byte, but it may
// come in pieces, late, twice, after an echo of the request, with GPRS debug lines between
// its pieces. So from a settings request going out until the next other request goes out,
// received bytes are held back: with debug lines set apart (they are never masked), every
// place a record can lie is known (from the first byte after each read request or after an
// echo of it, record after record, each perhaps ending in CR LF, until the next request; after
// every "#WSYS"), and a byte is written once every place that could make it secret lies before
// it. Where that is not yet decidable (a CR last, its LF still to come), every possible place
// is masked. A write frame's checksum byte is masked too: with the rest of the record known, it
// would give a short secret away.
//
// Masking by value. Positions can mislead (a late copy of another answer in front of the
// record shifts it), and a unit may pass a PIN on in a debug line. So every secret value known
// (protocol/secretvalues.h: those of each write frame sent, and, with followSecrets(), of each
// record the engine decoded or built) is masked wherever it occurs, in either direction,
// whatever precedes it. Bytes that end in the start of a known value wait for what follows
// (or the trace's end), so a value split between two batches is masked whole. Following an
// engine's secrets, received bytes after a settings read request are held, besides, until the
// engine has decoded the record or ended its command.
//
// The trace is therefore behind the engine by at most an unfinished debug line, the start of a
// secret, or a settings read under way, and never writes a secret byte the process knows.
//
// Everything runs on the main thread (it is a ByteTap).

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "link/bytetap.h"
#include "protocol/secretvalues.h"

namespace cid {

namespace trace {

// The lines of one block as described above.
std::vector<std::string> formatBlock(std::string_view stamp, bool sent, BytesView bytes);
// The same with its mark: '>', '<' or '!'.
std::vector<std::string> formatBlock(std::string_view stamp, char mark, BytesView bytes);
// A note line.
std::string formatNote(std::string_view stamp, std::string_view text);

// Bytes sent, with the secrets and the checksum of every settings write frame in them masked.
Bytes maskSent(BytesView bytes);

// A request the trace saw go out while it held the received bytes: where in them, and whether
// it was a settings read request (a settings write request otherwise).
struct Mark {
    std::size_t at = 0;
    bool read = false;
};

// Where settings records may lie, counted in data bytes (received bytes that are not part of a
// debug line). After a read request (`chain`): from `data`, record after record (each perhaps
// followed by CR LF, as the unit ends its answer), each starting before `end`, the data index
// of the next request: copies of the answer, however late. After "#WSYS": one record. `origin`
// is where in the received bytes the reason for it lies.
struct RecordRun {
    static constexpr std::int64_t kOpen = INT64_MAX;
    std::int64_t data = 0;
    std::int64_t end = kOpen;
    std::size_t origin = 0;
    bool chain = false;
};
// Which bytes received since a settings request hold secrets.
struct ReceivedSecrets {
    std::vector<bool> secret;       // by position in the received bytes
    std::size_t settled = 0;        // the bytes before this are known for good; the rest may
                                    // be the start of a debug line (unless final)
    std::vector<std::size_t> data;  // the positions of the data bytes
    std::vector<RecordRun> runs;    // those found in these bytes, carried ones left out
};
// `context` leading bytes are an unfinished debug line from before (never data); `marks` are
// the requests sent, in order; `carried` are runs found in bytes no longer held (their data
// index counts from the first data byte here, so may be negative). With `final`, an unfinished
// debug line at the end is taken both as a line and as data, and masked as either.
ReceivedSecrets receivedSecrets(BytesView received, std::size_t context,
                                const std::vector<Mark> &marks,
                                const std::vector<RecordRun> &carried, bool final);

}  // namespace trace

class TrafficTrace : public ByteTap {
public:
    // Takes one line at a time, without its line feed.
    using LineSink = std::function<void(const std::string &line)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // Unset clock: the system's.
    explicit TrafficTrace(LineSink sink, WallClock clock = {});
    // Writes what is still held.
    ~TrafficTrace() override;
    TrafficTrace(const TrafficTrace &) = delete;
    TrafficTrace &operator=(const TrafficTrace &) = delete;

    // Masks the values these secrets hold (learning those of the write frames it sees into
    // them), and holds received bytes after a settings read request until they learn a record
    // or the command ends. Unset: secrets of the trace's own, learned from the write frames.
    void followSecrets(std::shared_ptr<SecretValues> secrets);
    // With followSecrets(): writes nothing until the secrets learn their first record (or the
    // trace is flushed, or holds more than kHoldLimit bytes), for a run that reads the settings
    // before it is done. A unit may send a copy of a record before anything asked for it (the
    // previous answer again, a late repeat); held, it is masked with the values its own record
    // brings a moment later.
    void holdUntilRecord();
    static constexpr std::size_t kHoldLimit = 1 << 20;

    // A note line ("# text"), after everything sent and received before it.
    void note(std::string_view text);
    // Writes everything held, masked as far as the bytes so far show: the port closed, or the
    // trace ends.
    void flush();

    // ByteTap
    void sent(BytesView bytes) override;
    void received(BytesView bytes) override;
    // A "!" block, masked as sent bytes are.
    void notSent(BytesView bytes) override;
    // A note: "line: 3 framing errors".
    void lineEvents(const LineCounts &changes) override;
    // Noted; a close also writes what was held.
    void opened(const std::string &port) override;
    void closed(bool lineGone) override;

private:
    struct Held {
        std::string stamp;
        bool sent = false;
        bool note = false;
        Bytes bytes;            // a sent block (already masked), a note, or received bytes
                                // that need no masking
        std::size_t begin = 0;  // a received batch held back: its place in m_received
        std::size_t end = 0;
        bool held = false;
        bool notSent = false;  // a sent block that never reached the line
    };
    // A block or note ready but for the value masking.
    struct Out {
        std::string stamp;
        char mark = '<';
        bool note = false;
        Bytes bytes;
    };
    std::string stamp() const;
    void learnRecordLines();
    void write(const Held &item, const std::vector<bool> *secret);
    // Masks known values in what is queued and writes all of it that no later byte can change
    // (with `final`, all of it).
    void drain(bool final);
    void learnWriteFrames(BytesView sent);
    bool awaitingRecord() const;
    void release(bool final);
    void endSettings();
    // Lets go of received bytes that are written and can no longer make a later byte secret.
    void trim(const trace::ReceivedSecrets &found);
    // A request goes out: record runs carried from trimmed bytes start no record after it.
    void boundCarried();

    LineSink m_sink;
    WallClock m_clock;
    // Since the first settings request of a run of them.
    bool m_settings = false;
    Bytes m_received;
    std::size_t m_context = 0;
    std::vector<trace::Mark> m_marks;
    std::vector<trace::RecordRun> m_carried;
    std::deque<Held> m_held;
    // An unfinished debug line at the end of what came outside such a run.
    Bytes m_tail;
    std::deque<Out> m_out;
    std::shared_ptr<SecretValues> m_secrets = std::make_shared<SecretValues>();
    bool m_followed = false;
    bool m_holdUntilRecord = false;
    // Since a settings read request went out, following an engine: what its secrets had
    // learned and ended then.
    std::optional<std::uint64_t> m_awaiting;
};

}  // namespace cid
