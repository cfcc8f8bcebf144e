// The serial component on real pseudo-terminals: what only a real tty shows (byte transparency,
// one notice per byte, hang-up, prompt close, exclusive open, a line format the port will not
// take), plus its property rules and its failures, each one error value with its kind and text.
// Real time is used only to wait for the kernel, with generous limits.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "link/tcomm.h"
#include "support/postqueue.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/troubledline.h"

namespace cid {
namespace {

using namespace std::chrono_literals;
using test::PostQueue;
using test::PtyPair;

// Records every notice the component raises.
struct Notices {
    // The handlers capture this, so the Notices must stay alive for as long as the component can
    // deliver to it; in the fixture it is declared after the component it listens to, and the
    // tests see its records only once they drain the post queue.
    explicit Notices(TComm &comm)
    {
        // Each read notice appends its bytes and keeps its length, so a test can check both the
        // content and how the stream was cut into notices; 'd' marks it in the order string.
        comm.onReceiveData = [this](TComm &, const std::uint8_t *buf, std::uint16_t len) {
            data.append(reinterpret_cast<const char *>(buf), len);
            sizes.push_back(len);
            order.push_back('d');
        };
        // Hang-ups are counted rather than flagged, so a test can tell one notice from a repeated
        // one.
        comm.onRequestHangup = [this](TComm &) {
            ++hangups;
            order.push_back('h');
        };
        // The letters 'd', 'h' and 'e' in order let a test check the sequence of mixed notices,
        // e.g. "ewh" for send-empty, write failure, hang-up.
        comm.onSendDataEmpty = [this](TComm &) {
            ++sendEmpty;
            order.push_back('e');
        };
    }
    // All reads joined in arrival order; sizes holds one entry per read notice, so sizes.size() is
    // the number of notices.
    Bytes data;
    std::vector<std::uint16_t> sizes;
    std::string order;
    int hangups = 0;
    int sendEmpty = 0;
};

// Only the speed differs from a default-built LineSettings; parity and byte size stay at their
// defaults.
LineSettings atSpeed(std::uint32_t baud)
{
    LineSettings line;
    line.baudRate = baud;
    return line;
}

// A failed ASSERT in a helper returns only from the helper, so the calling test goes on; a test
// that must stop has to check its own state afterwards.
void configureForDevice(TComm &comm, const std::string &path)
{
    comm.setCommName(path);
    ASSERT_TRUE(comm.setLineSettings(atSpeed(115200)).ok());
}

// The output speed of the pty's slave, as its master reads it.
speed_t slaveSpeed(const PtyPair &pty)
{
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; on
    // failure the zeroed termios is returned.
    termios t{};
    EXPECT_EQ(tcgetattr(pty.master(), &t), 0);
    return cfgetospeed(&t);
}

// The message of a failed status, for a failed assertion's text.
std::string why(const Status &s)
{
    // A Status is true when it holds no error, so a passed status still prints as "ok" when
    // streamed into a message.
    return s ? std::string("ok") : s.error().message;
}

// Gives rounds × 256 bytes, each round running 0 to 255 in turn: 8 rounds make 2048 bytes, 4
// rounds make 1024.
Bytes allByteValues(int rounds)
{
    Bytes out;
    for (int r = 0; r < rounds; ++r) {
        for (int b = 0; b < 256; ++b)
            out.push_back(static_cast<char>(b));
    }
    return out;
}

// Member order matters: post is built before the component that takes it by reference, and notices
// after the component it registers on.
class CommOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp only names the port and sets 115200 bit/s; no port is opened until a test calls
        // open().
        ASSERT_TRUE(pty.ok());
        configureForDevice(comm, pty.slavePath());
    }
    void open()
    {
        // Both checks are needed: OpenPort can report success while portOpen says otherwise, and
        // either alone would let a half-open port through.
        const Status opened = comm.OpenPort();
        ASSERT_TRUE(opened.ok()) << why(opened);
        ASSERT_TRUE(comm.portOpen());
    }

    PtyPair pty;
    PostQueue post;
    TComm comm{post};
    Notices notices{comm};
};

TEST_F(CommOnPty, EveryByteValueArrivesUnchangedInOrderOneNoticePerByte)
{
    open();
    const Bytes sent = allByteValues(8);  // 0x0D, 0x11, 0x13, 0x00 and 0xFF among them
    ASSERT_TRUE(pty.write(sent));
    // drainUntil runs posted notices on this thread until the condition holds or the limit passes;
    // 10 s is only a ceiling for a slow machine.
    ASSERT_TRUE(post.drainUntil([&] { return notices.data.size() >= sent.size(); }, 10s));
    EXPECT_EQ(notices.data, sent);
    // As many notices as bytes, each of size 1: with the default input length of 1 every byte
    // comes in its own notice.
    EXPECT_EQ(notices.sizes.size(), sent.size());
    EXPECT_TRUE(std::all_of(notices.sizes.begin(), notices.sizes.end(),
                            [](std::uint16_t n) { return n == 1; }));
    EXPECT_EQ(notices.hangups, 0);
}

TEST_F(CommOnPty, WrittenBytesReachTheLineUnchanged)
{
    open();
    const Bytes sent = allByteValues(4);
    // 1024 bytes go in 100-byte blocks: ten full blocks and a last one of 24, since substr stops
    // at the end of the string.
    for (std::size_t i = 0; i < sent.size(); i += 100) {
        const Bytes block = sent.substr(i, 100);
        ASSERT_TRUE(comm.WriteBytes(reinterpret_cast<const std::uint8_t *>(block.data()),
                                    static_cast<std::uint16_t>(block.size())));
    }
    // Reads on the master until it has all 1024 bytes or 10 s pass, so a short result shows a lost
    // byte rather than hanging.
    EXPECT_EQ(pty.read(sent.size(), 10s), sent);
}

