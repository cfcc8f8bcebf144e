/*
 * Runs the PtyHost's run() on an async thread and keeps its result once collected; finished,
 * endsWithin, stopPromptly and stop read either that kept result or the future.
 */
#include "support/simthread.h"

namespace cid::test {

SimThread::SimThread(sim::HostOptions options) : m_host(std::move(options))
{
    m_ok = m_host.open();
    if (m_ok)
        m_run = std::async(std::launch::async, [this] { return m_host.run(); });
}

SimThread::~SimThread()
{
    stop();
}

bool SimThread::finished() const
{
    return m_result ||
           (m_run.valid() && m_run.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

bool SimThread::endsWithin(std::chrono::milliseconds timeout, bool &result)
{
    if (!m_result) {
        if (!m_run.valid() || m_run.wait_for(timeout) != std::future_status::ready)
            return false;
        // A future's get() works once, so the result is kept for later calls.
        m_result = m_run.get();
    }
    result = *m_result;
    return true;
}

bool SimThread::stopPromptly(std::chrono::milliseconds timeout)
{
    m_host.stop();
    bool result = false;
    return endsWithin(timeout, result) && result;
}

const sim::DeviceModel &SimThread::stop()
{
    // Once endsWithin has collected the result the future is no longer valid, so get() is never
    // called twice.
    if (m_run.valid()) {
        m_host.stop();
        m_result = m_run.get();
    }
    return m_host.model();
}

}  // namespace cid::test
