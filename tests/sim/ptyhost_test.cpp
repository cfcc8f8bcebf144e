/*
 * Runs PtyHost through test::SimThread on a real pseudo-terminal, with PortClient opening the
 * slave path the way a serial program would, then checks what comes back. The tests cover byte
 * transparency, reopening the port, idle CPU use, dropping an unfinished frame, hanging up after N
 * requests, and keeping debug lines from landing inside replies. The PtyHostState fixture points
 * the state file into a scratch folder and collects notices, so persistence, loading and refused
 * paths can be checked. Every wait, including stopping the host thread, is bounded by kPatience.
 */
#include "sim/ptyhost.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/statefile.h"
#include "support/expected.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/simthread.h"

// The host on real pseudo-terminals, in real time: what only a real tty shows. Timeouts are
// generous and only bound a failure; nothing here waits a fixed time to synchronise.

namespace cid::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Default bound for readUntil, readCount and waitForHangUp, and the limit passed to stopPromptly
// and endsWithin.
constexpr auto kPatience = 5000ms;

// The configurator's end of the line: opens the port by path like any serial program.
class PortClient {
public:
    // On failure m_fd stays negative and ok() reports it. O_NOCTTY keeps the pty from becoming the
    // test process's controlling terminal. O_NONBLOCK lets a read with nothing pending return at
    // once, so the read helpers can bound their wait with a timeout.
    explicit PortClient(const std::string &path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            return;
        // cfmakeraw clears canonical mode, echo, signal characters, CR/LF translation and
        // XON/XOFF, so bytes such as 0x03, 0x0D or 0x11 pass through unchanged instead of being
        // acted on by the line discipline.
        termios raw{};
        ::tcgetattr(m_fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
    }
    ~PortClient() { close(); }
    PortClient(const PortClient &) = delete;
    PortClient &operator=(const PortClient &) = delete;

    bool ok() const { return m_fd >= 0; }
    // Safe to call twice: m_fd is reset to -1, so the destructor does not close a descriptor that
    // was already closed.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool write(BytesView bytes) { return test::writeAll(m_fd, bytes); }

    Bytes readUntil(const std::function<bool(const Bytes &)> &done,
                    std::chrono::milliseconds timeout = kPatience)
    {
        return test::readUntil(m_fd, done, timeout);
    }

    // The result is compared whole by the tests, so a reply that arrives short by the timeout
    // shows up as a mismatch rather than a hang.
    Bytes readCount(std::size_t count, std::chrono::milliseconds timeout = kPatience)
    {
        return readUntil([count](const Bytes &got) { return got.size() >= count; }, timeout);
    }

    // True once the far end has closed the line; bytes still arriving are skipped.
    bool waitForHangUp(std::chrono::milliseconds timeout = kPatience)
    {
        // Polls in 100 ms slices so the deadline is checked even when nothing arrives; a timeout
        // or a failed poll just loops.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            // POLLHUP or POLLERR on the slave means the master side has gone.
            if (p.revents & (POLLHUP | POLLERR))
                return true;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // On a pty slave, a read of 0 or EIO also means the master was closed. Other results,
            // such as reply bytes or EAGAIN, keep the loop going.
            if (n == 0 || (n < 0 && errno == EIO))
                return true;
        }
        return false;
    }

private:
    int m_fd = -1;
};

// The exact bytes the host sends in answer to "#RMAC\r\n"; several tests read exactly this many
// bytes.
const Bytes kVersion = "#RMAC:NEXO-CID-200|VERSION:|V1.2-20190315|IMEI:|869170031234561\r\n";

bool contains(const Bytes &haystack, BytesView needle)
{
    return haystack.find(needle) != Bytes::npos;
}

TEST(PtyHost, AnswersVersionRequestOverARealPty)
{
    test::SimThread running(HostOptions{});
    ASSERT_TRUE(running.ok()) << running.host().error();
    // A path under /dev/pts shows that a real Unix98 pseudo-terminal was allocated.
    EXPECT_TRUE(running.host().slavePath().starts_with("/dev/pts/"));

    PortClient port(running.host().slavePath());
    ASSERT_TRUE(port.ok());
    ASSERT_TRUE(port.write("#RMAC\r\n"));
    EXPECT_EQ(port.readCount(kVersion.size()), kVersion);
    EXPECT_TRUE(running.stopPromptly(kPatience));
}