TEST_F(CommOnPty, TheLineIsRawAndSetUpAsAsked)
{
    open();
    termios s{};
    // A second descriptor shows the kernel's view of the line rather than the component's own
    // record; O_NOCTTY keeps the test from taking the slave as its controlling terminal.
    const int fd = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // The port is held exclusively; as root the open still succeeds and lets us look.
    if (fd >= 0) {
        ASSERT_EQ(tcgetattr(fd, &s), 0);
        ::close(fd);
    } else {
        // Without a second descriptor the loop below checks the component's record twice.
        s = comm.appliedTermios();
    }
    // Raw means no CR/NL translation, no XON/XOFF, no bit stripping, no output processing, no line
    // editing, echo or signals; CS8 and B115200 come from SetUp.
    for (const termios &x : {s, comm.appliedTermios()}) {
        EXPECT_EQ(x.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
        EXPECT_EQ(x.c_oflag & OPOST, 0u);
        EXPECT_EQ(x.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(x.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(cfgetospeed(&x), static_cast<speed_t>(B115200));
    }
}

TEST_F(CommOnPty, AFormatThePortDoesNotTakeFailsTheOpenAndSaysWhat)
{
    // A pty keeps neither parity nor fewer than eight data bits: it reads back 8N1, as a UART
    // driver that cannot make a format does.
    struct Case {
        const char *name;
        LineSettings line;
        std::string says;
    };
    // Two formats a pty cannot keep: mark parity at 115200, and seven data bits with even parity
    // at 9600.
    LineSettings mark = atSpeed(115200);
    mark.parity = TParity::Mark;
    LineSettings sevenEven = atSpeed(9600);
    sevenEven.byteSize = TByteSize::_7;
    sevenEven.parity = TParity::Even;
    const std::vector<Case> cases = {
        {"mark parity", mark, "parity mark, the port has none"},
        {"7E1", sevenEven, "7 data bits, the port has 8; parity even, the port has none"},
    };
    // A fresh component per case leaves the fixture's own component closed until open() below.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TComm other(post);
        other.setCommName(pty.slavePath());
        // While closed the settings are only stored, so the refusal can only come from OpenPort
        // reading the line back.
        ASSERT_TRUE(other.setLineSettings(c.line).ok()) << "closed: only stored";
        const Status opened = other.OpenPort();
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().kind, ErrorKind::Unsupported);
        // The message lists each field the port did not keep, joined by "; ", with the asked value
        // before the port's.
        EXPECT_EQ(opened.error().message,
                  pty.slavePath() + " did not take the line settings: " + c.says);
        EXPECT_FALSE(other.portOpen());
    }
    // The same asked of an open port is refused, and the port keeps what it had.
    open();
    // lineSettingsApplied counts applications to the line, so an unchanged count shows the refused
    // setting never touched it.
    const int applied = comm.lineSettingsApplied();
    const Status changed = comm.setLineSettings(mark);
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error().kind, ErrorKind::Unsupported);
    // The stored settings stay the 115200 ones from SetUp, not the refused mark parity.
    EXPECT_EQ(comm.lineSettings(), atSpeed(115200));
    EXPECT_EQ(comm.lineSettingsApplied(), applied);
    EXPECT_TRUE(comm.portOpen());
    // Data still flows after the refusal, so the port is not only marked open but still reading.
    ASSERT_TRUE(pty.write("still here"));
    ASSERT_TRUE(post.drainUntil([&] { return notices.data == "still here"; }, 5s));
}

TEST_F(CommOnPty, HangUpGivesOneNoticeAndTheProcessStaysIdle)
{
    open();
    ASSERT_TRUE(pty.write("abc"));
    ASSERT_TRUE(post.drainUntil([&] { return notices.data.size() == 3; }, 5s));
    // With both ends closed the slave sees a hang-up, which the reader turns into the notice.
    pty.closeSlave();
    pty.closeMaster();
    ASSERT_TRUE(post.drainUntil([&] { return notices.hangups > 0; }, 5s));
    // CPU time, not wall time: a worker looping on the dead descriptor would burn close to the
    // full 400 ms.
    const double cpuBefore = test::processCpuMs();
    post.waitAndDrain(400ms);  // would collect a second notice, or show a spinning worker
    const double cpuUsed = test::processCpuMs() - cpuBefore;
    EXPECT_EQ(notices.hangups, 1);
    EXPECT_EQ(notices.data, "abc");
    // Under 100 ms of CPU in a 400 ms wait rules out a busy loop after the hang-up.
    EXPECT_LT(cpuUsed, 100.0) << "a worker is spinning after the hang-up";
    EXPECT_TRUE(comm.portOpen()) << "the component stays open until closed";
    comm.ClosePort();
    EXPECT_FALSE(comm.portOpen());
}

TEST_F(CommOnPty, CloseReturnsPromptlyWithASilentPeer)
{
    open();
    // No data and no peer activity: close must not wait on a read that would never end.
    const auto start = std::chrono::steady_clock::now();
    comm.ClosePort();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(comm.portOpen());
}

