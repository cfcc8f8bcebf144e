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

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/seams.h"
#include "link/sysapi.h"

namespace cid {

namespace detail {
struct CommShared;  // what the workers of one open port share with the component
struct CommTarget;  // the notice target: main-thread end of posted notices
}  // namespace detail

// Raised by OpenPort for the two open failures that are meant to be caught by the caller.
class ECommsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TByteSize : std::uint8_t { _5, _6, _7, _8 };
enum class TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TStopBits : std::uint8_t { _1, _1_5, _2 };
enum class TDtrControl : std::uint8_t { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl : std::uint8_t {
    RtsEnable,
    RtsDisable,
    RtsHandshake,
    RtsTransmissionAvailable
};

// The notices the workers post, by their historical message numbers.
enum class Notice : std::uint16_t {
    ReceiveData = 1025,
    ReceiveError = 1026,
    RequestHangup = 1027,
    ModemStateChange = 1028,
    SendDataEmpty = 1029,
};

// Line-error flags of the error notice.
inline constexpr std::uint32_t kLineErrorOverrun = 0x0002;
inline constexpr std::uint32_t kLineErrorParity = 0x0004;
inline constexpr std::uint32_t kLineErrorFrame = 0x0008;
inline constexpr std::uint32_t kLineErrorBreak = 0x0010;
// Modem bits of the modem notice.
inline constexpr std::uint32_t kModemRing = 4;
inline constexpr std::uint32_t kModemCarrier = 8;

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
    using ReceiveErrorEvent = std::function<void(TComm &sender, std::uint32_t eventMask)>;
    using ModemStateChangeEvent = std::function<void(TComm &sender, std::uint32_t modemEvent)>;
    using NotifyEvent = std::function<void(TComm &sender)>;

    explicit TComm(MainThreadPost &post, const SysApi &sys = SysApi::system());
    // Closes an open port first, so no worker outlives its component.
    ~TComm();
    TComm(const TComm &) = delete;
    TComm &operator=(const TComm &) = delete;

    void OpenPort();
    void ClosePort();
    // True when the block was queued for the write worker. False with no write worker (closed,
    // or the worker has ended after a line failure) or a count of 0.
    bool WriteBytes(const std::uint8_t *data, std::uint16_t count);

    // --- properties ---
    bool portOpen() const { return m_fd >= 0; }
    void setPortOpen(bool open);
    std::uint8_t commPort() const { return m_commPort; }
    void setCommPort(std::uint8_t port);
    const std::string &portOpenError() const { return m_portOpenError; }
    void setPortOpenError(std::string text) { m_portOpenError = std::move(text); }
    // The system's reason for the last open failure (an errno text, or "in use"), kept beside
    // PortOpenError for whoever wants to show it. Cleared with PortOpenError.
    const std::string &portOpenReason() const { return m_portOpenReason; }
    // The errno behind the last open failure (EBUSY for a port another holder has locked,
    // ENOTTY for a device that is no terminal), 0 when the last open worked or failed for no
    // system reason. Cleared with PortOpenError.
    int portOpenErrno() const { return m_portOpenErrno; }
    // The device the port name stands for: a bare name is a device under /dev, anything with a
    // slash a path.
    std::string portPath() const;
    const Bytes &output() const { return m_output; }
    void setOutput(Bytes text);
    std::uint16_t inputLen() const { return m_inputLen; }
    void setInputLen(std::uint16_t len);
    std::uint16_t inBufferSize() const { return m_inBufferSize; }
    void setInBufferSize(std::uint16_t size);
    const std::string &commName() const { return m_commName; }
    void setCommName(std::string name) { m_commName = std::move(name); }