TEST(PtyHost, CarriesEveryByteValueBothWays)
{
    HostOptions options;
    // A rate of 0 turns pacing off, so a record-sized reply is not spread over line time.
    options.timing.bytesPerSecond = 0;
    test::SimThread running(options);
    ASSERT_TRUE(running.ok());
    PortClient port(running.host().slavePath());
    ASSERT_TRUE(port.ok());

    // A record holding all 256 byte values, 0x0D 0x0A 0x11 0x13 0x03 0x04 included.
    Bytes record;
    // The checksum is the XOR of every record byte and is sent right after the record.
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        record += static_cast<char>(i & 0xFF);
        sum ^= static_cast<std::uint8_t>(i & 0xFF);
    }
    ASSERT_TRUE(port.write("#WSYS" + record + static_cast<char>(sum) + "\r\n"));
    EXPECT_EQ(port.readCount(4), "OK\r\n");
    ASSERT_TRUE(port.write("#RSYS\r\n"));
    // The read-back is the bare record plus CRLF, with no checksum byte.
    EXPECT_EQ(port.readCount(kRecordSize + 2), record + "\r\n");
}

TEST(PtyHost, ServesAClientThatReopensThePort)
{
    test::SimThread running(HostOptions{});
    ASSERT_TRUE(running.ok());
    for (int round = 0; round < 3; ++round) {
        // Each round's client closes at the end of the loop body, so the host has to keep serving
        // the slave after the previous client let go.
        PortClient port(running.host().slavePath());
        ASSERT_TRUE(port.ok()) << round;
        ASSERT_TRUE(port.write("#RMAC\r\n"));
        EXPECT_EQ(port.readCount(kVersion.size()), kVersion) << round;
    }
    EXPECT_TRUE(running.stopPromptly(kPatience));
}

TEST(PtyHost, WaitsWithoutSpinningWithAndWithoutAClient)
{
    test::SimThread running(HostOptions{});
    ASSERT_TRUE(running.ok());
    // Held by unique_ptr so the loop can close it between the two phases.
    auto port = std::make_unique<PortClient>(running.host().slavePath());
    ASSERT_TRUE(port->write("#RMAC\r\n"));
    ASSERT_EQ(port->readCount(kVersion.size()), kVersion);

    // A busy loop would burn the whole window; an idle host burns next to nothing.
    for (const char *phase : {"client attached", "client gone"}) {
        // Counts CPU time for the whole process, which includes the host thread.
        const double before = test::processCpuMs();
        ::poll(nullptr, 0, 300);
        // 100 ms is a third of the window, far below what a thread spinning on the pty would use.
        EXPECT_LT(test::processCpuMs() - before, 100.0) << phase;
        // The first pass closes the client before "client gone" is measured; the second reset
        // finds a null pointer and does nothing.
        port.reset();
    }
    EXPECT_TRUE(running.stopPromptly(kPatience));
}

TEST(PtyHost, DropsAHalfFrameOnceTheLineIsQuiet)
{
    HostOptions options;
    options.idleGapMs = 50;
    test::SimThread running(options);
    ASSERT_TRUE(running.ok());
    PortClient port(running.host().slavePath());
    ASSERT_TRUE(port.ok());

    // Opens a #WSYS frame and stops without completing it.
    ASSERT_TRUE(port.write("#WSYS" + Bytes(100, '\x0D')));
    // No answer to a frame that never ends; this window is also the quiet gap.
    EXPECT_EQ(port.readCount(1, 300ms), "");
    // If the half frame had been kept, these bytes would be taken as part of it and no version
    // reply would come.
    ASSERT_TRUE(port.write("#RMAC\r\n"));
    EXPECT_EQ(port.readCount(kVersion.size()), kVersion);
    EXPECT_TRUE(running.stopPromptly(kPatience));
}

TEST(PtyHost, HangsUpAfterTheNthRequestAndStops)
{
    HostOptions options;
    // The host closes the line once the second reply is out.
    options.timing.hangupAfter = 2;
    test::SimThread running(options);
    ASSERT_TRUE(running.ok());
    PortClient port(running.host().slavePath());
    ASSERT_TRUE(port.ok());

    for (int request = 1; request <= 2; ++request) {
        ASSERT_TRUE(port.write("#RMAC\r\n"));
        EXPECT_EQ(port.readCount(kVersion.size()), kVersion) << request;
    }
    EXPECT_TRUE(port.waitForHangUp());
    bool result = false;
    // result is the host's own outcome, which should be success after a hang-up it chose itself.
    ASSERT_TRUE(running.endsWithin(kPatience, result));
    EXPECT_TRUE(result);
}

