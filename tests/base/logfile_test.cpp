// Log files for support: the time stamp each line starts with, and appending that keeps what a
// file held, creates a new one for its owner only and reports a failed write.

#include "base/logfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/scratch.h"

namespace cid {
namespace {

using namespace std::chrono_literals;

// Sets TZ for the test's time and restores it afterwards.
class ZoneSetting {
public:
    explicit ZoneSetting(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneSetting()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(LocalTimestamp, IsoWithMillisecondsAndTheZonesOffset)
{
    // 2026-12-13 11:20:00 UTC.
    const auto noon = std::chrono::system_clock::time_point(1'797'160'800s);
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
        const ZoneSetting zone(c.zone);
        EXPECT_EQ(localTimestamp(c.when), c.stamp) << c.zone;
    }
}

std::string contentOf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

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
        ASSERT_EQ(::chmod(earlier.c_str(), 0644), 0);
    }
    const mode_t oldMask = ::umask(0);  // nothing of the mode may come from the umask
    for (const std::string &path : {fresh, earlier}) {
        for (const char *run : {"first", "second"}) {
            AppendFile file;
            std::string error;
            ASSERT_TRUE(file.open(path, error)) << error;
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
    std::string error;
    EXPECT_FALSE(file.open("/nonexistent-folder/trace.log", error));
    EXPECT_EQ(error, "cannot open /nonexistent-folder/trace.log: No such file or directory");

    ASSERT_TRUE(file.open("/dev/full", error)) << error;
    EXPECT_FALSE(file.writeLine("lost"));
    EXPECT_EQ(file.error(), "cannot write /dev/full: No space left on device");
    EXPECT_FALSE(file.writeLine("also lost")) << "a failed file stays failed";
}

}  // namespace
}  // namespace cid
