// A write to several units: the pieces that need no device (the --accounts file, the status
// lines), and a stop while units are under way, run inside the test program on Qt's event loop
// against simulated converters on real pseudo-terminals.

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <memory>
#include <sstream>

#include "cli/cidctl.h"
#include "cli/parallel.h"
#include "cli/statusboard.h"
#include "profile/profile.h"
#include "protocol/headlessforms.h"
#include "qtapp.h"
#include "qtbridge/qteventpump.h"
#include "qtbridge/qtpost.h"
#include "qtbridge/qtreplytimer.h"
#include "support/scratch.h"
#include "support/simthread.h"

namespace cid::cli {
namespace {

TEST(StatusLines, OnANarrowTerminalALineIsCutShortOfTheLastColumnNeverInACharacter)
{
    const struct {
        std::size_t columns;
        std::string text;
        std::string shown;
    } cases[] = {
        {0, "failed: a long reason", "/dev/a  failed: a long reason"},
        {80, "failed: a long reason", "/dev/a  failed: a long reason"},
        {20, "failed: a long reason", "/dev/a  failed: a l"},
        // "前门" is three bytes a character: the cut backs off to the start of one.
        {19, "sms \xE5\x89\x8D\xE9\x97\xA8", "/dev/a  sms \xE5\x89\x8D\xE9\x97\xA8"},
        {18, "sms \xE5\x89\x8D\xE9\x97\xA8", "/dev/a  sms \xE5\x89\x8D"},
        {15, "sms \xE5\x89\x8D\xE9\x97\xA8", "/dev/a  sms "},
        // A control character reaches the terminal escaped.
        {0, "failed: \x1b[2J", "/dev/a  failed: \\x1B[2J"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.columns);
        std::ostringstream terminal;
        StatusBoard board(terminal, true, {"/dev/a"}, c.columns);
        board.set(0, c.text);
        board.draw();
        EXPECT_EQ(terminal.str(), "\r\x1b[2K" + c.shown + "\n");
    }
}

TEST(StatusLines, APhaseIsTheTextWithoutItsStepCount)
{
    const struct {
        const char *text, *phase;
    } cases[] = {
        {"sms write 12/64", "sms write"},
        {"sms write 0/64", "sms write"},
        {"reading settings", "reading settings"},
        {"done", "done"},
        {"failed: x 1/", "failed: x 1/"},
        {"at 1/2b", "at 1/2b"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusBoard::phaseOf(c.text), c.phase) << c.text;
}

TEST(StatusLines, ALogGetsALinePerPhaseATerminalTheLinesRedrawnInPlace)
{
    const std::vector<std::pair<std::size_t, std::string>> changes = {
        {0, "reading version"},
        {1, "reading version"},
        {0, "sms write 1/64"},
        {0, "sms write 2/64"},
        {1, "failed: no response"},
        {0, "sms write 3/64"},
        {0, "done"},
    };
    std::ostringstream log;
    std::ostringstream terminal;
    StatusBoard toLog(log, false, {"/dev/pts/10", "/dev/a"});
    StatusBoard toTerminal(terminal, true, {"/dev/pts/10", "/dev/a"});
    for (const auto &[unit, text] : changes) {
        for (StatusBoard *board : {&toLog, &toTerminal}) {
            board->set(unit, text);
            board->draw();
        }
    }
    EXPECT_EQ(log.str(),
              "/dev/pts/10  reading version\n"
              "/dev/a       reading version\n"
              "/dev/pts/10  sms write 1/64\n"
              "/dev/a       failed: no response\n"
              "/dev/pts/10  done\n");

    // The first drawing puts both lines down; each later one goes back up two lines and
    // draws both again, cleared first.
    const std::string up = "\x1b[2A";
    const auto both = [](const std::string &first, const std::string &second) {
        return "\r\x1b[2K/dev/pts/10  " + first + "\n\r\x1b[2K/dev/a       " + second + "\n";
    };
    EXPECT_EQ(terminal.str(), both("reading version", "") + up +
                                  both("reading version", "reading version") + up +
                                  both("sms write 1/64", "reading version") + up +
                                  both("sms write 2/64", "reading version") + up +
                                  both("sms write 2/64", "failed: no response") + up +
                                  both("sms write 3/64", "failed: no response") + up +
                                  both("done", "failed: no response"));
}

// Sixteen units on a terminal of six rows: every drawing is the summary and four lines, failed
// units first, then those still running, the last line saying how many more there are; the way
// back up is those five lines each time, so nothing scrolls.
TEST(StatusLines, ATerminalShorterThanTheUnitsShowsTheSummaryAndTheUnitsToWatch)
{
    std::vector<std::string> ports;
    for (int i = 0; i < 16; ++i)
        ports.push_back("/dev/ttyUSB" + std::to_string(i));
    std::ostringstream terminal;
    StatusBoard board(terminal, true, ports, 0, 6);
    for (std::size_t i = 0; i < ports.size(); ++i)
        board.set(i, i < 11 ? "done" : "sms write 3/64");
    board.set(2, "failed: no response");
    board.set(5, "failed: the port cannot be opened");
    board.draw();
    board.set(11, "done");
    board.draw();
    const std::string drawn = terminal.str();
    const auto lines = [](const std::vector<std::string> &texts) {
        std::string all;
        for (const std::string &text : texts)
            all += "\r\x1b[2K" + text + "\n";
        return all;
    };
    EXPECT_EQ(drawn,
              lines({"9 done, 2 failed, 5 running", "/dev/ttyUSB2   failed: no response",
                     "/dev/ttyUSB5   failed: the port cannot be opened",
                     "/dev/ttyUSB11  sms write 3/64", "... and 4 more"}) +
                  "\x1b[5A" +
                  lines({"10 done, 2 failed, 4 running", "/dev/ttyUSB2   failed: no response",
                         "/dev/ttyUSB5   failed: the port cannot be opened",
                         "/dev/ttyUSB12  sms write 3/64", "... and 3 more"}));
}

// Whether a line of `text` starts with `port`, then blanks, and holds `what`.
bool hasLine(const std::string &text, const std::string &port, const std::string &what)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(port + " ") && line.find(what) != std::string::npos)
            return true;
    }
    return false;
}

