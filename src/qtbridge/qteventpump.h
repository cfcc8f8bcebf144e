#pragma once

// cidctl's event pump over Qt's event loop, plus the stop signals.
//
// runUntil processes events the way a modal message box does, in a nested loop on the main
// thread: timer ticks, posted work and socket notices are handled while a command waits.
//
// Only one pump may watch signals at a time: the signal handler writes to one process-wide
// pipe. Create, use and destroy the pump on one thread, after the QCoreApplication: the main
// thread, or a worker thread (a std::thread too; the pump gives it an event loop of its own)
// with a pump that watches no signals. interrupt() alone may be called from any thread.

#include <signal.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "base/seams.h"

class QAbstractEventDispatcher;
class QEventLoop;
class QSocketNotifier;

namespace cid {

// True once a signal some pump watches (stopOnSignals) has come, in this process. Stays true.
// Safe to ask anywhere, also while the signal is still on its way to the loop.
bool stopSignalled();
// Which signal that was (the first, when several came); 0 while none came.
int stopSignalNumber();

// The EventPump seam on Qt's event loop.
class QtEventPump : public EventPump {
public:
    QtEventPump();
    ~QtEventPump() override;
    QtEventPump(const QtEventPump &) = delete;
    QtEventPump &operator=(const QtEventPump &) = delete;

    bool runUntil(const std::function<bool()> &done, int timeoutMs) override;
    bool interrupted() const override { return m_interrupted.load(); }

    // Ends the wait under way and every later one, as a stop signal does. Thread-safe: the
    // thread that waits is woken wherever the call comes from.
    void interrupt();

    // From now on the given signals end every wait and make interrupted() true, instead of
    // killing the process, so the caller can close the port and leave cleanly. Returns false
    // (and changes nothing) when the signal pipe cannot be made or another pump holds it. The
    // pump's destruction gives the signals their former handling back.
    bool stopOnSignals(std::initializer_list<int> stopSignals);

private:
    void takeSignals();

    // Made first: it gives a thread without one its event dispatcher.
    std::unique_ptr<QEventLoop> m_loop;
    QAbstractEventDispatcher *m_dispatcher = nullptr;  // the pump's thread's
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::atomic<bool> m_interrupted = false;
    bool m_ownsPipe = false;
    std::vector<std::pair<int, struct sigaction>> m_previous;
};

}  // namespace cid
