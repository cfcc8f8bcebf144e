#include "qtbridge/qtpost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <chrono>

namespace cid {

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

// The hidden object on the target thread whose events carry the wake-ups.
class QtPost::Receiver : public QObject {
public:
    explicit Receiver(QtPost &owner) : m_owner(owner) {}

    bool event(QEvent *e) override
    {
        // A wake-up is made on the posting thread under the queue's lock; taking that lock
        // before looking at the event orders the two through a lock of our own. Qt's queue
        // between them has its own lock, but a race detector cannot see into Qt.
        bool wake = false;
        {
            std::lock_guard lock(m_owner.m_mutex);
            wake = e->type() == kWakeEvent;
        }
        if (!wake)
            return QObject::event(e);
        m_owner.runQueued();
        return true;
    }

private:
    QtPost &m_owner;
};

QtPost::QtPost(Target target) : m_receiver(std::make_unique<Receiver>(*this))
{
    // A QObject lives where it was made; the main thread's post may be made anywhere.
    if (target == Target::CurrentThread)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        m_receiver->moveToThread(app->thread());
}

// The receiver goes first: Qt drops the wake-ups still posted to it, so none can run the
// queue of a half-destroyed owner.
QtPost::~QtPost()
{
    m_receiver.reset();
}

void QtPost::post(std::function<void()> work)
{
    QEvent *wake = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        if (!m_wakePosted)
            wake = new QEvent(kWakeEvent);
        m_wakePosted = true;
    }
    if (wake)
        QCoreApplication::postEvent(m_receiver.get(), wake);
}

void QtPost::runQueued()
{
    // Posts from now on need a wake-up of their own: a work item may run a nested event loop
    // (a modal message box), and that loop must go on running what arrives meanwhile. Items
    // are taken one at a time, so a nested run continues the same order.
    {
        std::lock_guard lock(m_mutex);
        m_wakePosted = false;
    }
    // A flood (a reader posting a notice per burst, as fast as a pty goes) could keep this loop
    // busy without end. After a slice of time the rest waits for a fresh wake-up, so timers and
    // painting get their turn in between. One item may be a whole burst and cost far more than
    // a look at the clock, so the clock is read after every item.
    constexpr auto kSlice = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + kSlice;
    for (bool first = true;; first = false) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                return;
            if (!first && std::chrono::steady_clock::now() > deadline) {
                if (!m_wakePosted) {
                    m_wakePosted = true;
                    QCoreApplication::postEvent(m_receiver.get(), new QEvent(kWakeEvent));
                }
                return;
            }
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
    }
}

}  // namespace cid
