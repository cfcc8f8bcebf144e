#pragma once

#include "base/bytes.h"
#include "base/seams.h"

namespace cid {

// The receive buffer: the bytes gathered since the last tick of the reply timer, and their
// echo in the watch window.
class Trecdata {
public:
    explicit Trecdata(WatchView &watch) : m_watch(watch) {}

    // The text form of the most recent byte: the byte itself, or two hexadecimal digits.
    const Bytes &lastitem() const { return m_lastitem; }
    void setLastitem(Bytes item) { m_lastitem = std::move(item); }
    // Everything appended since the last clear. No length limit; may hold 0x00 and 0xFF.
    const Bytes &received() const { return m_received; }
    // The reply timer's interval after a byte arrives.
    int collectms() const { return m_collectms; }
    void setCollectms(int ms) { m_collectms = ms; }

    void appenditem() { m_received += m_lastitem; }
    // What appenditem would leave after one item per byte: the items of many bytes at once.
    void appenditems(BytesView items) { m_received.append(items); }
    void logitem() { m_watch.appendLog(m_lastitem); }
    // The reply memo shows 0x00 and 0xFF as spaces; everything else as it came.
    void showreceived();
    // A buffer that grew large in a flood gives its memory back when emptied.
    void clearreceived();

private:
    WatchView &m_watch;
    Bytes m_lastitem;
    Bytes m_received;
    int m_collectms = 100;
};

}  // namespace cid
