// Trouble on a real pty line, made up through the system-call table, as the whole engine passes
// it on: line errors to the status bar and the trace, a failed write to the trace as bytes not
// sent and to the link host's hook, and the command under way ended.

#include <gtest/gtest.h>

#include <cctype>
#include <thread>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "protocol/assembly.h"
#include "protocol/constants.h"
#include "protocol/headlessforms.h"
#include "protocol/traffictrace.h"
#include "support/postqueue.h"
#include "support/pty.h"
#include "support/recorders.h"
#include "support/troubledline.h"
#include "support/virtualclock.h"

namespace cid {
namespace {

using namespace std::chrono_literals;

struct TroubleRig {
    // The line counts three framing errors from the reader's second look on.
    TroubleRig()
    {
        test::setLineTrouble(test::framingErrors(3));
        parts.link.setTap(&trace);
    }
    ~TroubleRig()
    {
        parts.link.setTap(nullptr);
        test::failWrites(0);
    }
    bool traceHas(const std::string &part) const { return text.find(part) != std::string::npos; }
    // How many of the trace's blocks carry `mark` and what the first one counts ("7 bytes").
    std::size_t blocks(char mark) const
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(std::string(" ") + mark + " "); at != std::string::npos;
             at = text.find(std::string(" ") + mark + " ", at + 1)) {
            if (std::isdigit(static_cast<unsigned char>(text[at + 3])))
                ++n;  // a block's first line, which gives its count
        }
        return n;
    }
    std::string firstCount(char mark) const
    {
        const std::size_t at = text.find(std::string(" ") + mark + " ");
        if (at == std::string::npos)
            return {};
        return text.substr(at + 3, text.find(" bytes", at) + 6 - (at + 3));
    }

    test::PtyPair pty;
    test::VirtualClock clock;
    test::VirtualReplyTimer timer{clock};
    test::PostQueue post;
    test::RecordingWatchView watch;
    test::RecordingLinkView linkView;
    test::RecordingMessageBox box;
    HeadlessForms forms;
    Codec codec{"GBK"};
    std::string text;
    TrafficTrace trace{[this](const std::string &line) { text += line + '\n'; }};
    EngineAssembly parts{AssemblySeams{post, timer, box, watch, linkView, forms, forms, forms,
                                       forms, forms, codec, nullptr, &test::troubledLine(), &clock}};
};

TEST(LineTroubleOnAPty, FramingErrorsReachTheStatusBarTheTraceAndTheHost)
{
    TroubleRig rig;
    ASSERT_TRUE(rig.pty.ok());
    std::vector<std::string> heard;
    rig.parts.onLineEvents = [&](const LineCounts &changes, const LineCounts &total) {
        heard.push_back(describeLineTrouble(changes) + " / " + describeLineCounts(total));
    };
    rig.parts.link.comtest().togglecom(rig.pty.slavePath());
    ASSERT_TRUE(rig.parts.link.comtest().iscomopen());
    ASSERT_TRUE(rig.post.drainUntil([&] { return !heard.empty(); }, 5s));
    rig.post.waitAndDrain(300ms);  // the counters do not change again: nothing more is told

    EXPECT_EQ(heard, std::vector<std::string>{
                         "3 framing errors: wrong speed or a noisy cable? / 3 framing errors"});
    EXPECT_EQ(rig.forms.progressPanel, "Line: 3 framing errors: wrong speed or a noisy cable?");
    EXPECT_TRUE(rig.traceHas(" # line: 3 framing errors\n")) << rig.text;
    EXPECT_EQ(rig.parts.link.lineCounts().framing, 3u);
    EXPECT_TRUE(rig.box.shown.empty());

    // Bytes that come with nothing running refresh the status bar: the trouble stays in view.
    ASSERT_TRUE(rig.pty.write("noise"));
    ASSERT_TRUE(rig.post.drainUntil([&] { return rig.clock.hasPending(); }, 5s));
    rig.clock.advanceBy(200);
    EXPECT_EQ(rig.forms.replyPanel, "noise") << "the bytes were handed over on their tick";
    EXPECT_EQ(rig.forms.progressPanel, "Line: 3 framing errors: wrong speed or a noisy cable?");

    // The port opened again counts afresh; the old trouble leaves the status bar.
    Tcomtest &com = rig.parts.link.comtest();
    com.togglecom(rig.pty.slavePath());
    ASSERT_FALSE(com.iscomopen());
    com.togglecom(rig.pty.slavePath());
    ASSERT_TRUE(com.iscomopen());
    EXPECT_EQ(rig.parts.link.lineCounts().framing, 0u);
    EXPECT_EQ(rig.forms.progressPanel, "");
}

TEST(LineTroubleOnAPty, AFailedWriteIsTracedAsNotSentAndEndsTheCommandAsALineGone)
{
    TroubleRig rig;
    ASSERT_TRUE(rig.pty.ok());
    std::vector<Error> failures;
    rig.parts.link.onWriteFailed = [&](const Error &e) { failures.push_back(e); };
    Tcomtest &com = rig.parts.link.comtest();
    com.togglecom(rig.pty.slavePath());
    ASSERT_TRUE(com.iscomopen());
    rig.post.waitAndDrain(200ms);  // the write worker has started and says its queue is empty
    // A fresh line is listened to for one quiet collect window before the first request.
    rig.clock.advanceTo(rig.clock.now() + 200);

    test::failWrites(EIO);
    rig.parts.actions.readVersion();
    ASSERT_NE(rig.parts.engine.operation(), Operation::None);
    ASSERT_TRUE(rig.post.drainUntil([&] { return !com.iscomopen(); }, 5s));

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, ErrorKind::Io);
    EXPECT_EQ(failures[0].sysErrno, EIO);
    EXPECT_EQ(rig.parts.engine.operation(), Operation::None) << "the command has ended";
    // The request was traced when it was queued, and again as not sent when the writer gave it
    // back.
    EXPECT_EQ(rig.blocks('>'), 1u) << rig.text;
    EXPECT_EQ(rig.blocks('!'), 1u) << rig.text;
    EXPECT_EQ(rig.firstCount('!'), rig.firstCount('>')) << rig.text;
    EXPECT_LT(rig.text.find(" > "), rig.text.find(" ! "));
    EXPECT_TRUE(rig.traceHas("# the line hung up: port closed")) << rig.text;
}

TEST(LineTroubleOnAPty, WhatGoesToAPortWhoseWriterHasEndedIsTracedAsNotSentOnly)
{
    TroubleRig rig;
    ASSERT_TRUE(rig.pty.ok());
    Tcomtest &com = rig.parts.link.comtest();
    com.togglecom(rig.pty.slavePath());
    ASSERT_TRUE(com.iscomopen());
    rig.post.waitAndDrain(200ms);
    test::failWrites(EIO);
    com.setpending("AT");
    com.sendpending();
    // The writer fails and posts its failure and the hang-up; until the main thread takes them
    // the connection still counts as open, and a console write in between is refused at once.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (rig.post.size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GE(rig.post.size(), 2u);
    ASSERT_TRUE(com.iscomopen());
    com.sendpending();
    EXPECT_EQ(rig.blocks('>'), 1u) << rig.text;
    EXPECT_EQ(rig.blocks('!'), 1u) << "the refused one, at once:\n" << rig.text;
    rig.post.drain();
    EXPECT_EQ(rig.blocks('>'), 1u) << rig.text;
    EXPECT_EQ(rig.blocks('!'), 2u) << "and the first, given back by the writer:\n" << rig.text;
    EXPECT_FALSE(com.iscomopen());
}

}  // namespace
}  // namespace cid
