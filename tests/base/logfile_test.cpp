// Log files for support: the time stamp each line starts with, and appending that keeps what a
// file held, creates a new one for its owner only and reports a failed write.

#include "base/logfile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/expected.h"
#include "support/scratch.h"

namespace cid {
namespace {

using namespace std::chrono_literals;

// Sets TZ for the test's time and restores it afterwards.
class ZoneSetting {
public:
    // Saves any existing TZ before overwriting it, then calls tzset so the C library's local time
    // conversions pick up the new zone at once.
    explicit ZoneSetting(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back the saved TZ, or unsets it if there was none, and calls tzset again so later tests
    // see the zone they started with.
    ~ZoneSetting()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was unset at construction, which tells the destructor to unset it rather than
    // set an empty value.
    std::optional<std::string> m_old;
};

TEST(LocalTimestamp, IsoWithMillisecondsAndTheZonesOffset)
{
    // 2026-12-13 11:20:00 UTC.
    const auto noon = std::chrono::system_clock::time_point(1'797'160'800s);
    // Zones are POSIX TZ strings, where the number after the bracketed name is the offset west of
    // UTC, so "<+0530>-5:30" is 5:30 east and 11:20 UTC becomes 16:50. The last case is 2027-01-01
    // 00:00 UTC plus 1 ms, which twelve hours west is still 2026-12-31 at noon.
    const struct {
        const char *zone;
        std::chrono::system_clock::time_point when;
        const char *stamp;
    } cases[] = {
        {"UTC0", noon + 123ms, "2026-12-13T11:20:00.123+00:00"},
        {"<+01>-1", noon + 5ms, "2026-12-13T12:20:00.005+01:00"},
        {"<+0530>-5:30", noon, "2026-12-13T16:50:00.000+05:30"},
        {"<-03>3", noon + 999ms, "2026-12-13T08:20:00.999-03:00"},
        // The day and the year change with the zone.
        {"<-12>12", std::chrono::system_clock::time_point(1'798'761'600s) + 1ms,
         "2026-12-31T12:00:00.001-12:00"},
    };
    for (const auto &c : cases) {
        // Built inside the loop, so each case's zone is restored before the next case sets its
        // own.
        const ZoneSetting zone(c.zone);
        EXPECT_EQ(localTimestamp(c.when), c.stamp) << c.zone;
    }
}

// Reads the whole file as raw bytes, with no line-ending translation.
std::string contentOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The mask drops the file-type bits and keeps only the permission, setuid, setgid and sticky bits,
// so the result compares directly with 0600 or 0644.
mode_t modeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(AppendFile, AddsLinesToWhatIsThereAndCreatesANewFileForItsOwnerOnly)
{
    test::ScratchFolder folder("cid_logfile_");
    ASSERT_TRUE(folder.ok());
    const std::string fresh = folder.pathOf("fresh.log");
    const std::string earlier = folder.pathOf("earlier.log");
    {
        std::ofstream(earlier) << "an earlier run\n";
        // 0644 differs from the 0600 expected for a new file, so the checks tell a kept mode from
        // a reset one.
        ASSERT_EQ(::chmod(earlier.c_str(), 0644), 0);
    }
    // With a zero umask, the 0600 seen on the fresh file can only come from the mode AppendFile
    // itself asks for.
    const mode_t oldMask = ::umask(0);  // nothing of the mode may come from the umask
    for (const std::string &path : {fresh, earlier}) {
        for (const char *run : {"first", "second"}) {
            // A new AppendFile for each run means the second run reopens the file, so its lines
            // following the first run's proves that opening appends rather than truncates.
            AppendFile file;
            ASSERT_TRUE(test::succeeded(file.open(path)));
            EXPECT_TRUE(file.writeLine(std::string(run) + " a"));
            EXPECT_TRUE(file.writeLine(std::string(run) + " b"));
        }
    }
    ::umask(oldMask);
    EXPECT_EQ(contentOf(fresh), "first a\nfirst b\nsecond a\nsecond b\n");
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(contentOf(earlier), "an earlier run\nfirst a\nfirst b\nsecond a\nsecond b\n");
    EXPECT_EQ(modeOf(earlier), 0644u) << "a file that is there keeps its mode";
}

TEST(AppendFile, SaysWhyItCannotOpenOrWrite)
{
    AppendFile file;
    // The message is "cannot open", the path, and the system's error text.
    const Status missing = file.open("/nonexistent-folder/trace.log");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message,
              "cannot open /nonexistent-folder/trace.log: No such file or directory");

    // A file size limit makes a write fail part way, for root too.
    test::ScratchFolder folder("cid_logfile_");
    const std::string path = folder.pathOf("small.log");
    ASSERT_TRUE(test::succeeded(file.open(path)));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // "lost\n" is 5 bytes, one more than the 4-byte limit allows.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool first = file.writeLine("lost");
    const bool second = file.writeLine("also lost");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_FALSE(first);
    EXPECT_EQ(file.error(), "cannot write " + path + ": File too large");
    EXPECT_FALSE(second) << "a failed file stays failed";
}

// A trace or a log never blocks on what stands at its name, and never writes into anything but
// a regular file.
TEST(AppendFile, RefusesAtOnceWhatIsNotARegularFile)
{
    test::ScratchFolder folder("cid_logfile_");
    const std::string fifo = folder.pathOf("fifo");
    // A FIFO with no reader would block a plain open for writing, which is why it must be refused
    // at once.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string readOnly = folder.pathOf("ro.log");
    std::ofstream(readOnly) << "kept\n";
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const struct {
        std::string path;
        const char *says;
    } cases[] = {
        {fifo, " is a named pipe (FIFO), not a regular file; nothing was written"},
        {"/dev/full", " is a device, not a regular file; nothing was written"},
        {folder.path().string(), " is a folder, not a regular file; nothing was written"},
        {readOnly, "read-only: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        AppendFile file;
        const Status opened = file.open(c.path);
        ASSERT_FALSE(opened.ok());
        // Each message is matched by substring, since the read-only case only checks a prefix of
        // its text.
        EXPECT_NE(opened.error().message.find(c.says), std::string::npos)
            << opened.error().message;
        EXPECT_FALSE(file.isOpen());
    }
    AppendFile forced;
    // With force set, the read-only file opens anyway, and the append keeps its earlier line.
    ASSERT_TRUE(test::succeeded(forced.open(readOnly, {.force = true})));
    EXPECT_TRUE(forced.writeLine("added"));
    EXPECT_EQ(contentOf(readOnly), "kept\nadded\n");
}

}  // namespace
}  // namespace cid
