// cidctl: the configurator's engine without a window, for scripts and batch provisioning.
// Runs the commands of src/cli on Qt's event loop through the qtbridge adapters.

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/stopawareoutput.h"
#include "cli/cidctl.h"
#include "journal/journal.h"
#include "cli/configfile.h"
#include "qtbridge/qteventpump.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "qtbridge/qttranslation.h"

namespace {

// A worker thread's seams for a write to several units: its own event loop, post and reply
// timer, all made in (and living on) the worker's thread.
class QtUnitSeams : public cid::cli::UnitSeams {
public:
    QtUnitSeams() : m_post(cid::QtPost::Target::CurrentThread) {}

    cid::EventPump &pump() override { return m_pump; }
    cid::MainThreadPost &post() override { return m_post; }
    cid::ReplyTimer &timer() override { return m_timer; }
    void interrupt() override { m_pump.interrupt(); }

private:
    cid::QtEventPump m_pump;  // first: it gives the thread its event dispatcher
    cid::QtPost m_post;
    cid::QtReplyTimer m_timer;
};

}  // namespace

int main(int argc, char **argv)
{
    // Taken before Qt sees the command line: the commands' arguments are ours alone.
    const std::vector<std::string> args(argv + 1, argv + argc);

    // A reader that goes away (cidctl monitor | head) must not kill us before the port closes.
    ::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    // The engine's messages come in Chinese for a Chinese locale, else in English; cidctl's
    // own are English. The window's language setting is the window's.
    std::string error;
    cid::Translations translations;
    if (!translations.install(cid::cli::engineLanguage(cid::languageOfEnvironment()), error))
        std::cerr << "cidctl: " << error << '\n';
    cid::QtPost post;
    cid::QtReplyTimer timer;
    cid::QtEventPump pump;
    pump.stopOnSignals({SIGINT, SIGTERM, SIGHUP});

    // stdout and stderr that a stuck reader cannot hold once the user asks us to stop.
    cid::StopAwareOutput outBuffer(STDOUT_FILENO, cid::stopSignalled,
                                   ::isatty(STDOUT_FILENO) == 1);
    cid::StopAwareOutput errBuffer(STDERR_FILENO, cid::stopSignalled, false);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err << std::unitbuf;
    std::cout.flush();
    std::cerr.flush();

    cid::cli::Host host(pump, post, timer, out, err);
    host.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    host.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    host.makeSeams = [] { return std::make_unique<QtUnitSeams>(); };
    if (winsize size{}; host.errIsTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) {
        host.errColumns = size.ws_col;
        host.errRows = size.ws_row;
    }
    if (const char *port = std::getenv("CIDCTL_PORT"); port && *port)
        host.portFromEnvironment = port;
    if (const char *journal = std::getenv("CIDCONF_JOURNAL"); journal && *journal) {
        host.journalPath = journal;
        host.journalFromEnvironment = true;
    } else {
        host.journalPath =
            cid::journal::defaultPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    }
    host.in = &std::cin;
    host.outReaderLeft = [&outBuffer] { return outBuffer.readerLeft(); };
    host.stopSignal = cid::stopSignalNumber;
    host.configFile = cid::cli::configFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    const int status = cid::cli::runCidctl(args, host);
    out.flush();
    return status;
}