TEST_F(CommOnPty, CloseReturnsPromptlyWithAWriterBlockedOnAFullQueue)
{
    open();
    // 20 blocks of 60000 bytes, 1.2 MB in all; WriteBytes returning true means queued, not
    // written.
    const Bytes block(60000, 'x');
    for (int i = 0; i < 20; ++i)  // far more than the tty buffers hold; the peer never reads
        ASSERT_TRUE(comm.WriteBytes(reinterpret_cast<const std::uint8_t *>(block.data()), 60000));
    // Give the writer time to fill the line and block in its wait.
    pty.read(1, 200ms);
    const auto start = std::chrono::steady_clock::now();
    comm.ClosePort();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(CommOnPty, ASecondOpenOfTheSamePortIsRefused)
{
    open();
    TComm second(post);
    // A second component on the same path, while the first holds it open.
    second.setCommName(pty.slavePath());
    const Status refused = second.OpenPort();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::Busy);
    EXPECT_EQ(refused.error().message, "Error opening serial port: in use");
    EXPECT_EQ(refused.error().sysErrno, EBUSY) << "the lock refused it: busy, whoever we are";
    EXPECT_FALSE(second.portOpen());
    // Once the first closes, the same second component, refused before, must be able to open.
    comm.ClosePort();
    const Status again = second.OpenPort();
    EXPECT_TRUE(again.ok()) << "free again once the first closes: " << why(again);
    EXPECT_TRUE(second.portOpen());
}

TEST_F(CommOnPty, OpenFailuresComeBackAsOneErrorWithKindTextAndErrno)
{
    // An empty regular file: it opens, but is no terminal.
    const std::string file = test::writeTempFile(test::tempPath("cid_", "not_a_tty"), "");
    struct Case {
        std::string name;
        ErrorKind kind;
        std::string text;
        int err;
    };
    // Built with strerror so the expected text follows the platform's wording for ENOENT.
    const std::string missing = std::string("Error opening serial port: ") + std::strerror(ENOENT);
    // The regular file and /dev/null open and then fail as non-terminals, so Invalid with ENOTTY;
    // the two missing paths never open and come back NotFound with ENOENT.
    const std::vector<Case> cases = {
        {file, ErrorKind::Invalid, "File handle is not a comm handle: not a terminal device",
         ENOTTY},
        {"/dev/null", ErrorKind::Invalid, "File handle is not a comm handle: not a terminal device",
         ENOTTY},
        {"/nonexistent/ttyX", ErrorKind::NotFound, missing, ENOENT},
        {"COM1", ErrorKind::NotFound, missing, ENOENT},  // a bare name looks in /dev
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TComm other(post);
        other.setCommName(c.name);
        const Status opened = other.OpenPort();
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().kind, c.kind);
        EXPECT_EQ(opened.error().message, c.text);
        EXPECT_EQ(opened.error().sysErrno, c.err);
        EXPECT_FALSE(other.portOpen());
    }
    std::filesystem::remove(file);
}

TEST_F(CommOnPty, OpeningTwiceKeepsThePortAndSaysSo)
{
    open();
    // A second OpenPort on an open component is refused without closing or reopening the port, as
    // the read below shows.
    const Status twice = comm.OpenPort();
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().kind, ErrorKind::Busy);
    EXPECT_EQ(twice.error().message, "This serial port already opened");
    EXPECT_TRUE(comm.portOpen());
    ASSERT_TRUE(pty.write("x"));
    ASSERT_TRUE(post.drainUntil([&] { return notices.data == "x"; }, 5s)) << "still working";
}

TEST_F(CommOnPty, WritesOfNothingOrWithoutAWorkerAreRefused)
{
    const std::uint8_t byte = 'x';
    // Closed: no worker to queue for.
    EXPECT_FALSE(comm.WriteBytes(&byte, 1)) << "closed";
    open();
    // Zero bytes are refused even on an open port.
    EXPECT_FALSE(comm.WriteBytes(&byte, 0));
    EXPECT_TRUE(comm.WriteBytes(&byte, 1));
    EXPECT_EQ(pty.read(1, 5s), "x");
}

TEST_F(CommOnPty, SendEmptyComesOnceAfterStartAndOnceAfterEachRunOfWrites)
{
    open();
    // The first send-empty notice comes right after opening, with nothing written.
    ASSERT_TRUE(post.drainUntil([&] { return notices.sendEmpty == 1; }, 5s));
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(comm.WriteBytes(bytes, 3));
    ASSERT_EQ(pty.read(3, 5s).size(), 3u);
    ASSERT_TRUE(post.drainUntil([&] { return notices.sendEmpty == 2; }, 5s));
    // An extra 100 ms shows one run of writes gives one notice, not one per block or byte.
    post.waitAndDrain(100ms);
    EXPECT_EQ(notices.sendEmpty, 2);
}

TEST_F(CommOnPty, ALongerReadLengthCompletesOnCountOrOnTheIntervalTimeout)
{
    // Set before opening; a read notice then carries up to 4 bytes.
    comm.setInputLen(4);
    open();
    ASSERT_TRUE(pty.write("0123456789"));
    ASSERT_TRUE(post.drainUntil([&] { return notices.data.size() == 10; }, 5s));
    // Ten bytes become 4 + 4 + 2: the last two arrive only when the read interval runs out with no
    // third full read.
    EXPECT_EQ(notices.sizes, (std::vector<std::uint16_t>{4, 4, 2}));
    EXPECT_EQ(notices.data, "0123456789");
}

// The byte at position i of a flood: a period no buffer size divides, so a lost or doubled byte
// shows in the content.
char floodByte(std::uint64_t i)
{
    // Position 250 gives 250 and position 251 wraps to 0; position 1000 gives 247, so consecutive
    // 1000-byte blocks never start alike.
    return static_cast<char>(i % 251);
}

