// The cidconf program itself, started as a child process on the offscreen platform.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/process.h"

namespace cid::ui {
namespace {

using namespace std::chrono_literals;

// A code page that does not open is refused before any window is made, as cidctl refuses it:
// the reason on stderr, and the usage exit code.
TEST(CidconfProgram, AnUnknownCodePageIsRefusedWithExitCodeTwo)
{
    for (const char *name : {"BOGUS", "NO-SUCH-PAGE", ""}) {
        SCOPED_TRACE(name);
        test::Process process({CIDCONF_PATH, "--codepage", name},
                              {{"QT_QPA_PLATFORM", "offscreen"}, {"CIDCONF_PORTS", std::nullopt}});
        ASSERT_TRUE(process.started());
        const test::Finished done = process.wait(30s);
        EXPECT_EQ(done.status, 2);
        EXPECT_EQ(done.err.rfind(std::string("cidconf: unknown code page '") + name + "': ", 0), 0u)
            << done.err;
        EXPECT_NE(done.err.find("usage: cidconf"), std::string::npos) << done.err;
        EXPECT_TRUE(done.out.empty()) << done.out;
    }
}

}  // namespace
}  // namespace cid::ui
