#pragma once

// The seams between the engine and whatever hosts it. The Qt window implements them over
// real widgets and a QTimer; cidctl and the tests implement them in memory. Texts cross
// as byte strings in the device's code page, except message-box texts, which are the
// program's own messages in UTF-8.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace cid {

// The reply timer. Its whole contract is what the reply scheme rests on:
//  - assigning the enabled state or the interval it already has does nothing;
//  - assigning a different value restarts the countdown from zero with the then current
//    interval (only when the timer is enabled; a disabled timer just stores the value);
//  - a disabled timer never ticks.
// Implementations keep their own state and call the tick handler on the main thread.
class ReplyTimer {
public:
    virtual ~ReplyTimer() = default;

    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual int interval() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual void setTickHandler(std::function<void()> handler) = 0;
};

// A monotonic clock in milliseconds, for the engine to tell how long it has waited. The window
// and cidctl read the system's steady clock, the virtual-time tests their virtual one.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::int64_t nowMs() const = 0;
    // std::chrono::steady_clock.
    static const MonotonicClock &steady();
};

// Hands a piece of work to the main thread. Thread-safe: any thread may post. Work items run
// on the main thread in the order they were posted (per posting thread, and in one global
// order across threads).
class MainThreadPost {
public:
    virtual ~MainThreadPost() = default;
    virtual void post(std::function<void()> work) = 0;
};

// A modal message box. The call returns when the user has closed it; while it is open the
// main thread keeps handling timer ticks and received bytes.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show(const std::string &utf8Text) = 0;
    // Asks before something that cannot be undone; true only when the user chose to go on.
    // Cancel is the default answer, and closing the box without choosing is cancel too.
    virtual bool confirm(const std::string &utf8Question) = 0;
};

// The serial watch window as the link sees it: the "hex_display" check box, the receive log
// and the reply memo, plus the echo box of the stored send text.
class WatchView {
public:
    virtual ~WatchView() = default;
    virtual bool hexDisplay() const = 0;         // chk_del2 "hex_display"
    virtual void appendLog(BytesView text) = 0;  // mmo1: appended, never replaced
    virtual void setReply(BytesView text) = 0;   // mmo2: replaced with each reply
    virtual void setEcho(BytesView text) = 0;    // edt2: the stored send text
};

// Which of the two link pictures stands in front.
enum class LinkPicture { Closed, Open };  // img1, img2

// What the port connection changes in the main window: the open button's caption and the
// link picture.
class LinkView {
public:
    virtual ~LinkView() = default;
    virtual void setOpenCaption(const std::string &caption) = 0;  // btn_opencom
    virtual void showLinkPicture(LinkPicture picture) = 0;
};

// Who looks at the receive buffer on each reply-timer tick: the command engine. The link's one
// call into the protocol, so the protocol never needs the serial component's headers.
class ReplyHandler {
public:
    virtual ~ReplyHandler() = default;
    // The reply timer fired.
    virtual void checkreply() = 0;
    // Bytes arrived, in order. A handler that owns the reply timer sets it as these require and
    // returns true; otherwise the link starts the timer's collect window itself.
    virtual bool received(BytesView) { return false; }
};

// Lets the engine run while someone waits for it (cidctl's commands, a test): timer ticks,
// received bytes and posted work are handled on the main thread until what is waited for has
// happened. The waiter never sees the loop itself.
class EventPump {
public:
    // No time limit for runUntil.
    static constexpr int kForever = -1;

    virtual ~EventPump() = default;

    // Handles events until done() holds, timeoutMs passes (kForever: never) or a stop is
    // requested. done() is asked before the first wait and after every batch of events.
    // Returns done().
    virtual bool runUntil(const std::function<bool()> &done, int timeoutMs) = 0;

    // True once the user asked the program to stop (SIGINT, SIGTERM). Stays true.
    virtual bool interrupted() const = 0;
};

// One serial port as the port list offers it.
struct SerialPort {
    std::string path;         // what is opened: /dev/ttyUSB0, or a path handed in
    std::string description;  // what the system says the device is (UTF-8, may be empty)
    std::string byId;         // its stable name under /dev/serial/by-id (may be empty)
    // Kept in the list after its line hung up, though the system no longer lists it.
    bool gone = false;

    // "ttyUSB0 — FT232R USB UART (A50285BI)"; the path itself when there is no description.
    std::string label() const;
    bool operator==(const SerialPort &) const = default;
};

// The port combo box cbb_serial, as the port list fills it.
class PortListView {
public:
    // What shownPort() answers when the box shows none of the listed ports.
    static constexpr int kNoPort = -1;     // its text is empty
    static constexpr int kTypedText = -2;  // its text is the user's own

    virtual ~PortListView() = default;
    // Replaces the items with `ports` and shows the one at `select`, which also sets the
    // box's text; kNoPort empties the text, kTypedText leaves it as it is. `picked` tells
    // whether a shown port is the user's choice kept through a change, or the list's own.
    virtual void showPorts(const std::vector<SerialPort> &ports, int select, bool picked) = 0;
    // The index of the listed port the box shows, or kNoPort / kTypedText.
    virtual int shownPort() const = 0;
    // Whether the user picked the shown port (false when the list chose it).
    virtual bool portPicked() const = 0;
};

}  // namespace cid