TEST_F(CommOnPty, AFloodTheMainThreadDoesNotTakeHoldsTheWriterBackAndLosesNothing)
{
    // Both ways of taking reads must hold the reader back the same way.
    struct Case {
        const char *name;
        bool batches;  // the owner takes batches whole rather than read by read
    };
    const std::vector<Case> cases = {{"read by read", false}, {"whole batches", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own pty, queue and port, so nothing held back in one case spills into
        // the next.
        PtyPair line;
        ASSERT_TRUE(line.ok());
        PostQueue queue;
        TComm port(queue);
        configureForDevice(port, line.slavePath());
        Bytes got;
        std::size_t batchesTaken = 0;
        // Only one handler is set per case, so got is filled either per batch or per read, never
        // both.
        if (c.batches) {
            port.onReceiveReads = [&](TComm &, const ReceivedReads &reads) {
                got.append(reads.bytes());
                ++batchesTaken;
            };
        } else {
            port.onReceiveData = [&](TComm &, const std::uint8_t *buf, std::uint16_t len) {
                got.append(reinterpret_cast<const char *>(buf), len);
            };
        }
        ASSERT_TRUE(port.OpenPort().ok());
        ASSERT_TRUE(port.portOpen());
        const int master = line.master();
        const int flags = fcntl(master, F_GETFL);
        // Non-blocking on the master, so a full pty makes write return EAGAIN instead of blocking
        // the test forever.
        ASSERT_EQ(fcntl(master, F_SETFL, flags | O_NONBLOCK), 0);

        // Write without pause, never draining the posted notices, until the pty has taken
        // nothing for half a second: the reader has stopped and the kernel's buffer is full.
        std::uint64_t written = 0;
        std::size_t mostQueued = 0;
        char block[1000];
        for (;;) {
            // Built from the count the pty actually took, so after a short write the next block
            // starts at the first byte not taken and the sequence on the line stays unbroken.
            for (std::size_t k = 0; k < sizeof block; ++k)
                block[k] = floodByte(written + k);
            const ssize_t n = ::write(master, block, sizeof block);
            // Sampled on every pass to catch the highest backlog, not only the final one.
            mostQueued = std::max(mostQueued, port.receiveQueued());
            if (n > 0) {
                written += static_cast<std::uint64_t>(n);
                // 64u << 20 is 64 MiB: far beyond any high-water mark, so reaching it means the
                // reader never stopped.
                ASSERT_LT(written, 64u << 20) << "the reader never held back";
                continue;
            }
            // A write that takes nothing on a non-blocking descriptor must be EAGAIN; anything
            // else is a real error.
            ASSERT_EQ(errno, EAGAIN);
            pollfd p{master, POLLOUT, 0};
            // 500 ms without room on the master means the reader has stopped taking bytes.
            if (::poll(&p, 1, 500) == 0)
                break;
        }
        mostQueued = std::max(mostQueued, port.receiveQueued());
        // The reader stops at the high-water mark but may overshoot by at most one read chunk,
        // never more.
        EXPECT_GE(port.receiveQueued(), kReceiveHighWater) << "the reader took up to the mark";
        EXPECT_LT(mostQueued, kReceiveHighWater + kReadChunk);
        EXPECT_GT(written, port.receiveQueued()) << "the kernel holds the rest";
        // Nothing was drained, so no notice has run yet.
        EXPECT_TRUE(got.empty());
        errno = 0;
        // One more byte is still refused: the writer stays held back while the backlog stays.
        EXPECT_EQ(::write(master, block, 1), -1);
        EXPECT_EQ(errno, EAGAIN) << "the writer stays blocked";

        // Taking the notices lets the reader go on; every byte arrives, in order.
        ASSERT_TRUE(queue.drainUntil([&] { return got.size() >= written; }, 20s));
        // A further 100 ms catches any surplus byte, so the equality below also rules out
        // duplicates.
        queue.waitAndDrain(100ms);
        ASSERT_EQ(got.size(), written);
        std::uint64_t wrong = 0;
        // Each comparison adds 0 or 1, so wrong counts the mismatched positions.
        for (std::uint64_t i = 0; i < written; ++i)
            wrong += got[i] != floodByte(i);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(port.receiveQueued(), 0u);
        if (c.batches) {
            // Fewer than one batch per 16 bytes shows reads are grouped, not passed on one by one.
            EXPECT_LT(batchesTaken, written / 16) << "bursts arrive in batches, not per byte";
        }
        pollfd p{master, POLLOUT, 0};
        // Once the backlog is gone the master has room again.
        EXPECT_EQ(::poll(&p, 1, 5000), 1) << "the writer may go on";
        port.ClosePort();
    }
}

TEST_F(CommOnPty, AnOwnerBacklogAloneNeverHoldsTheReader)
{
    // A backlog that alone passes the mark never stops the reader: it is emptied by the owner's
    // own timing, which may be off.
    open();
    // 64 MiB of backlog reported by the owner, far past the mark; the component's own queue stays
    // small.
    comm.setReceiveBacklog(64u << 20);
    const Bytes first = allByteValues(2);
    ASSERT_TRUE(pty.write(first));
    ASSERT_TRUE(post.drainUntil([&] { return notices.data.size() >= first.size(); }, 10s));
    EXPECT_EQ(notices.data, first);
    // Set back to 0 so the fixture's component closes with no owner backlog.
    comm.setReceiveBacklog(0);
}

TEST_F(CommOnPty, CloseReturnsPromptlyWhileTheReaderIsHeldBack)
{
    open();
    // As in the flood test: non-blocking writes on the master until 300 ms pass with no room.
    const int flags = fcntl(pty.master(), F_GETFL);
    ASSERT_EQ(fcntl(pty.master(), F_SETFL, flags | O_NONBLOCK), 0);
    const Bytes block(1000, 'x');
    std::size_t written = 0;
    for (;;) {
        if (const ssize_t n = ::write(pty.master(), block.data(), block.size()); n > 0) {
            written += static_cast<std::size_t>(n);
            ASSERT_LT(written, 64u << 20) << "the reader never held back";
            continue;
        }
        pollfd p{pty.master(), POLLOUT, 0};
        if (::poll(&p, 1, 300) == 0)
            break;
    }
    // The reader is held at the mark when close starts, so close must not wait for room it will
    // never get.
    ASSERT_GE(comm.receiveQueued(), kReceiveHighWater);
    const auto t0 = std::chrono::steady_clock::now();
    comm.ClosePort();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
}

TEST_F(CommOnPty, ThousandOpenCloseCyclesLeakNoDescriptorOrThread)
{
    // A first open and close before counting, so anything made once per process is already in
    // place.
    open();
    comm.ClosePort();
    post.drain();
    const int fds = test::openDescriptorCount();
    const int threads = test::threadCount();
    for (int i = 0; i < 1000; ++i) {
        const Status opened = comm.OpenPort();
        ASSERT_TRUE(opened.ok()) << why(opened) << " at cycle " << i;
        comm.ClosePort();
        // Draining every 50 cycles (at 0, 50, …, 950) keeps notices of closed ports from piling up
        // in the queue.
        if (i % 50 == 0)
            post.drain();
    }
    post.drain();
    // Equal counts after 1000 cycles: each open's descriptors and threads are released by its
    // close.
    EXPECT_EQ(test::openDescriptorCount(), fds);
    EXPECT_EQ(test::threadCount(), threads);
}

TEST_F(CommOnPty, DestroyingAnOpenComponentStopsItsWorkers)
{
    // A sanitizer starts a helper thread of its own at the first thread a process makes; have
    // that happen before counting.
    std::thread([] {}).join();
    const int threads = test::threadCount();
    {
        TComm scoped(post);
        scoped.setCommName(pty.slavePath());
        // The fixture's component was never opened; closing it must be harmless.
        ASSERT_NO_THROW(comm.ClosePort());
        ASSERT_TRUE(scoped.OpenPort().ok());
        // An open component runs exactly two threads of its own, per this count.
        EXPECT_EQ(test::threadCount(), threads + 2);
    }
    // Leaving the scope destroys the open component without ClosePort, and its two threads are
    // gone.
    EXPECT_EQ(test::threadCount(), threads);
    post.drain();  // notices of the destroyed component are dropped, not delivered to it
}

TEST(CommProperties, WriteRulesHold)
{
    PostQueue post;
    TComm comm(post);
    // Defaults: port "COM1", one byte per read notice, a 2048-byte input buffer, 9600 bit/s and a
    // read interval of 100.
    EXPECT_EQ(comm.commName(), "COM1");
    EXPECT_EQ(comm.inputLen(), 1);
    EXPECT_EQ(comm.inBufferSize(), 2048);
    EXPECT_EQ(comm.lineSettings(), LineSettings{});
    EXPECT_EQ(comm.lineSettings().baudRate, 9600u);
    EXPECT_EQ(comm.readTiming().interval, 100u);

    // 0 is taken to mean the whole buffer: 2048 here.
    comm.setInputLen(0);
    EXPECT_EQ(comm.inputLen(), 2048) << "0 takes the buffer size";
    comm.setInputLen(10);
    // 4096 exceeds the 2048-byte buffer, so the earlier 10 stays.
    comm.setInputLen(4096);
    EXPECT_EQ(comm.inputLen(), 10) << "above the buffer size: ignored";
    // A zero buffer size is raised to 1.
    comm.setInBufferSize(0);
    EXPECT_EQ(comm.inBufferSize(), 1);
}

TEST_F(CommOnPty, LineSettingsAreReappliedOnlyWhenTheyChangeAndAnUnknownSpeedIsRefused)
{
    open();
    // Baseline of the application counter.
    const int line = comm.lineSettingsApplied();
    // Setting the speed the line already has does not apply it again.
    ASSERT_TRUE(comm.setLineSettings(atSpeed(115200)).ok());  // the value it has
    EXPECT_EQ(comm.lineSettingsApplied(), line);
    // A new speed is applied once; both the component's record and the kernel's view show B9600.
    ASSERT_TRUE(comm.setLineSettings(atSpeed(9600)).ok());
    EXPECT_EQ(comm.lineSettingsApplied(), line + 1);
    EXPECT_EQ(cfgetospeed(&comm.appliedTermios()), static_cast<speed_t>(B9600));
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B9600));

    // No constant for it: refused, and the line stays at the speed it has, not silently kept
    // as if it had been set.
    const Status odd = comm.setLineSettings(atSpeed(12345));
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.error().kind, ErrorKind::Unsupported);
    EXPECT_EQ(odd.error().message, "Unsupported line speed: 12345 bit/s");
    EXPECT_EQ(comm.lineSettings().baudRate, 9600u);
    EXPECT_EQ(comm.lineSettingsApplied(), line + 1);
    EXPECT_EQ(slaveSpeed(pty), static_cast<speed_t>(B9600));

    comm.ClosePort();
    // Closed: the settings are only stored, so the counter does not move.
    ASSERT_TRUE(comm.setLineSettings(atSpeed(19200)).ok());  // closed: stored only
    EXPECT_EQ(comm.lineSettingsApplied(), line + 1);
    // An unknown speed is accepted while closed; OpenPort then refuses it as Unsupported and the
    // port stays closed.
    ASSERT_TRUE(comm.setLineSettings(atSpeed(12345)).ok()) << "closed: stored, checked at open";
    const Status opened = comm.OpenPort();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, ErrorKind::Unsupported);
    EXPECT_FALSE(comm.portOpen());
}

