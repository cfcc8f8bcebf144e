#include "qtbridge/qteventpump.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace cid {

namespace {

// The self-pipe: a signal handler may only write to a descriptor; the loop watches the other
// end. -1 while no pump watches signals.
volatile sig_atomic_t g_signalWriteFd = -1;
int g_signalReadFd = -1;
volatile sig_atomic_t g_stopSignalled = 0;

extern "C" void onStopSignal(int signal)
{
    // The first signal is the one the program ends by.
    if (g_stopSignalled == 0)
        g_stopSignalled = signal;
    const int savedErrno = errno;
    const int fd = g_signalWriteFd;
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

bool stopSignalled()
{
    return g_stopSignalled != 0;
}

int stopSignalNumber()
{
    return g_stopSignalled;
}

QtEventPump::QtEventPump()
    : m_loop(std::make_unique<QEventLoop>()), m_dispatcher(QAbstractEventDispatcher::instance())
{
}

void QtEventPump::interrupt()
{
    m_interrupted = true;
    // Wakes a wait that is under way; one that starts later sees the flag first.
    if (m_dispatcher)
        m_dispatcher->wakeUp();
}

QtEventPump::~QtEventPump()
{
    if (!m_ownsPipe)
        return;
    for (const auto &[number, previous] : m_previous)
        ::sigaction(number, &previous, nullptr);
    m_notifier.reset();
    const int writeFd = g_signalWriteFd;
    g_signalWriteFd = -1;
    ::close(writeFd);
    ::close(g_signalReadFd);
    g_signalReadFd = -1;
}

bool QtEventPump::stopOnSignals(std::initializer_list<int> stopSignals)
{
    if (!m_ownsPipe) {
        if (g_signalReadFd >= 0)
            return false;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        g_signalReadFd = fds[0];
        g_signalWriteFd = fds[1];
        m_ownsPipe = true;
        m_notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { takeSignals(); });
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that blocks (a write to a full pipe, say) ends with EINTR, so that
    // a stop is never held up by it. Our own loops on EINTR look at stopSignalled().
    action.sa_flags = 0;
    for (int number : stopSignals) {
        struct sigaction previous {};
        if (::sigaction(number, &action, &previous) == 0)
            m_previous.emplace_back(number, previous);
    }
    return true;
}

void QtEventPump::takeSignals()
{
    char buffer[64];
    while (::read(g_signalReadFd, buffer, sizeof buffer) > 0) {
    }
    m_interrupted = true;
}

bool QtEventPump::runUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    // Only there to end the wait below when the time is up and nothing else happens. Started
    // again whenever it has fired, in case it fired a little before the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);

    while (!done()) {
        if (m_interrupted || deadline.hasExpired())
            return false;
        if (timeoutMs >= 0 && !wake.isActive())
            wake.start(std::max<qint64>(1, deadline.remainingTime()));
        m_loop->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace cid
