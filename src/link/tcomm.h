#pragma once

// TComm: one serial port, opened by name, with a read worker and a write worker.
//
// Thread-safety contract:
//  - Every public member (properties, OpenPort, ClosePort, WriteBytes, the destructor) is
//    called on the owner's thread only, the "main thread".
//  - The two workers touch nothing but what they were handed at start (the descriptor, the
//    close event, the notice target, their settings) and the write queue. They never call
//    the event handlers: they post notices through the MainThreadPost seam, and the handlers
//    run on the main thread, in the order the notices were posted.
//  - The only lock is the write queue's. The close event (an eventfd both workers poll) is the
//    one stop signal; ClosePort sets it, joins both workers, and only then closes descriptors.
//  - A notice still queued when the component is destroyed is dropped unread.
//  - Received data is handed over in batches: one notice carries every read that one system
//    call completed. With onReceiveReads set the owner takes a batch whole; otherwise
//    onReceiveData runs once per read, in order, exactly as if each read had its own notice
//    (a nested event loop in a handler goes on with the next read, not the next batch).
//  - Flow control: the reader stops taking bytes from the kernel while the data it has handed
//    over and the main thread has not yet taken (plus the owner's backlog, see
//    setReceiveBacklog) reach kReceiveHighWater, and goes on once the main thread has brought
//    them under kReceiveLowWater. Meanwhile the kernel holds the rest: a pty blocks its writer,
//    a USB device is throttled, a UART overruns (reported as a line error). The main thread
//    wakes the reader through an eventfd it polls beside the close event.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/expected.h"
#include "base/seams.h"
#include "link/linecounts.h"
#include "link/linesettings.h"
#include "link/sysapi.h"

namespace cid {

namespace detail {
struct CommShared;  // what the workers of one open port share with the component
struct CommTarget;  // the notice target: main-thread end of posted notices
}  // namespace detail

// The notices the workers post, by their historical message numbers.
enum class Notice : std::uint16_t {
    ReceiveData = 1025,
    LineEvents = 1026,  // line errors and modem-line changes, counted
    RequestHangup = 1027,
    SendDataEmpty = 1029,
    WriteFailed = 1030,
};

// A write the line refused: why, and the bytes that never reached it (the rest of the block
// under way and every block queued behind it), in the order they were handed over.
struct WriteFailure {
    Error error;
    Bytes unsent;
};

// The completed reads one data notice carries: their bytes back to back, and where each read
// ends. With one byte per read (the usual setting) no ends are kept: every byte is a read.
class ReceivedReads {
public:
    // Room for this many bytes, so a burst is not grown byte by byte.
    void reserve(std::size_t bytes) { m_bytes.reserve(bytes); }
    // Adds one completed read (never empty).
    void add(BytesView read);
    BytesView bytes() const { return m_bytes; }
    bool empty() const { return m_bytes.empty(); }
    // True when every read is a single byte.
    bool singleBytes() const { return m_ends.empty(); }
    std::size_t count() const { return m_ends.empty() ? m_bytes.size() : m_ends.size(); }
    BytesView read(std::size_t index) const;

private:
    Bytes m_bytes;
    std::vector<std::uint32_t> m_ends;  // end offset of each read; empty while all are one byte
};

// The most the reader takes from the kernel in one system call.
inline constexpr std::size_t kReadChunk = 4096;
// Flow control of the receive path, in bytes handed to the main thread and not yet taken.
inline constexpr std::size_t kReceiveHighWater = 512 * 1024;
inline constexpr std::size_t kReceiveLowWater = 128 * 1024;
// How much of the owner's backlog counts toward the marks. The backlog is emptied by the
// owner's own timing, which may be stopped; queued notices are always taken. Counting the
// backlog only up to this much keeps the reader from waiting on something that may never come.
inline constexpr std::size_t kReceiveBacklogCounted = 64 * 1024;

class TComm {
public:
    using ReceiveReadsEvent = std::function<void(TComm &sender, const ReceivedReads &reads)>;
    using ReceiveDataEvent =
        std::function<void(TComm &sender, const std::uint8_t *buffer, std::uint16_t length)>;
    using LineEventsEvent = std::function<void(TComm &sender, const LineCounts &changes)>;
    using WriteFailedEvent = std::function<void(TComm &sender, const WriteFailure &failure)>;
    using NotifyEvent = std::function<void(TComm &sender)>;