// --- failure paths through the system-call table ---

std::atomic<int> g_failEventfdAfter{-1};
// Switches the hooks below read; g_failEventfdAfter lets that many eventfd calls succeed before
// failing, -1 never. Atomic, since the hooks may run on the component's own threads.
std::atomic<int> g_failTcgetattr{0};
std::atomic<int> g_failTcsetattr{0};
std::atomic<int> g_readBackSpeed{0};  // a speed constant the port "keeps", 0: the real one
std::atomic<int> g_readEio{0};

// The real system-call table with five entries replaced; each fails only while its switch is set.
SysApi faultyApi()
{
    SysApi api = SysApi::system();
    // With the counter at N, N calls succeed and the next fails with EMFILE: 0, 1 and 2 hit the
    // first, second and third event the open creates.
    api.eventfd = [](unsigned init, int flags) {
        if (g_failEventfdAfter.load() == 0) {
            errno = EMFILE;
            return -1;
        }
        if (g_failEventfdAfter.load() > 0)
            --g_failEventfdAfter;
        return SysApi::system().eventfd(init, flags);
    };
    // Fails with EIO, or after a real successful call overwrites both speeds, as a driver that
    // accepts a speed and keeps its old one would report.
    api.tcgetattr = [](int fd, termios *t) {
        if (g_failTcgetattr.load()) {
            errno = EIO;
            return -1;
        }
        const int result = SysApi::system().tcgetattr(fd, t);
        if (result == 0 && g_readBackSpeed.load() != 0) {
            cfsetispeed(t, static_cast<speed_t>(g_readBackSpeed.load()));
            cfsetospeed(t, static_cast<speed_t>(g_readBackSpeed.load()));
        }
        return result;
    };
    api.tcsetattr = [](int fd, int when, const termios *t) {
        if (g_failTcsetattr.load()) {
            errno = EINVAL;
            return -1;
        }
        return SysApi::system().tcsetattr(fd, when, t);
    };
    // Fails every read with EIO while the switch is on, including reads on the reader thread.
    api.read = [](int fd, void *buf, size_t count) -> ssize_t {
        if (g_readEio.load()) {
            errno = EIO;
            return -1;
        }
        return SysApi::system().read(fd, buf, count);
    };
    // Writes fail as the troubled line's do (test::failWrites).
    api.write = test::troubledLine().write;
    return api;
}

