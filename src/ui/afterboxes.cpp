/*
 * Runs a step from the event loop once no modal box is open, checking again every 50 ms.
 */
#include "ui/afterboxes.h"

#include <QApplication>
#include <QTimer>

namespace cid::ui {

void whenNoBoxIsOpen(QObject *context, std::function<void()> step)
{
    // The zero-delay first shot lets a box opened right after this call be seen as open.
    QTimer::singleShot(0, context, [context, step = std::move(step)]() mutable {
        if (QApplication::activeModalWidget()) {
            QTimer::singleShot(50, context, [context, step = std::move(step)]() mutable {
                whenNoBoxIsOpen(context, std::move(step));
            });
            return;
        }
        step();
    });
}

}  // namespace cid::ui