    // Line settings: a new value is stored only when it differs, and is applied to an open
    // port at once.
    std::uint32_t baudRate() const { return m_line.baudRate; }
    void setBaudRate(std::uint32_t v) { setLine(m_line.baudRate, v); }
    bool parityCheck() const { return m_line.parityCheck; }
    void setParityCheck(bool v) { setLine(m_line.parityCheck, v); }
    bool outxCtsFlow() const { return m_line.outxCtsFlow; }
    void setOutxCtsFlow(bool v) { setLine(m_line.outxCtsFlow, v); }
    bool outxDsrFlow() const { return m_line.outxDsrFlow; }
    void setOutxDsrFlow(bool v) { setLine(m_line.outxDsrFlow, v); }
    TDtrControl dtrControl() const { return m_line.dtrControl; }
    void setDtrControl(TDtrControl v) { setLine(m_line.dtrControl, v); }
    bool dsrSensitivity() const { return m_line.dsrSensitivity; }
    void setDsrSensitivity(bool v) { setLine(m_line.dsrSensitivity, v); }
    bool txContinueOnXoff() const { return m_line.txContinueOnXoff; }
    void setTxContinueOnXoff(bool v) { setLine(m_line.txContinueOnXoff, v); }
    bool outxXonXoffFlow() const { return m_line.outxXonXoffFlow; }
    void setOutxXonXoffFlow(bool v) { setLine(m_line.outxXonXoffFlow, v); }
    bool inxXonXoffFlow() const { return m_line.inxXonXoffFlow; }
    void setInxXonXoffFlow(bool v) { setLine(m_line.inxXonXoffFlow, v); }
    bool replaceWhenParityError() const { return m_line.replaceWhenParityError; }
    void setReplaceWhenParityError(bool v) { setLine(m_line.replaceWhenParityError, v); }
    bool ignoreNullChar() const { return m_line.ignoreNullChar; }
    void setIgnoreNullChar(bool v) { setLine(m_line.ignoreNullChar, v); }
    TRtsControl rtsControl() const { return m_line.rtsControl; }
    void setRtsControl(TRtsControl v) { setLine(m_line.rtsControl, v); }
    std::uint16_t xonLimit() const { return m_line.xonLimit; }
    void setXonLimit(std::uint16_t v) { setLine(m_line.xonLimit, v); }
    std::uint16_t xoffLimit() const { return m_line.xoffLimit; }
    void setXoffLimit(std::uint16_t v) { setLine(m_line.xoffLimit, v); }
    TByteSize byteSize() const { return m_line.byteSize; }
    void setByteSize(TByteSize v) { setLine(m_line.byteSize, v); }
    TParity parity() const { return m_line.parity; }
    void setParity(TParity v) { setLine(m_line.parity, v); }
    TStopBits stopBits() const { return m_line.stopBits; }
    void setStopBits(TStopBits v) { setLine(m_line.stopBits, v); }
    char xonChar() const { return m_line.xonChar; }
    void setXonChar(char v) { setLine(m_line.xonChar, v); }
    char xoffChar() const { return m_line.xoffChar; }
    void setXoffChar(char v) { setLine(m_line.xoffChar, v); }
    char replacedChar() const { return m_line.replacedChar; }
    void setReplacedChar(char v) { setLine(m_line.replacedChar, v); }

    // Timeouts, in ms: stored only when they differ, re-applied to an open port at once.
    std::uint32_t readIntervalTimeout() const { return m_timeouts.readInterval; }
    void setReadIntervalTimeout(std::uint32_t v) { setTimeout(m_timeouts.readInterval, v); }
    std::uint32_t readTotalTimeoutMultiplier() const { return m_timeouts.readTotalMultiplier; }
    void setReadTotalTimeoutMultiplier(std::uint32_t v)
    {
        setTimeout(m_timeouts.readTotalMultiplier, v);
    }
    std::uint32_t readTotalTimeoutConstant() const { return m_timeouts.readTotalConstant; }
    void setReadTotalTimeoutConstant(std::uint32_t v)
    {
        setTimeout(m_timeouts.readTotalConstant, v);
    }
    std::uint32_t writeTotalTimeoutMultiplier() const { return m_timeouts.writeTotalMultiplier; }
    void setWriteTotalTimeoutMultiplier(std::uint32_t v)
    {
        setTimeout(m_timeouts.writeTotalMultiplier, v);
    }
    std::uint32_t writeTotalTimeoutConstant() const { return m_timeouts.writeTotalConstant; }
    void setWriteTotalTimeoutConstant(std::uint32_t v)
    {
        setTimeout(m_timeouts.writeTotalConstant, v);
    }

