/*
 * Runs one command line's engine without a window. The constructor wires the assembly to headless
 * forms, a message box that prints, and progress drawing, and registers the session as the
 * engine's observer. ended() collects outcomes and stepped() counts steps. run() relies on both to
 * decide when a wait is over. open() must succeed before run() or settle() has anything to wait
 * for.
 */
#include "cli/session.h"

#include <algorithm>

#include "cli/format.h"
#include "protocol/constants.h"

namespace cid::cli {

void Session::PrintingMessageBox::show(const std::string &utf8Text)
{
    // Quiet drops the engine's messages entirely, not just the progress.
    if (m_quiet)
        return;
    // A progress bar may be mid-line, so it is ended first; otherwise the message would be
    // appended to the bar.
    m_progress.breakLine();
    m_err << (m_terminal ? terminalSafe(utf8Text) : utf8Text) << '\n' << std::flush;
}

// Member order matters here: m_progress is built before m_box, which keeps a reference to it, and
// both before m_parts, which takes m_box. Progress style: quiet or showProgress off gives None, a
// terminal gives Bar, and a pipe gives Lines.
Session::Session(Host &host, const Codec &codec, bool quiet)
    : m_host(host),
      m_codec(codec),
      m_progress(host.err, quiet || !host.showProgress ? ProgressReport::Style::None
                           : host.errIsTerminal        ? ProgressReport::Style::Bar
                                                       : ProgressReport::Style::Lines),
      m_box(host.err, m_progress, quiet, host.errIsTerminal),
      m_parts({host.post, host.timer, m_box, m_watch, m_linkView, m_forms, m_forms, m_forms,
               m_forms, m_forms, codec, nullptr, host.sys})
{
    m_parts.engine.addObserver(this);
    m_parts.onLineGone = [this, quiet] {
        // A hang-up can be reported more than once; only the first is said.
        if (m_hungUp)
            return;
        m_hungUp = true;
        if (!quiet) {
            m_progress.breakLine();
            const std::string said = "the line hung up: the device is gone";
            m_host.err << "cidctl: " << said << '\n' << std::flush;
            if (onSaid)
                onSaid(said);
        }
    };
    m_parts.onLineEvents = [this, quiet](const LineCounts &changes, const LineCounts &) {
        // Only counts that changed since the last report are described, so repeated events print
        // nothing new.
        if (quiet || !changes.any())
            return;
        m_progress.breakLine();
        m_host.err << "cidctl: " << describeLineTrouble(changes) << '\n' << std::flush;
    };
}

Session::~Session()
{
    // The port is closed while the callbacks and observer are still attached, so a hang-up during
    // close is still handled; they are detached only afterwards.
    close();
    m_parts.onLineGone = {};
    m_parts.onLineEvents = {};
    m_parts.engine.removeObserver(this);
}

bool Session::open(const std::string &port, bool readVersion, std::string &why)
{
    PortConnection &com = m_parts.link.comtest();
    if (readVersion)
        m_parts.actions.openOrClosePort(com, port);
    else
        com.togglecom(port);
    if (com.iscomopen())
        return true;
    why = openFailure();
    return false;
}

std::string Session::openFailure()
{
    const PortConnection &com = m_parts.link.comtest();
    // The open call reported success, yet the port is not open.
    if (com.lastOpen())
        return "the port connection refused it";
    return com.lastOpen().error().message;
}

void Session::close()
{
    if (m_parts.link.comtest().iscomopen())
        m_parts.link.comtest().togglecom({});
}

WaitResult Session::run(const std::function<void()> &click, int timeoutMs)
{
    // Only outcomes appended after this index belong to this click; earlier ones are ignored.
    const std::size_t mark = m_outcomes.size();
    const auto ended = [&] { return m_outcomes.size() > mark; };
    // A click that left nothing under way (a failed open, a refusal) has nothing to wait for.
    const auto idle = [&] { return m_parts.engine.operation() == Operation::None; };
    m_lastStep.reset();
    click();
    for (;;) {
        const std::uint64_t steps = m_steps;
        // Each step restarts the timeout. A 64-entry transfer that steps every second never
        // reaches transferMs, whereas one silent entry does.
        m_host.pump.runUntil([&] { return ended() || idle() || m_steps != steps; }, timeoutMs);
        // If m_steps did not change, the pump returned without progress, which means the wait
        // timed out.
        if (ended() || idle() || m_steps == steps || m_host.pump.interrupted())
            break;
    }
    m_progress.breakLine();

    WaitResult result;
    if (ended())
        result.outcome = m_outcomes[mark];
    else
        result.interrupted = m_host.pump.interrupted();
    return result;
}

void Session::idle(const std::function<bool()> &stop, int timeoutMs)
{
    m_host.pump.runUntil(stop, timeoutMs);
}

bool Session::settle(int quietMs, int limitMs)
{
    // The engine's clock: the assembly is built with the system's steady clock.
    const MonotonicClock &clock = MonotonicClock::steady();
    const CommandEngine &engine = m_parts.engine;
    // The result compares stray-byte counts against this starting count.
    const std::uint64_t before = engine.strayBytes();
    const std::int64_t end = clock.nowMs() + limitMs;
    std::int64_t quietFrom = clock.nowMs();
    for (;;) {
        const std::int64_t now = clock.nowMs();
        const std::int64_t until = std::min(quietFrom + quietMs, end);
        if (now >= until || m_host.pump.interrupted() || !isOpen())
            break;
        const std::uint64_t seen = engine.strayBytes();
        m_host.pump.runUntil([&] { return engine.strayBytes() != seen; },
                             static_cast<int>(until - now));
        if (engine.strayBytes() != seen)
            quietFrom = engine.lastStrayAt();
    }
    return engine.strayBytes() == before;
}

void Session::stepped(const Step &step)
{
    // Every step is counted, not only SMS ones, so run() restarts its wait on any step.
    m_lastStep = step;
    ++m_steps;
    const char *what = nullptr;
    switch (step.operation) {
        case Operation::SmsRead:
            what = "sms read";
            break;
        case Operation::SmsWrite:
            what = "sms write";
            break;
        case Operation::SmsClear:
            what = "sms clear";
            break;
        default:
            return;  // one-record exchanges show no progress
    }
    m_progress.update(what, step.index, step.count);
    if (m_host.onPhase && step.count > 0)
        m_host.onPhase(std::string(what) + ' ' + std::to_string(step.index) + '/' +
                       std::to_string(step.count));
}

}  // namespace cid::cli
