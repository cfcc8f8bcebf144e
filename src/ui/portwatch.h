#pragma once

// Follows serial adapters as they come and go: the link layer's inotify watcher on the main
// thread's event loop. A burst of events (the node, then udev's by-id names a moment later)
// gives one changed() a short while after its first event; the wait is not stretched by the
// events that follow, so a device folder that never goes quiet still has the list read.

#include <QObject>
#include <QTimer>

#include <memory>

#include "link/portlist.h"

class QSocketNotifier;

namespace cid::ui {

class PortWatch : public QObject {
    Q_OBJECT
public:
    // How long after the first of a burst of device events the list is read again. Unplugging a
    // hub or a two-port adapter gives a few events in a row; udev adds the by-id names tens of
    // milliseconds after the node.
    static constexpr int kSettleMs = 150;

    explicit PortWatch(const PortRoots &roots, QObject *parent = nullptr);
    ~PortWatch() override;

    // False when the device folder cannot be watched; the list then stays as filled at start.
    bool watching() const { return m_notifier != nullptr; }
    const std::string &error() const { return m_watcher.error(); }

    // Asks for a changed() after the settle time, as a device event would (the port was
    // closed, so an entry kept for it may go now).
    void poke() { settle(); }

signals:
    void changed();

private:
    void settle()
    {
        if (!m_settle.isActive())
            m_settle.start();
    }

    PortWatcher m_watcher;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_settle;
};

}  // namespace cid::ui