    // Bytes the owner has taken from data notices and not yet used up (a receive buffer waiting
    // for its timer). They count toward the reader's marks, up to kReceiveBacklogCounted.
    void setReceiveBacklog(std::size_t bytes);
    // Bytes handed to the main thread in data notices not yet taken (0 while closed).
    std::size_t receiveQueued() const;

    // Events, raised on the main thread. With onReceiveReads set, a batch of reads goes to it
    // whole and onReceiveData is not raised.
    ReceiveReadsEvent onReceiveReads;
    ReceiveDataEvent onReceiveData;
    ReceiveErrorEvent onReceiveError;
    ModemStateChangeEvent onModemStateChange;
    NotifyEvent onRequestHangup;
    NotifyEvent onSendDataEmpty;

    // How many times the line settings were written to the port (for the change-only rule).
    int lineSettingsApplied() const { return m_lineApplied; }
    int timeoutsApplied() const { return m_timeoutsApplied; }
    // The terminal attributes as last written to the port.
    const termios &appliedTermios() const { return m_applied; }
    // Whether the descriptor is a serial port rather than some other terminal. A port that is
    // not one gets the attributes it had at open back when it is closed.
    static bool isSerialPort(const SysApi &sys, int fd);

private:
    struct LineSettings {
        std::uint32_t baudRate = 9600;
        bool parityCheck = false;
        bool outxCtsFlow = false;
        bool outxDsrFlow = false;
        TDtrControl dtrControl = TDtrControl::DtrDisable;
        bool dsrSensitivity = false;
        bool txContinueOnXoff = false;
        bool outxXonXoffFlow = false;
        bool inxXonXoffFlow = false;
        bool replaceWhenParityError = false;
        bool ignoreNullChar = false;
        TRtsControl rtsControl = TRtsControl::RtsDisable;
        std::uint16_t xonLimit = 500;
        std::uint16_t xoffLimit = 500;
        TByteSize byteSize = TByteSize::_8;
        TParity parity = TParity::None;
        TStopBits stopBits = TStopBits::_1;
        char xonChar = 0x11;
        char xoffChar = 0x13;
        char replacedChar = 0x00;
    };
    struct Timeouts {
        std::uint32_t readInterval = 100;
        std::uint32_t readTotalMultiplier = 0;
        std::uint32_t readTotalConstant = 0;
        std::uint32_t writeTotalMultiplier = 0;
        std::uint32_t writeTotalConstant = 0;
    };
    template <typename T>
    void setLine(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        if (portOpen())
            applyLineSettings();
    }
    void setTimeout(std::uint32_t &field, std::uint32_t value)
    {
        if (field == value)
            return;
        field = value;
        if (portOpen())
            applyTimeouts();
    }
    void applyLineSettings();
    void applyTimeouts();
    void fail(const char *text, std::string reason, int err);
    void stopWorker(std::thread &worker, int queue);
    void releasePort();

    MainThreadPost &m_post;
    const SysApi &m_sys;
    std::shared_ptr<detail::CommTarget> m_target;
    std::shared_ptr<detail::CommShared> m_shared;

    std::uint8_t m_commPort = 1;
    std::string m_portOpenError;
    std::string m_portOpenReason;
    int m_portOpenErrno = 0;
    Bytes m_output;
    std::uint16_t m_inputLen = 1;
    std::uint16_t m_inBufferSize = 2048;
    std::string m_commName = "COM1";
    LineSettings m_line;
    Timeouts m_timeouts;

    int m_fd = -1;
    int m_closeEvent = -1;
    std::thread m_reader;
    std::thread m_writer;
    termios m_applied{};
    termios m_found{};              // the attributes the port had when it was opened
    bool m_restoreAtClose = false;  // put m_found back at close: not a serial port
    int m_lineApplied = 0;
    int m_timeoutsApplied = 0;
};

}  // namespace cid
