// The cidsim program itself, started as a process: it prints its port first, answers over the
// real pty through our own link, and ends cleanly on SIGTERM.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "support/linkrig.h"
#include "support/process.h"
#include "support/simprocess.h"

namespace cid {
namespace {

using namespace std::chrono_literals;

using test::SimProcess;

// Our own serial link, opened on the simulator's port.
struct Link : test::LinkRig {
    explicit Link(const std::string &port) { open(port); }
};

TEST(CidsimProgram, PrintsItsPortAndAnswersThroughTheLink)
{
    SimProcess sim({"--model", "TEST-MODEL"});
    const std::string port = sim.port();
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
    EXPECT_EQ(sim.stop(5s), 0);
}

TEST(CidsimProgram, RefusesABadOptionWithExitCodeTwo)
{
    for (const char *bad : {"--no-such-option", "--bursts", "--repeat"}) {
        std::vector<std::string> args = {bad};
        if (std::string(bad) == "--bursts")
            args.push_back("1");  // one burst is no split
        else if (std::string(bad) == "--repeat")
            args.push_back("soon");
        SimProcess sim(args, SimProcess::Mode::AsGiven);
        EXPECT_EQ(sim.readLine(5s), "") << bad << ": nothing on stdout";
        EXPECT_EQ(sim.stop(5s), 2) << bad;
    }
}

// The version reply has a field of fixed width for each: a longer text is a usage error that
// names the option and its width, where it was cut short before.
TEST(CidsimProgram, RefusesAnIdentityLongerThanItsFieldInTheVersionReply)
{
    const struct {
        const char *option;
        std::string fits;
        const char *says;
    } cases[] = {
        {"--model", std::string(12, 'M'), "--model takes at most 12 characters"},
        {"--version", std::string(13, 'V'), "--version takes at most 13 characters"},
        {"--imei", std::string(15, '8'), "--imei takes at most 15 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        // One character too many, given as a separate word and inline.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{CIDSIM_PATH, c.option, c.fits + "X"},
              std::vector<std::string>{CIDSIM_PATH, std::string(c.option) + "=" + c.fits + "X"}}) {
            test::Process sim(args);
            const test::Finished done = sim.wait(10s);
            EXPECT_EQ(done.status, 2) << done.err;
            EXPECT_EQ(done.out, "");
            EXPECT_NE(done.err.find(c.says), std::string::npos) << done.err;
        }
        // The longest that fits is taken: the program goes on to its help.
        test::Process sim({CIDSIM_PATH, c.option, c.fits, "--help"});
        const test::Finished done = sim.wait(10s);
        EXPECT_EQ(done.status, 0) << done.err;
        EXPECT_EQ(done.err, "");
    }
}

TEST(CidsimProgram, MisbehavesAsItsOptionsSay)
{
    // Every answer twice, the second right behind the first, each with a debug line inside.
    SimProcess sim({"--repeat", "0", "--chatter-in-replies"});
    const std::string port = sim.port();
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
    EXPECT_EQ(sim.stop(5s), 0);
}

}  // namespace
}  // namespace cid
