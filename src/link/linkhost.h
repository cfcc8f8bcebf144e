#pragma once

// The link host: owns the serial component cm1 and drives the reply timer tmr1. Each received
// byte lands in the receive buffer and (re)arms the timer; each tick hands the buffer to the
// reply handler, shows it in the watch window and empties it.
//
// Reply timing. The reply handler owns the timer (protocol/exchange.h); the rule below is the
// one it keeps for a well-behaved unit, and the one the host applies itself when no handler
// takes the timer. The engine arms the timer with 500 ms when it sends a request. The first byte
// that arrives switches the interval to 100 ms, which restarts the countdown; later bytes set
// the same values again and so change nothing. A reply is therefore examined 100 ms after its
// first byte, not after its last: a device that spreads a reply over more than 100 ms has it
// split over two ticks. Silence ticks at 500 ms with an empty buffer. Bytes that arrive with
// nothing pending start the stopped timer at 100 ms and are handed over on their own tick.
//
// Everything here runs on the main thread.

#include <functional>
#include <memory>

#include "base/seams.h"
#include "link/bytetap.h"
#include "link/tcomm.h"
#include "link/tcomtest.h"
#include "link/trecdata.h"

namespace cid {

class LinkHost {
public:
    struct Seams {
        MainThreadPost &post;
        ReplyTimer &timer;
        WatchView &watch;
        LinkView &linkView;
        MessageBox &messageBox;
    };

    // Creates the connection and the receive buffer and gives cm1 the line settings of the
    // device link: 115200 bit/s, 8 data bits, no parity, one stop bit, no flow control, DTR
    // and RTS held low, one byte per read, 100 ms between bytes.
    explicit LinkHost(const Seams &seams, const SysApi &sys = SysApi::system());
    // The timer is the host's and may outlive us: it is stopped and let go of here.
    ~LinkHost();
    LinkHost(const LinkHost &) = delete;
    LinkHost &operator=(const LinkHost &) = delete;

    void setReplyHandler(ReplyHandler *handler) { m_handler = handler; }
    // Hears every byte received and every block sent; nullptr: nobody. The tap must outlive
    // its setting.
    void setTap(ByteTap *tap)
    {
        m_tap = tap;
        m_comtest.setTap(tap);
    }

    // The engine's side of a failed write: the error once the write worker gave up (the
    // hang-up notice follows). The bytes that did not go out have gone to the tap as not sent.
    std::function<void(const Error &error)> onWriteFailed;
    // The line's error and modem-line counters changed: by `changes` in this notice, `total`
    // since the port was opened (see resetLineCounts).
    std::function<void(const LineCounts &changes, const LineCounts &total)> onLineEvents;
    const LineCounts &lineCounts() const { return m_lineCounts; }
    // A port that opens starts its counts afresh: an earlier port's trouble is not this one's.
    void resetLineCounts() { m_lineCounts = {}; }

    TComm &cm1() { return m_cm1; }
    ReplyTimer &tmr1() { return m_timer; }
    Tcomtest &comtest() { return m_comtest; }
    Trecdata &recdata() { return m_recdata; }

    void cm1ReceiveData(TComm &sender, const std::uint8_t *buffer, std::uint16_t length);
    // A batch of reads in one call, with the same effect as cm1ReceiveData once per read.
    void cm1ReceiveReads(TComm &sender, const ReceivedReads &reads);
    void tmr1Timer();

private:
    // The received bytes go to the reply handler, which sets the timer; without one the timer
    // is started here.
    void handOver(BytesView bytes);

    ReplyTimer &m_timer;
    WatchView &m_watch;
    TComm m_cm1;
    Trecdata m_recdata;
    Tcomtest m_comtest;
    ReplyHandler *m_handler = nullptr;
    ByteTap *m_tap = nullptr;
    LineCounts m_lineCounts;
};

}  // namespace cid
