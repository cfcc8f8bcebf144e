#pragma once

// What cidctl's commands need of the host's event loop: a way to let the engine run (timer
// ticks, received bytes, posted work) until something they wait for has happened. The commands
// never see the loop itself; app/ hands in one over Qt's, the tests may hand in their own.
//
// Everything here runs on the main thread.

#include <functional>

namespace cid::cli {

// Lets the engine run while a command waits for it.
class EventPump {
public:
    // No time limit for runUntil.
    static constexpr int kForever = -1;

    virtual ~EventPump() = default;

    // Handles events until done() holds, timeoutMs passes (kForever: never) or a stop is
    // requested. done() is asked before the first wait and after every batch of events.
    // Returns done().
    virtual bool runUntil(const std::function<bool()> &done, int timeoutMs) = 0;

    // True once the user asked the program to stop (SIGINT, SIGTERM). Stays true.
    virtual bool interrupted() const = 0;
};

}  // namespace cid::cli
