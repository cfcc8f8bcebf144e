/*
 * Starts cidsim as a child whose stderr stays the test's own, and in Serving mode reads the port
 * line it prints first.
 */
#include "support/simprocess.h"

#include <signal.h>

namespace cid::test {

namespace {

std::vector<std::string> commandLine(std::vector<std::string> args, SimProcess::Mode mode)
{
    if (mode == SimProcess::Mode::Serving)
        args.insert(args.begin(), "--exit-with-parent");
    // Inserted last so it ends up first: program, then "--exit-with-parent", then the arguments.
    args.insert(args.begin(), CIDSIM_PATH);
    return args;
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> args, Mode mode)
    : m_process(commandLine(std::move(args), mode), {}, false)
{
    if (mode == Mode::Serving)
        m_port = m_process.readLine(std::chrono::seconds(10));
}

int SimProcess::stop(std::chrono::milliseconds timeout)
{
    m_process.signal(SIGTERM);
    return m_process.wait(timeout).status;
}

}  // namespace cid::test
