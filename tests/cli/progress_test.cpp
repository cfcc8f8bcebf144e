// The transfer progress on stderr: one line per step into a file, a bar redrawn in place on a
// terminal, nothing when quiet; repeats of a step (resends, refreshes) show nothing new.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/progress.h"

namespace cid::cli {
namespace {

TEST(CidctlProgress, LinesShowEachStepOnce)
{
    std::ostringstream err;
    ProgressReport progress(err, ProgressReport::Style::Lines);
    progress.update("sms read", 1, 64);
    progress.update("sms read", 1, 64);
    progress.breakLine();
    progress.update("sms read", 1, 64);
    progress.update("sms read", 2, 64);
    progress.update("sms write", 2, 64);
    EXPECT_EQ(err.str(), "sms read 1/64\nsms read 2/64\nsms write 2/64\n");
}

TEST(CidctlProgress, ABarIsRedrawnInPlaceAndEndedBeforeOtherOutput)
{
    std::ostringstream err;
    ProgressReport progress(err, ProgressReport::Style::Bar);
    progress.update("sms read", 16, 64);
    progress.update("sms read", 16, 64);
    progress.update("sms read", 64, 64);
    progress.breakLine();
    progress.breakLine();
    const std::string eight(8, '#'), rest(24, '.'), full(32, '#');
    EXPECT_EQ(err.str(),
              "\rsms read [" + eight + rest + "] 16/64" + "\rsms read [" + full + "] 64/64\n");
}

TEST(CidctlProgress, QuietShowsNothing)
{
    std::ostringstream err;
    ProgressReport progress(err, ProgressReport::Style::None);
    progress.update("sms read", 3, 64);
    progress.breakLine();
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace cid::cli
