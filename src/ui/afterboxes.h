#pragma once

// The engine reports an end before its message box opens, and a box runs the event loop while
// it is open: whatever the window does next after an end (the next read of a chain) waits
// until the user has closed every box, as between two clicks.

#include <functional>

class QObject;

namespace cid::ui {

// Runs `step` from the event loop once no modal window is open; never when `context` is gone.
void whenNoBoxIsOpen(QObject *context, std::function<void()> step);

}  // namespace cid::ui
