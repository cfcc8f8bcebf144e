#pragma once

// The main-thread post seam on Qt's event loop.
//
// Thread-safety: post() may be called from any thread, also while the main thread runs the
// work of an earlier post. Construction and destruction belong to the main thread (the thread
// of the QCoreApplication); no thread may post once destruction has begun. Work still queued
// then is dropped unrun.
//
// A post made with Target::CurrentThread hands its work to the thread that made it instead:
// a worker thread that waits on its own event loop (QtEventPump) gets its serial notices there.
// It is then that thread's to create and destroy, with the same rules.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/seams.h"

class QObject;

namespace cid {

// Hands std::function work to the main thread, in one global order. The serial reader posts
// once per burst it takes from the kernel, so a post only appends to a locked queue; one Qt
// event wakes the main thread, which then runs everything queued.
class QtPost : public MainThreadPost {
public:
    // Which thread runs the posted work.
    enum class Target { MainThread, CurrentThread };

    explicit QtPost(Target target = Target::MainThread);
    ~QtPost() override;
    QtPost(const QtPost &) = delete;
    QtPost &operator=(const QtPost &) = delete;

    void post(std::function<void()> work) override;

private:
    class Receiver;

    // Runs queued work on the main thread until the queue is empty.
    void runQueued();

    std::unique_ptr<Receiver> m_receiver;
    std::mutex m_mutex;  // guards m_queue and m_wakePosted
    std::deque<std::function<void()>> m_queue;
    bool m_wakePosted = false;  // a wake-up event is on its way
};

}  // namespace cid