// Splits what a client read into whole debug lines and the expected replies, in that order;
// anything else (a reply cut by a debug line, a line cut by a reply) fails. The stream may end
// inside a debug line, since the reading stopped somewhere.
::testing::AssertionResult onlyWholeLinesAndReplies(const Bytes &stream,
                                                    const std::vector<Bytes> &replies, int &lines)
{
    // Walks the stream from the front. At each offset it either takes the next expected reply
    // whole, in order, or parses one debug line of the form tag, decimal length, colon, that many
    // payload bytes, CRLF. For "RecGprs=18:\"ACK\"0001L0#FFFF[]\r\n" the tag is 8 bytes, the colon
    // sits at 10, the payload runs from 11 to 29, and CRLF must follow at 29. A reply split by
    // chatter no longer matches at its offset and fails as stray bytes.
    std::size_t at = 0;
    std::size_t nextReply = 0;
    lines = 0;
    while (at < stream.size()) {
        const BytesView rest = BytesView(stream).substr(at);
        if (nextReply < replies.size() && rest.starts_with(replies[nextReply])) {
            at += replies[nextReply++].size();
            continue;
        }
        const std::size_t tag = rest.starts_with("RecGprs=")    ? 8
                                : rest.starts_with("SendGprs=") ? 9
                                                                : 0;
        if (tag == 0)
            return ::testing::AssertionFailure() << "stray bytes at offset " << at;
        const std::size_t colon = rest.find(':', tag);
        // A debug line cut off by the end of the stream is allowed: stop here.
        if (colon == BytesView::npos)
            break;
        const std::size_t length = std::stoul(std::string(rest.substr(tag, colon - tag)));
        const std::size_t end = colon + 1 + length;
        if (rest.size() < end + 2)
            break;
        if (rest.substr(end, 2) != "\r\n")
            return ::testing::AssertionFailure() << "debug line at offset " << at << " is cut";
        at += end + 2;
        ++lines;
    }
    // Fails if the stream ended before every expected reply was seen.
    if (nextReply != replies.size())
        return ::testing::AssertionFailure() << "reply " << nextReply << " is not whole";
    return ::testing::AssertionSuccess();
}

TEST(PtyHost, DebugChatterNeverLandsInsideAReply)
{
    HostOptions options;
    // Makes the host emit debug lines every 10 ms alongside its replies.
    options.chatterMs = 10;
    test::SimThread running(options);
    ASSERT_TRUE(running.ok());
    PortClient port(running.host().slavePath());
    ASSERT_TRUE(port.ok());

    const Bytes record = DeviceModel::factoryRecord() + "\r\n";
    ASSERT_TRUE(port.write("#RSYS\r\n"));
    Bytes stream = port.readUntil([&](const Bytes &got) { return contains(got, record); });
    ASSERT_TRUE(port.write("#RMAC\r\n"));
    // Keeps reading until some debug line follows the version reply, so chatter is seen on both
    // sides of each reply.
    stream += port.readUntil([&](const Bytes &got) {
        const std::size_t reply = got.find(kVersion);
        return reply != Bytes::npos && contains(got.substr(reply), "Gprs=");
    });

    int lines = 0;
    EXPECT_TRUE(onlyWholeLinesAndReplies(stream, {record, kVersion}, lines));
    EXPECT_GE(lines, 2);
    // These are the first sent and first received debug lines, both with sequence 0001.
    EXPECT_TRUE(contains(stream, "SendGprs=19:\"NULL\"0001L0#FFFF[]\r\n"));
    EXPECT_TRUE(contains(stream, "RecGprs=18:\"ACK\"0001L0#FFFF[]\r\n"));
    EXPECT_TRUE(running.stopPromptly(kPatience));
}

// A fresh folder per test, removed afterwards.
class PtyHostState : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both are set before a test builds its host, so every PtyHost in the fixture uses this
        // path and this notice sink.
        m_options.stateFile = m_scratch.pathOf("unit.state");
        m_options.notice = [this](const std::string &text) { m_notices.push_back(text); };
    }

    std::vector<std::string> folderNames() const
    {
        const std::set<std::string> names = m_scratch.names();
        return {names.begin(), names.end()};
    }

    test::ScratchFolder m_scratch{"cidsim-host-"};
    HostOptions m_options;
    std::vector<std::string> m_notices;
};

