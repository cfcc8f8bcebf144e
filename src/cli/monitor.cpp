#include "cli/run.h"

#include <chrono>

#include "cli/exitstatus.h"
#include "cli/format.h"

namespace cid::cli {

int Run::monitor()
{
    if (m_options.log) {
        if (const Status opened = m_logFile.open(*m_options.log, outputOptions()); !opened) {
            say(opened.error().message);
            return kExitFailed;
        }
    }
    if (auto failed = start(true))
        return *failed;
    Session &s = *m_session;
    // The engine masks the secrets it knows in every debug line; monitor sends the unit
    // nothing (a settings read first would put a request, its resends and perhaps "No
    // Response" in front of a command that only listens), so here it knows none of them.
    // Lines go out as they come, so a pipe reader sees each at once. A debug line holds what
    // the unit passed on, control bytes and all: escaped, each stays one line of ours.
    bool logFailed = false;
    s.forms().onDebugLine = [this, &logFailed](bool received, BytesView line) {
        const std::string text = localTimestamp(std::chrono::system_clock::now()) +
                                 (received ? " recv " : " sent ") + escapedLine(utf8(line));
        m_host.out << text << '\n' << std::flush;
        if (m_logFile.isOpen() && !m_logFile.writeLine(text))
            logFailed = true;
    };
    const int limit = m_options.seconds ? *m_options.seconds * 1000 : EventPump::kForever;
    // Ends when nobody reads the lines any more (cidctl monitor | head -2), or the log cannot
    // take them, too.
    s.idle([&] { return s.hungUp() || m_host.out.fail() || logFailed; }, limit);
    s.forms().onDebugLine = {};
    s.close();
    if (logFailed) {
        say(m_logFile.error());
        return kExitFailed;
    }
    // A device that hangs up will say nothing more; a script should hear about it.
    return s.hungUp() ? kExitFailed : kExitDone;
}

}  // namespace cid::cli