// A worker's seams as cidctl makes them: everything on the worker's own thread.
class WorkerSeams : public UnitSeams {
public:
    EventPump &pump() override { return m_pump; }
    MainThreadPost &post() override { return m_post; }
    ReplyTimer &timer() override { return m_timer; }
    void interrupt() override { m_pump.interrupt(); }

private:
    QtEventPump m_pump;
    QtPost m_post{QtPost::Target::CurrentThread};
    QtReplyTimer m_timer;
};

TEST(ParallelWrite, AStopEndsEveryUnitItsPortClosedAndEachReportedInterrupted)
{
    test::qtApp();
    // Slow units: their SMS tables take long enough to be stopped in the middle.
    sim::HostOptions slow;
    slow.timing.latencyMs = 200;
    test::SimThread first(slow);
    test::SimThread second(slow);
    ASSERT_TRUE(first.ok() && second.ok());
    HeadlessForms forms;
    forms.setText(SettingsBox::edt_g_apn, "stopped");
    const std::string file = test::writeTempFile(test::tempPath("cidctl_parallel_", "stop.xml"),
                                                 profile::saveProfile(forms, forms));

    QtEventPump pump;
    QtPost post;
    QtReplyTimer timer;
    std::ostringstream out;
    std::ostringstream err;
    Host host{pump, post, timer, out, err};
    host.makeSeams = [] { return std::make_unique<WorkerSeams>(); };
    // The user stops the run once both units are writing their tables, as SIGINT would.
    QObject context;
    QTimer watch;
    const auto writing = [&](const std::string &port) {
        return hasLine(err.str(), port, "sms write");
    };
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        if (writing(first.port()) && writing(second.port()))
            pump.interrupt();
    });
    watch.start(5);

    const int status = runCidctl({"-p", first.port(), "-p", second.port(), "write", file}, host);
    watch.stop();
    EXPECT_EQ(status, kExitFailed) << err.str();
    EXPECT_TRUE(writing(first.port()) && writing(second.port())) << err.str();
    for (const std::string &port : {first.port(), second.port()}) {
        SCOPED_TRACE(port);
        EXPECT_TRUE(hasLine(out.str(), port, "  interrupted (exit 1)")) << out.str();
        EXPECT_NE(err.str().find("cidctl: " + port + ": interrupted (exit 1):\n"),
                  std::string::npos)
            << err.str();
    }

    // The ports were closed: each opens again at once for a run of its own.
    for (const std::string &port : {first.port(), second.port()}) {
        QtEventPump freshPump;
        std::ostringstream freshOut;
        std::ostringstream freshErr;
        Host fresh{freshPump, post, timer, freshOut, freshErr};
        EXPECT_EQ(runCidctl({"-q", "-p", port, "info"}, fresh), kExitDone) << freshErr.str();
    }
}

}  // namespace
}  // namespace cid::cli
