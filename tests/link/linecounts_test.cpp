// The words for what the line's counters found, as cidctl, the trace and the status bar say
// them.

#include "link/linecounts.h"

#include <gtest/gtest.h>

#include <vector>

namespace cid {
namespace {

// Each case checks three results at once: the plain count wording, the same wording with a likely
// cause added after a colon, and that any() is true exactly when the plain wording is not empty.
// Each count agrees with its number, as in "1 break" and "2 overruns".
TEST(LineTrouble, CountsAreWordedWithTheirNumberAndTheLikelyCause)
{
    struct Case {
        const char *name;
        LineCounts counts;
        std::string counted;
        std::string trouble;
    };
    // make applies a setter lambda to a default LineCounts, so a case names only the counters it
    // changes; the "nothing" case shows that the defaults read as no words at all.
    const auto make = [](auto set) {
        LineCounts c;
        set(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, "", ""},
        {"three framing errors", make([](LineCounts &c) { c.framing = 3; }), "3 framing errors",
         "3 framing errors: wrong speed or a noisy cable?"},
        {"one of each error",
         make([](LineCounts &c) { c.framing = c.parity = c.overrun = c.breaks = 1; }),
         "1 framing error, 1 parity error, 1 overrun, 1 break",
         "1 framing error, 1 parity error, 1 overrun, 1 break: wrong speed or a noisy cable?"},
        {"overruns", make([](LineCounts &c) { c.overrun = 2; }), "2 overruns",
         "2 overruns: bytes came faster than this computer took them"},
        {"a break", make([](LineCounts &c) { c.breaks = 1; }), "1 break",
         "1 break: was the cable pulled or the unit restarted?"},
        {"modem lines only: no guess", make([](LineCounts &c) {
             // When only modem lines changed, no cause is guessed, so the trouble text is exactly
             // the count text.
             c.cts = 2;
             c.dsr = 1;
             c.dcd = 1;
             c.ri = 4;
         }),
         "CTS changed 2 times, DSR changed 1 time, DCD changed 1 time, RI changed 4 times",
         "CTS changed 2 times, DSR changed 1 time, DCD changed 1 time, RI changed 4 times"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describeLineCounts(c.counts), c.counted);
        EXPECT_EQ(describeLineTrouble(c.counts), c.trouble);
        EXPECT_EQ(c.counts.any(), !c.counted.empty());
    }
}

// Each counter adds separately: framing 2 + 1 gives 3, while dcd and ri, set in only one operand,
// keep that value. The sum then holds both a line error and a modem-line change, so errors() and
// modemChanges() are both true.
TEST(LineTrouble, CountsAddUpFieldByField)
{
    LineCounts total;
    LineCounts a;
    a.framing = 2;
    a.dcd = 1;
    LineCounts b;
    b.framing = 1;
    b.ri = 5;
    total += a;
    total += b;
    EXPECT_EQ(total.framing, 3u);
    EXPECT_EQ(total.dcd, 1u);
    EXPECT_EQ(total.ri, 5u);
    EXPECT_TRUE(total.errors());
    EXPECT_TRUE(total.modemChanges());
}

}  // namespace
}  // namespace cid
