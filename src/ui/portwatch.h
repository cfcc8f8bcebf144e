#pragma once

// Follows serial adapters as they come and go: the link layer's inotify watcher on the main
// thread's event loop. A burst of events (the node, then udev's by-id names a moment later)
// gives one changed() after the line has been quiet for a short while.

#include <QObject>
#include <QTimer>

#include <memory>

#include "link/portlist.h"

class QSocketNotifier;

namespace cid::ui {

class PortWatch : public QObject {
    Q_OBJECT
public:
    // How long a burst of device events may last before the list is read again. Unplugging a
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
    void poke() { m_settle.start(); }

signals:
    void changed();

private:
    PortWatcher m_watcher;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_settle;
};

}  // namespace cid::ui
