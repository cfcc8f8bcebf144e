#pragma once

// The reply timer over a QTimer. QTimer::setInterval restarts an active timer even when the
// value does not change (Qt 6.4), and QTimer::start always restarts; the reply scheme needs a
// set that changes nothing to leave the countdown alone. So the wrapper keeps the enabled
// state and the interval itself and passes only real changes on to the QTimer.
//
// Lives on one thread: create, set and destroy it there; ticks arrive there too. That is the
// main thread, or a worker thread whose own QtEventPump (made first) gives it an event loop.

#include <QTimer>

#include <functional>

#include "base/seams.h"

namespace cid {

// The ReplyTimer seam on Qt's event loop.
class QtReplyTimer : public ReplyTimer {
public:
    QtReplyTimer();
    ~QtReplyTimer() override;
    QtReplyTimer(const QtReplyTimer &) = delete;
    QtReplyTimer &operator=(const QtReplyTimer &) = delete;

    bool enabled() const override { return m_enabled; }
    void setEnabled(bool on) override;
    int interval() const override { return m_interval; }
    void setInterval(int ms) override;
    void setTickHandler(std::function<void()> handler) override { m_handler = std::move(handler); }

private:
    void tick();

    QTimer m_timer;
    std::function<void()> m_handler;
    bool m_enabled = false;
    int m_interval = 100;
};

}  // namespace cid