TEST_F(PtyHostState, ChangesSurviveARestart)
{
    {
        test::SimThread running(m_options);
        ASSERT_TRUE(running.ok());
        PortClient port(running.host().slavePath());
        ASSERT_TRUE(port.write("#WD0501005Hello\r\n"));
        ASSERT_EQ(port.readCount(4), "OK\r\n");
        ASSERT_TRUE(port.write("#WD0601006Bye\r\n"));
        ASSERT_EQ(port.readCount(4), "OK\r\n");
        EXPECT_TRUE(running.stopPromptly(kPatience));
    }
    // Only the state file remains, with no temporary left behind by saving.
    EXPECT_EQ(folderNames(), std::vector<std::string>{"unit.state"});

    test::SimThread again(m_options);
    ASSERT_TRUE(again.ok());
    PortClient port(again.host().slavePath());
    // Three requests in one write; the host answers each one in order.
    ASSERT_TRUE(port.write("#RD05\r\n#RD06\r\n#RD07\r\n"));
    // Slot 07 was never written and reads back as five 0xFF bytes.
    const Bytes expected = "05:01005Hello\r\n06:01006Bye\r\n07:\xFF\xFF\xFF\xFF\xFF\r\n";
    EXPECT_EQ(port.readCount(expected.size()), expected);
    EXPECT_TRUE(again.stopPromptly(kPatience));
    // No notices means the state file loaded without complaint.
    EXPECT_TRUE(m_notices.empty());
}

TEST_F(PtyHostState, FactoryResetIsSavedToo)
{
    DeviceModel stored;
    // Builds a state file in the same format the host loads by feeding a DeviceModel directly.
    stored.feed("#WD0001001Old\r\n");
    ASSERT_TRUE(test::succeeded(writeFileAtomically(m_options.stateFile, stored.serialize())));

    test::SimThread running(m_options);
    ASSERT_TRUE(running.ok());
    PortClient port(running.host().slavePath());
    ASSERT_TRUE(port.write("#RD00\r\n"));
    // 13 bytes: "00:" plus the eight stored bytes plus CRLF.
    ASSERT_EQ(port.readCount(13), "00:01001Old\r\n") << "loaded from the state file";
    ASSERT_TRUE(port.write("#REFA\r\n"));
    // The factory-reset answer has no CRLF after it.
    ASSERT_EQ(port.readCount(5), "setok");
    EXPECT_TRUE(running.stopPromptly(kPatience));

    const Expected<Bytes> saved = readFile(m_options.stateFile);
    ASSERT_TRUE(test::succeeded(saved));
    // After the stop, the file equals a fresh model's serialisation, so the reset was saved as
    // well.
    EXPECT_EQ(*saved, DeviceModel().serialize());
}

TEST_F(PtyHostState, DamagedStateFileLeavesFactoryDefaultsAndTheFileAlone)
{
    ASSERT_TRUE(test::succeeded(writeFileAtomically(m_options.stateFile, "not a state file")));

    PtyHost host(m_options);
    ASSERT_TRUE(host.open());
    // A file that cannot be parsed still lets open() succeed, with factory defaults.
    EXPECT_EQ(host.model().record(), DeviceModel::factoryRecord());
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_NE(m_notices[0].find(m_options.stateFile), std::string::npos) << m_notices[0];
    const Expected<Bytes> kept = readFile(m_options.stateFile);
    ASSERT_TRUE(test::succeeded(kept));
    // The damaged file is left as it was rather than overwritten on open.
    EXPECT_EQ(*kept, "not a state file");
}

TEST_F(PtyHostState, NoStateFileIsAFirstRunAndWhatIsNoRegularFileIsRefusedAtOnce)
{
    {
        PtyHost host(m_options);
        // A missing file counts as a first run: it succeeds and gives no notice.
        ASSERT_TRUE(host.open()) << "no file yet";
        EXPECT_EQ(host.model().record(), DeviceModel::factoryRecord());
        EXPECT_TRUE(m_notices.empty()) << m_notices.front();
    }
    // A named pipe would hold the open for ever and a device never end: neither is read.
    const std::string fifo = m_scratch.pathOf("pipe.state");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = m_scratch.pathOf("folder.state");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const struct {
        std::string path;
        const char *says;
    } cases[] = {
        {fifo, " is a named pipe (FIFO), not a regular file"},
        {"/dev/zero", " is a device, not a regular file"},
        {folder, " is a folder, not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        m_notices.clear();
        m_options.stateFile = c.path;
        PtyHost host(m_options);
        EXPECT_FALSE(host.open());
        ASSERT_EQ(m_notices.size(), 1u);
        // The notice begins with the path and then says what kind of thing it is.
        EXPECT_EQ(m_notices[0].find(c.path), 0u) << m_notices[0];
        EXPECT_NE(m_notices[0].find(c.says), std::string::npos) << m_notices[0];
    }
}

}  // namespace
}  // namespace cid::sim
