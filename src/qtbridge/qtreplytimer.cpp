#include "qtbridge/qtreplytimer.h"

namespace cid {

QtReplyTimer::QtReplyTimer()
{
    // Coarse timers may fire 5 % early or late; the 100 ms collect window is part of the
    // protocol, so ask for the exact interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(false);
    m_timer.setInterval(m_interval);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
}

QtReplyTimer::~QtReplyTimer() = default;

void QtReplyTimer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

void QtReplyTimer::setInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    // A stopped QTimer only stores the value; a running one restarts its countdown, which is
    // what a changed interval must do.
    m_timer.setInterval(ms);
}

void QtReplyTimer::tick()
{
    if (m_handler)
        m_handler();
}

}  // namespace cid