    explicit TComm(MainThreadPost &post, const SysApi &sys = SysApi::system());
    // Closes an open port first, so no worker outlives its component.
    ~TComm();
    TComm(const TComm &) = delete;
    TComm &operator=(const TComm &) = delete;

    // Opens the port named by commName with the line settings and starts both workers. Every
    // failure comes back the same way: the error's kind says what went wrong (NotFound,
    // Permission, Busy for a port held elsewhere, Invalid for something that is no terminal,
    // Unsupported for a speed or format the port would not take, Io, Other), its message is the
    // whole text ("Error opening serial port: in use") and sysErrno the system's errno, if any.
    // A failed open leaves the component closed, except "This serial port already opened",
    // which leaves the open port as it was.
    Status OpenPort();
    void ClosePort();
    // True when the block was queued for the write worker. False with no write worker (closed,
    // or the worker has ended after a line failure) or a count of 0.
    bool WriteBytes(const std::uint8_t *data, std::uint16_t count);

    bool portOpen() const { return m_fd >= 0; }
    // The device the port name stands for: a bare name is a device under /dev, anything with a
    // slash a path.
    std::string portPath() const;
    const std::string &commName() const { return m_commName; }
    void setCommName(std::string name) { m_commName = std::move(name); }
    // Bytes per completed read (0: the buffer size; more than the buffer size: ignored).
    std::uint16_t inputLen() const { return m_inputLen; }
    void setInputLen(std::uint16_t len);
    std::uint16_t inBufferSize() const { return m_inBufferSize; }
    void setInBufferSize(std::uint16_t size);

    const LineSettings &lineSettings() const { return m_line; }
    // Stores the settings and, on an open port whose settings change, applies them at once and
    // reads them back. A port that refuses them (an unsupported speed, a driver that keeps
    // another format) keeps what it had, and so do we: the error says what it would not take.
    Status setLineSettings(const LineSettings &line);

    // Read timing, in ms: a read of more than one byte completes when this much passes between
    // two bytes (0: no limit), or when multiplier * length + constant has passed since it began
    // (both 0: no limit). Stored only when it differs, used by an open port at once.
    struct ReadTiming {
        std::uint32_t interval = 100;
        std::uint32_t totalMultiplier = 0;
        std::uint32_t totalConstant = 0;
        bool operator==(const ReadTiming &) const = default;
    };
    const ReadTiming &readTiming() const { return m_timing; }
    void setReadTiming(const ReadTiming &timing);

    // Bytes the owner has taken from data notices and not yet used up (a receive buffer waiting
    // for its timer). They count toward the reader's marks, up to kReceiveBacklogCounted.
    void setReceiveBacklog(std::size_t bytes);
    // Bytes handed to the main thread in data notices not yet taken (0 while closed).
    std::size_t receiveQueued() const;

    // Events, raised on the main thread. With onReceiveReads set, a batch of reads goes to it
    // whole and onReceiveData is not raised. A failed write raises onWriteFailed, then
    // onRequestHangup: the write worker has ended.
    ReceiveReadsEvent onReceiveReads;
    ReceiveDataEvent onReceiveData;
    LineEventsEvent onLineEvents;
    WriteFailedEvent onWriteFailed;
    NotifyEvent onRequestHangup;
    NotifyEvent onSendDataEmpty;

    // How many times the line settings were written to the port (for the change-only rule).
    int lineSettingsApplied() const { return m_lineApplied; }
    // The terminal attributes as last written to the port and read back.
    const termios &appliedTermios() const { return m_applied; }
    // Whether the descriptor is a serial port rather than some other terminal. A port that is
    // not one gets the attributes it had at open back when it is closed.
    static bool isSerialPort(const SysApi &sys, int fd);

private:
    Status applyLineSettings(const LineSettings &line);
    void applyReadTiming();
    void stopWorker(std::thread &worker, int queue);
    void releasePort();

    MainThreadPost &m_post;
    const SysApi &m_sys;
    std::shared_ptr<detail::CommTarget> m_target;
    std::shared_ptr<detail::CommShared> m_shared;

    std::uint16_t m_inputLen = 1;
    std::uint16_t m_inBufferSize = 2048;
    std::string m_commName = "COM1";
    LineSettings m_line;
    ReadTiming m_timing;

    int m_fd = -1;
    int m_closeEvent = -1;
    std::thread m_reader;
    std::thread m_writer;
    termios m_applied{};
    termios m_found{};              // the attributes the port had when it was opened
    bool m_restoreAtClose = false;  // put m_found back at close: not a serial port
    int m_lineApplied = 0;
};

}  // namespace cid
