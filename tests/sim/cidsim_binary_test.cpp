// The cidsim program itself, started as a process: it prints its port first, answers over the
// real pty through our own link, and ends cleanly on SIGTERM.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "link/linkhost.h"
#include "support/postqueue.h"
#include "support/recorders.h"
#include "support/virtualclock.h"

namespace cid {
namespace {

using namespace std::chrono_literals;

// Starts cidsim with the given options; reads the first line of its output.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char *> argv;
            std::string path = CIDSIM_PATH;
            argv.push_back(path.data());
            for (auto &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~SimProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    std::string firstLine(std::chrono::milliseconds timeout)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(m_out, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line.push_back(c);
        }
        return line;
    }

    // SIGTERM, then the exit status (-1 when it did not end in time).
    int terminate()
    {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        kill(m_pid, SIGTERM);
        pollfd p{pidfd, POLLIN, 0};
        const bool ended = pidfd >= 0 && poll(&p, 1, 5000) == 1;
        if (pidfd >= 0)
            ::close(pidfd);
        int status = 0;
        if (!ended || waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// Our own serial link, opened on the simulator's port.
struct Link {
    explicit Link(const std::string &port) { host.comtest().togglecom(port); }
    test::PostQueue post;
    test::VirtualClock clock;
    test::VirtualReplyTimer timer{clock};
    test::RecordingWatchView watch;
    test::RecordingLinkView view;
    test::RecordingMessageBox box;
    LinkHost host{{post, timer, watch, view, box}};
};

TEST(CidsimProgram, PrintsItsPortAndAnswersThroughTheLink)
{
    SimProcess sim({"--exit-with-parent", "--model", "TEST-MODEL"});
    const std::string port = sim.firstLine(10s);
    ASSERT_EQ(port.rfind("/dev/", 0), 0u) << "first line: " << port;

    Link link(port);
    ASSERT_TRUE(link.host.comtest().iscomopen());
    LinkHost &host = link.host;
    test::PostQueue &post = link.post;
    host.comtest().senddevice("#RMAC\r\n");
    ASSERT_TRUE(post.drainUntil(
        [&] {
            const Bytes &r = host.recdata().received();
            return r.size() >= 2 && r.compare(r.size() - 2, 2, "\r\n") == 0;
        },
        10s));
    const Bytes reply = host.recdata().received();
    ASSERT_GE(reply.size(), 63u);
    EXPECT_EQ(reply.substr(6, 12), "TEST-MODEL  ");

    host.comtest().togglecom(port);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(CidsimProgram, RefusesABadOptionWithExitCodeTwo)
{
    for (const char *bad : {"--no-such-option", "--bursts", "--repeat"}) {
        std::vector<std::string> args = {bad};
        if (std::string(bad) == "--bursts")
            args.push_back("1");  // one burst is no split
        else if (std::string(bad) == "--repeat")
            args.push_back("soon");
        SimProcess sim(args);
        EXPECT_EQ(sim.firstLine(5s), "") << bad << ": nothing on stdout";
        EXPECT_EQ(sim.terminate(), 2) << bad;
    }
}

TEST(CidsimProgram, MisbehavesAsItsOptionsSay)
{
    // Every answer twice, the second right behind the first, each with a debug line inside.
    SimProcess sim({"--exit-with-parent", "--repeat", "0", "--chatter-in-replies"});
    const std::string port = sim.firstLine(10s);
    ASSERT_EQ(port.rfind("/dev/", 0), 0u) << "first line: " << port;

    Link link(port);
    ASSERT_TRUE(link.host.comtest().iscomopen());
    LinkHost &host = link.host;
    test::PostQueue &post = link.post;
    host.comtest().senddevice("#REFA\r\n");
    ASSERT_TRUE(post.drainUntil(
        [&] {
            return std::count(host.recdata().received().begin(), host.recdata().received().end(),
                              'k') == 2;
        },
        10s));
    const Bytes reply = host.recdata().received();
    const std::size_t line = reply.find("SendGprs=");
    ASSERT_NE(line, Bytes::npos) << reply;
    const std::size_t end = reply.find("\r\n", line);
    ASSERT_NE(end, Bytes::npos) << reply;
    const Bytes copy = "se" + reply.substr(line, end + 2 - line) + "tok";
    EXPECT_EQ(reply, copy + copy);
    host.comtest().togglecom(port);
    EXPECT_EQ(sim.terminate(), 0);
}

}  // namespace
}  // namespace cid
