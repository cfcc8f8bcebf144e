/*
 * Puts the link layer's watcher on the Qt event loop: when its descriptor turns readable and it
 * reports changes, the single-shot settle timer starts if idle and fires changed().
 */
#include "ui/portwatch.h"

#include <QSocketNotifier>

namespace cid::ui {

PortWatch::PortWatch(const PortRoots &roots, QObject *parent) : QObject(parent), m_watcher(roots)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PortWatch::changed);
    // Without a start there is no notifier, so watching() says false.
    if (!m_watcher.start())
        return;
    m_notifier = new QSocketNotifier(m_watcher.fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (m_watcher.takeChanges())
            settle();
    });
}

PortWatch::~PortWatch()
{
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    m_notifier = nullptr;
}

}  // namespace cid::ui
