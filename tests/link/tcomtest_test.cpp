// The port connection over a real pty: open and close by name, what the window is told, and
// the request and console writes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "support/linkrig.h"
#include "support/scratch.h"

namespace cid {
namespace {

using namespace std::chrono_literals;

class Connection : public ::testing::Test, protected test::LinkRig {
protected:
    // Each test needs a working pty, and a failed assertion here skips the test body.
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
};

TEST_F(Connection, OpensTheTrimmedNameAndClosesWhateverTheTextSays)
{
    // The name is padded with spaces and a tab, yet the stored port name must equal the bare slave
    // path, so togglecom trims whitespace before opening; 115200 is the line speed the rig starts
    // with.
    com().togglecom(" \t" + pty.slavePath() + "  ");
    EXPECT_TRUE(com().iscomopen());
    EXPECT_TRUE(host.cm1().portOpen());
    EXPECT_EQ(host.cm1().commName(), pty.slavePath());
    EXPECT_EQ(view.caption, "Close Com");
    EXPECT_EQ(view.picture, LinkPicture::Open);
    EXPECT_EQ(host.cm1().lineSettings().baudRate, 115200u);

    // The port is already open, so this call closes it whatever name it is given; the closed
    // caption here is lower case, unlike the one after a failed open.
    com().togglecom("whatever");
    EXPECT_FALSE(com().iscomopen());
    EXPECT_FALSE(host.cm1().portOpen());
    EXPECT_EQ(view.caption, "open com");
    EXPECT_EQ(view.picture, LinkPicture::Closed);
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Connection, FailedOpensStayClosed)
{
    // An empty regular file exists but is not a terminal, so opening it must fail.
    const std::string file = test::writeTempFile(test::tempPath("cid_", "plain_file"), "");
    struct Case {
        std::string name;
        std::vector<std::string> messages;
    };
    // Only empty or whitespace-only names raise a box; real paths that fail leave the reason in
    // lastOpen and show no box.
    const std::vector<Case> cases = {
        {"", {"no find com"}},
        {" \r\n\t ", {"no find com"}},
        {"/nonexistent/ttyQ", {}},  // no box: the reason goes to the status bar
        {file, {}},                 // not a terminal: no link either
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box.shown.clear();
        // Setting the caption to a marker proves that a failed open rewrites it.
        view.caption = "?";
        com().togglecom(c.name);
        EXPECT_FALSE(com().iscomopen());
        EXPECT_EQ(com().opened(), 0);
        EXPECT_FALSE(host.cm1().portOpen());
        EXPECT_EQ(box.shown, c.messages);
        if (c.messages.empty()) {
            EXPECT_EQ(view.caption, "Open Com");
            EXPECT_EQ(view.picture, LinkPicture::Closed);
            ASSERT_FALSE(com().lastOpen().ok()) << "the reason is kept for the window";
            EXPECT_FALSE(com().lastOpen().error().message.empty());
        }
    }
    std::filesystem::remove(file);
}

TEST_F(Connection, AnOpenRefusedForItsLineSettingsSaysSoWithTheComponentsText)
{
    LineSettings line = host.cm1().lineSettings();
    // setLineSettings accepts 12345, so the refusal must come at open time with an Unsupported
    // error.
    line.baudRate = 12345;
    ASSERT_TRUE(host.cm1().setLineSettings(line).ok());
    std::vector<std::string> told;
    // The hook gets null when an open succeeds, which is recorded as an empty string.
    com().onOpenTried = [&](const OpenFailure *f) {
        told.push_back(f ? describeOpenFailure(*f) : "");
    };
    com().togglecom(pty.slavePath());
    EXPECT_FALSE(com().iscomopen());
    EXPECT_FALSE(host.cm1().portOpen());
    ASSERT_FALSE(com().lastOpen().ok());
    EXPECT_EQ(com().lastOpen().error().kind, ErrorKind::Unsupported);
    EXPECT_EQ(told, std::vector<std::string>{"Cannot open " + pty.slavePath() +
                                             ": Unsupported line speed: 12345 bit/s"});
    EXPECT_TRUE(box.shown.empty());

    line.baudRate = 115200;
    ASSERT_TRUE(host.cm1().setLineSettings(line).ok());
    EXPECT_TRUE(open());
    EXPECT_TRUE(com().lastOpen().ok());
    EXPECT_EQ(told.back(), "");
}

TEST_F(Connection, SenddeviceWritesTheBytesAsTheyAre)
{
    // Before any open, the request is not written and a box is shown.
    com().senddevice("#RMAC\r\n");
    EXPECT_EQ(box.shown, (std::vector<std::string>{"No Device\xEF\xBC\x81"}));
    com().togglecom(pty.slavePath());
    ASSERT_TRUE(com().iscomopen());
    // The length 9 is given because the request holds a zero byte, where a plain C-string
    // constructor would stop.
    const Bytes request("#WSYS\xFF\x00\r\n", 9);
    com().senddevice(request);
    com().senddevice("");  // nothing to send, nothing to say
    // Asking for one byte more than was sent shows that the empty send added nothing.
    EXPECT_EQ(pty.read(request.size() + 1, 1s), request);
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST_F(Connection, ConsoleSendsTextOrHexAndEchoesTheStoredText)
{
    // As hex, the pending text gives 01 02 03 0A FE, with spaces ignored, while sendpending sends
    // the text itself.
    com().setpending("01 0203 0afe");
    com().showpending();
    EXPECT_EQ(watch.echo, "01 0203 0afe");
    com().sendpending();
    // When closed, the two sends show different messages.
    com().sendpendinghex();
    EXPECT_EQ(box.shown, (std::vector<std::string>{"not open", "no open"}));

    box.shown.clear();
    com().togglecom(pty.slavePath());
    com().sendpendinghex();
    EXPECT_EQ(pty.read(5, 1s), Bytes("\x01\x02\x03\x0A\xFE", 5));
    com().sendpending();
    EXPECT_EQ(pty.read(12, 1s), "01 0203 0afe");
    // A text with no hex digits sends nothing and shows no box.
    com().setpending("xyz, ?!");
    com().sendpendinghex();
    EXPECT_TRUE(box.shown.empty());

    // A text of 100002 hex digits must be refused with a box that mentions 50000, and no part of
    // it reaches the pty.
    com().setpending(Bytes(100002, '7'));
    com().sendpendinghex();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].find("50000"), std::string::npos) << box.shown[0];
    EXPECT_EQ(pty.read(1, 200ms), "") << "nothing of a refused text is sent";
}

TEST_F(Connection, ReceivedBytesReachTheReplyTickThroughThePostedNotices)
{
    // The real road: pty -> read worker -> post -> cm1ReceiveData -> buffer and timer.
    com().togglecom(pty.slavePath());
    ASSERT_TRUE(pty.write("setok"));
    // drainUntil runs posted notices until the buffer holds the whole reply or 5s pass, so the
    // read worker's data is handled on the test thread.
    ASSERT_TRUE(post.drainUntil([&] { return host.recdata().received() == "setok"; }, 5s));
    EXPECT_EQ(watch.log, "setok");
    // Receiving data starts the reply timer at a 100 interval.
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 100);
}

}  // namespace
}  // namespace cid
