#include "base/stopawareoutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <string>

namespace cid {
namespace {

// The two ends of a pipe of the smallest size, closed when done.
struct SmallPipe {
    int read = -1, write = -1;
    SmallPipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
            ::fcntl(write, F_SETPIPE_SZ, 4096);
        }
    }
    ~SmallPipe()
    {
        ::close(read);
        ::close(write);
    }
    std::string drain() const
    {
        std::string all;
        char buffer[8192];
        ::fcntl(read, F_SETFL, ::fcntl(read, F_GETFL) | O_NONBLOCK);
        for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;)
            all.append(buffer, static_cast<std::size_t>(n));
        return all;
    }
};

TEST(StopAwareOutput, PassesLinesOnAsTheyEndOrOnAFlushAndGivesUpOnAStuckReaderOnlyOnceStopped)
{
    SmallPipe pipe;
    ASSERT_GE(pipe.write, 0);
    bool stopping = false;
    {
        StopAwareOutput lines(
            pipe.write, [&] { return stopping; }, true);
        std::ostream out(&lines);
        out << "one\ntw";
        EXPECT_EQ(pipe.drain(), "one\ntw") << "a line-buffered output passes on what it holds";
    }
    {
        StopAwareOutput held(
            pipe.write, [&] { return stopping; }, false);
        std::ostream out(&held);
        out << "one\n";
        EXPECT_EQ(pipe.drain(), "");
        out << std::flush;
        EXPECT_EQ(pipe.drain(), "one\n");

        // Nobody reads: the pipe fills up to the last byte without a stop.
        const int flags = ::fcntl(pipe.write, F_GETFL);
        const std::string block(1024, 'x');
        ::fcntl(pipe.write, F_SETFL, flags | O_NONBLOCK);
        while (::write(pipe.write, block.data(), block.size()) > 0) {
        }
        ::fcntl(pipe.write, F_SETFL, flags);

        // Asked to stop, a write that finds no room fails instead of waiting for ever, and the
        // descriptor is left as it was found.
        stopping = true;
        out << "lost\n" << std::flush;
        EXPECT_TRUE(out.bad());
        EXPECT_EQ(::fcntl(pipe.write, F_GETFL), flags);
        out.clear();
        out << "more" << std::flush;
        EXPECT_TRUE(out.bad()) << "nothing more is tried once the reader is given up on";
        EXPECT_EQ(pipe.drain().find("lost"), std::string::npos);
    }
}

}  // namespace
}  // namespace cid