TEST(CommFailures, SystemFailuresComeBackWithTheirKindAndText)
{
    // Static, so the table outlives every component built on it.
    static const SysApi api = faultyApi();
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PostQueue post;
    // Counted after the pty is open, so only what a failed OpenPort leaves behind would change it.
    const int fds = test::openDescriptorCount();
    const std::string port = pty.slavePath();
    struct Case {
        const char *name;
        std::function<void()> arm;
        ErrorKind kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"close event", [] { g_failEventfdAfter = 0; }, ErrorKind::Other,
         std::string("Unable to create event: ") + std::strerror(EMFILE)},
        {"write queue event", [] { g_failEventfdAfter = 1; }, ErrorKind::Other,
         std::string("Unable to create event: ") + std::strerror(EMFILE)},
        {"reader room event", [] { g_failEventfdAfter = 2; }, ErrorKind::Other,
         std::string("Unable to create event: ") + std::strerror(EMFILE)},
        {"terminal state", [] { g_failTcgetattr = 1; }, ErrorKind::Io,
         std::string("Cannot setup comm buffer: ") + std::strerror(EIO)},
        {"line settings refused", [] { g_failTcsetattr = 1; }, ErrorKind::Io,
         "Cannot set up the line of " + port + ": " + std::strerror(EINVAL)},
        // The driver says yes and keeps its old speed: only the read-back shows it.
        {"speed not taken", [] { g_readBackSpeed = B9600; }, ErrorKind::Unsupported,
         port + " did not take the line settings: speed 115200 bit/s, the port has 9600"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh component per case, so no state of a failed open carries over.
        TComm comm(post, api);
        configureForDevice(comm, port);
        c.arm();
        const Status opened = comm.OpenPort();
        // The switches are reset right after OpenPort, before any ASSERT can leave the loop, so a
        // fault never leaks into the next case.
        g_failEventfdAfter = -1;
        g_failTcgetattr = 0;
        g_failTcsetattr = 0;
        g_readBackSpeed = 0;
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().kind, c.kind);
        EXPECT_EQ(opened.error().message, c.text);
        EXPECT_FALSE(comm.portOpen());
        // Every failed open closes whatever descriptors it had already made.
        EXPECT_EQ(test::openDescriptorCount(), fds) << "nothing left open";
    }
}

TEST(CommFailures, AReadErrorEndsTheReaderWithOneHangUp)
{
    static const SysApi api = faultyApi();
    PtyPair pty;
    PostQueue post;
    TComm comm(post, api);
    Notices notices(comm);
    comm.setCommName(pty.slavePath());
    // Armed before opening, so the reader's very first read fails.
    g_readEio = 1;
    ASSERT_TRUE(comm.OpenPort().ok());
    // The byte wakes the reader; its failed read ends it with one hang-up.
    ASSERT_TRUE(pty.write("x"));
    ASSERT_TRUE(post.drainUntil([&] { return notices.hangups == 1; }, 5s));
    g_readEio = 0;
    // Reads work again, yet the ended reader neither delivers this byte nor raises a second
    // hang-up.
    ASSERT_TRUE(pty.write("y"));
    post.waitAndDrain(300ms);
    EXPECT_EQ(notices.hangups, 1);
    EXPECT_EQ(notices.data, "") << "the reader has ended; the link is silent until reopened";
    comm.ClosePort();
}

TEST(CommFailures, AFailedWriteGivesBackWhatWasNotWrittenThenHangsUp)
{
    static const SysApi api = faultyApi();
    PtyPair pty;
    PostQueue post;
    TComm comm(post, api);
    Notices notices(comm);
    std::vector<WriteFailure> failures;
    // Records each write failure and marks it 'w' in the shared order string.
    comm.onWriteFailed = [&](TComm &, const WriteFailure &f) {
        failures.push_back(f);
        notices.order.push_back('w');
    };
    comm.setCommName(pty.slavePath());
    ASSERT_TRUE(comm.OpenPort().ok());
    // Waiting for the first send-empty puts 'e' first in the order and leaves the writer idle.
    ASSERT_TRUE(post.drainUntil([&] { return notices.sendEmpty == 1; }, 5s));
    // The write worker is idle: every block below is still queued when it meets the error.
    test::failWrites(EIO);
    const std::uint8_t first[] = {'#', 'R', 'M', 'A', 'C'};
    const std::uint8_t second[] = {'\r', '\n'};
    ASSERT_TRUE(comm.WriteBytes(first, sizeof first));
    ASSERT_TRUE(post.drainUntil([&] { return notices.hangups == 1; }, 5s));
    test::failWrites(0);
    // After the failure the write worker has ended, so WriteBytes refuses.
    EXPECT_FALSE(comm.WriteBytes(second, sizeof second)) << "the write worker has ended";
    ASSERT_EQ(failures.size(), 1u);
    // The whole block comes back unsent, since the first write of it failed.
    EXPECT_EQ(failures[0].unsent, "#RMAC");
    EXPECT_EQ(failures[0].error.kind, ErrorKind::Io);
    EXPECT_EQ(failures[0].error.sysErrno, EIO);
    EXPECT_EQ(failures[0].error.message,
              "Writing to " + pty.slavePath() + " failed: " + std::strerror(EIO));
    EXPECT_EQ(notices.order, "ewh") << "the failure comes before the hang-up";
    // Nothing of the block reached the master.
    EXPECT_EQ(pty.read(1, 200ms), "") << "nothing reached the line";
    comm.ClosePort();
}

TEST(CommFailures, LineErrorsAndModemChangesAreCountedInTheirNotice)
{
    // A pty keeps no line counters, so the driver's answer is made up: from the third look on,
    // three framing errors, an overrun in the driver's buffer, two CTS changes and a carrier
    // change more than at the start.
    test::LineTrouble trouble;
    trouble.before.frame = 7;  // what the port had counted before we came
    trouble.after.frame = 10;
    trouble.after.buf_overrun = 1;
    trouble.after.cts = 2;
    trouble.after.dcd = 1;
    // Set before the port opens, so the component's first look sees the before counts.
    test::setLineTrouble(trouble);
    PtyPair pty;
    PostQueue post;
    TComm comm(post, test::troubledLine());
    std::vector<LineCounts> events;
    comm.onLineEvents = [&](TComm &, const LineCounts &changes) { events.push_back(changes); };
    comm.setCommName(pty.slavePath());
    ASSERT_TRUE(comm.OpenPort().ok());
    // Waits for the first notice, then 300 ms more to show the same changes are not reported
    // twice.
    ASSERT_TRUE(post.drainUntil([&] { return !events.empty(); }, 5s));
    post.waitAndDrain(300ms);
    comm.ClosePort();
    LineCounts want;
    // Each expected count is after minus before: framing 10 − 7 = 3, overrun 1 − 0 = 1, CTS 2,
    // carrier 1.
    want.framing = 3;
    want.overrun = 1;
    want.cts = 2;
    want.dcd = 1;
    EXPECT_EQ(events, std::vector<LineCounts>{want}) << "once, as changes since the last look";
}

// --- the terminal a port leaves behind ---

// Where two sets of terminal attributes differ, field by field; empty when they are the same.
std::string attributeDifferences(const termios &a, const termios &b)
{
    std::string out;
    const auto field = [&out](const char *name, unsigned long x, unsigned long y) {
        if (x != y) {
            // 96 bytes hold the longest name and two 64-bit values; snprintf truncates rather than
            // overflows.
            char line[96];
            // %#lx prints hex with a 0x prefix, e.g. "c_lflag 0x8a3b -> 0; " (zero prints without
            // prefix).
            std::snprintf(line, sizeof line, "%s %#lx -> %#lx; ", name, x, y);
            out += line;
        }
    };
    field("c_iflag", a.c_iflag, b.c_iflag);
    field("c_oflag", a.c_oflag, b.c_oflag);
    field("c_cflag", a.c_cflag, b.c_cflag);
    field("c_lflag", a.c_lflag, b.c_lflag);
    field("c_line", a.c_line, b.c_line);
    field("input speed", cfgetispeed(&a), cfgetispeed(&b));
    field("output speed", cfgetospeed(&a), cfgetospeed(&b));
    // Every control character slot is compared, not only VMIN and VTIME.
    for (std::size_t i = 0; i < NCCS; ++i) {
        const std::string name = "c_cc[" + std::to_string(i) + "]";
        field(name.c_str(), a.c_cc[i], b.c_cc[i]);
    }
    return out;
}

// A pty's master reads and sets the attributes of its slave, the terminal the component opens.
termios slaveAttributes(const PtyPair &pty)
{
    termios t{};
    // strerror reports why the read failed; the zeroed termios is returned regardless.
    EXPECT_EQ(tcgetattr(pty.master(), &t), 0) << std::strerror(errno);
    return t;
}

// As a shell's terminal is set up: line editing, echo, signals, CR LF on output, 38400 baud.
void loginTerminal(termios &t)
{
    t.c_iflag = ICRNL | IXON | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    // Keeps the other c_cflag bits as the pty has them and sets eight data bits, reading and
    // hang-up on close.
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS8 | CREAD | HUPCL;
    t.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    // VMIN 1 with VTIME 0: a read waits until at least one byte comes.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // cfsetspeed sets input and output speed together.
    cfsetspeed(&t, B38400);
}

TEST(CommOnOtherTerminals, ATerminalThatIsNoSerialPortGetsItsSettingsBackAtClose)
{
    struct Case {
        const char *name;
        std::function<void(termios &)> before;
        std::function<void(TComm &)> whileOpen;
    };
    const std::vector<Case> cases = {
        {"a login terminal", loginTerminal, nullptr},
        {"already raw, at 9600",
         [](termios &t) {
             cfmakeraw(&t);
             cfsetspeed(&t, B9600);
         },
         nullptr},
        {"seven bits, XON/XOFF, 1200 baud, with the line changed while open",
         [](termios &t) {
             loginTerminal(t);
             t.c_cflag = (t.c_cflag & ~CSIZE) | CS7;
             t.c_iflag |= IXOFF | ISTRIP;
             t.c_cc[VINTR] = 0x07;
             cfsetspeed(&t, B1200);
         },
         [](TComm &comm) { ASSERT_TRUE(comm.setLineSettings(atSpeed(57600)).ok()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        // Starts from the pty's current attributes, so fields the case does not set keep the
        // kernel's values.
        termios wanted = slaveAttributes(pty);
        c.before(wanted);
        ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &wanted), 0);
        // Read back after setting, so the comparison uses what the kernel kept, not what was
        // asked.
        const termios before = slaveAttributes(pty);

        PostQueue post;
        TComm comm(post);
        configureForDevice(comm, pty.slavePath());
        const Status opened = comm.OpenPort();
        ASSERT_TRUE(opened.ok()) << why(opened);
        // Changing the speed while open shows close restores the saved attributes, not merely the
        // ones of the open.
        if (c.whileOpen)
            c.whileOpen(comm);
        const termios open = slaveAttributes(pty);
        // The open must change something, or the restore check below would prove nothing.
        EXPECT_NE(attributeDifferences(before, open), "") << "the open sets the line up";
        EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG), 0u);

        comm.ClosePort();
        EXPECT_EQ(attributeDifferences(before, slaveAttributes(pty)), "");
    }
}

// 0: the hook answers TIOCGSERIAL with an empty record; otherwise it fails with this errno.
std::atomic<int> g_serialRecordErrno{0};

TEST(CommOnOtherTerminals, OnlyATerminalWithoutASerialRecordIsPutBack)
{
    // A pty keeps no serial record; the driver's answer is made up here.
    SysApi api = SysApi::system();
    // Only TIOCGSERIAL is answered here; every other request goes to the real ioctl.
    api.ioctl = [](int fd, unsigned long request, void *arg) {
        if (request != TIOCGSERIAL)
            return SysApi::system().ioctl(fd, request, arg);
        if (g_serialRecordErrno.load() == 0) {
            *static_cast<serial_struct *>(arg) = {};
            return 0;
        }
        errno = g_serialRecordErrno.load();
        return -1;
    };
    // Static copy, so the table outlives the components built on it.
    static const SysApi hooked = api;
    const struct {
        const char *name;
        int err;
        bool putBack;
    } cases[] = {
        {"the driver gives its record: a serial port", 0, false},
        {"no such request for this terminal", ENOTTY, true},
        {"a driver that calls the request invalid", EINVAL, true},
        {"any other failure is taken for a serial port", EIO, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_serialRecordErrno = c.err;
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        termios wanted = slaveAttributes(pty);
        loginTerminal(wanted);
        ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &wanted), 0);
        const termios before = slaveAttributes(pty);

        PostQueue post;
        TComm comm(post, hooked);
        configureForDevice(comm, pty.slavePath());
        const Status opened = comm.OpenPort();
        ASSERT_TRUE(opened.ok()) << why(opened);
        comm.ClosePort();
        const termios after = slaveAttributes(pty);
        if (c.putBack) {
            EXPECT_EQ(attributeDifferences(before, after), "");
        } else {
            EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B115200)) << "left as set up";
            EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), 0u) << "left raw";
        }
    }
    // Reset so later tests see the hook's default answer.
    g_serialRecordErrno = 0;

    // The real driver of a pty has no record to give.
    PtyPair pty;
    // Non-blocking and without becoming the controlling terminal, as in the raw-line test.
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // A real pty slave has no serial record, so it counts as a terminal to put back.
    EXPECT_FALSE(TComm::isSerialPort(SysApi::system(), fd));
    ::close(fd);
}

}  // namespace
}  // namespace cid
