// Every end of a command has its own words, for the window and cidctl alike: each result says how
// it ended, each way a command goes unanswered says what came instead, and the words come in the
// reader's language.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/translate.h"
#include "protocol/describe.h"
#include "protocol/unitholds.h"

namespace cid {
namespace {

// Every value, from the first to the last declared: a value added at the end is covered at once.
constexpr int kLastResult = static_cast<int>(Result::Stopped);
constexpr int kLastUnanswered = static_cast<int>(Unanswered::LineGone);

Outcome unanswered(Unanswered why)
{
    Outcome o;
    o.operation = Operation::SettingsRead;
    o.started = true;
    o.result = Result::NoResponse;
    o.unanswered = why;
    return o;
}

TEST(Describe, EveryResultHasASummaryOfItsOwn)
{
    std::set<std::string> seen;
    for (int r = 0; r <= kLastResult; ++r) {
        Outcome o;
        o.result = static_cast<Result>(r);
        const Description d = describe(o, Words::english());
        EXPECT_FALSE(d.summary.empty()) << r;
        EXPECT_TRUE(seen.insert(d.summary).second) << r << " says what another says: " << d.summary;
    }
}

// Silence alone has nothing more to say; everything else the line carried is named, each in words
// of its own.
TEST(Describe, EveryWayOfGoingUnansweredIsNamedApartFromSilence)
{
    std::set<std::string> seen;
    for (int u = 0; u <= kLastUnanswered; ++u) {
        const auto why = static_cast<Unanswered>(u);
        const Description d = describe(unanswered(why), Words::english());
        EXPECT_EQ(d.summary, "no response") << u;
        if (why == Unanswered::Silence) {
            EXPECT_EQ(d.diagnosis, "");
            EXPECT_EQ(d.text(), "no response");
            continue;
        }
        EXPECT_FALSE(d.diagnosis.empty()) << u;
        EXPECT_TRUE(seen.insert(d.diagnosis).second) << u << " repeats: " << d.diagnosis;
        EXPECT_EQ(d.text(), "no response: " + d.diagnosis);
    }
}

// A unit whose answers came but could not be taken is there and failing: those, and only those,
// tell the user that nothing it sent was taken, or (late answers) that resends ran out.
TEST(Describe, TheUnitIsHeardOnlyWhenItsOwnAnswersCame)
{
    const struct {
        Unanswered why;
        bool heard;
    } cases[] = {
        {Unanswered::Silence, false},     {Unanswered::DebugLinesOnly, false},
        {Unanswered::Echo, false},        {Unanswered::Late, true},
        {Unanswered::VersionReply, true}, {Unanswered::Incomplete, true},
        {Unanswered::Doubled, true},      {Unanswered::Busy, true},
        {Unanswered::LineGone, false},
    };
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kLastUnanswered + 1));
    for (const auto &c : cases) {
        EXPECT_EQ(unitWasHeard(c.why), c.heard) << static_cast<int>(c.why);
        const std::string said = describe(unanswered(c.why), Words::english()).diagnosis;
        const bool saysNothingTaken = said.find("nothing it sent was taken") != std::string::npos;
        const bool saysResendsRanOut = said.find("the resends ran out") != std::string::npos;
        EXPECT_EQ(saysNothingTaken || saysResendsRanOut, c.heard) << said;
    }
}

TEST(Describe, RefusedInputCarriesTheRefusal)
{
    Outcome o;
    o.result = Result::InputRefused;
    o.message = "Tel No.1 holds a letter";
    EXPECT_EQ(describe(o, Words::english()).text(),
              "refused; nothing was sent: Tel No.1 holds a letter");
}

// The window's words follow the translation backend under their own context; cidctl's stay
// English whatever is installed.
TEST(Describe, TheWordsComeInTheReadersLanguage)
{
    setTranslationBackend([](const char *context, const char *source) {
        return std::string(context) == "cid::Describe" ? "<" + std::string(source) + ">"
                                                       : std::string(source);
    });
    const Outcome echo = unanswered(Unanswered::Echo);
    const Description translated = describe(echo);
    const Description english = describe(echo, Words::english());
    setTranslationBackend({});
    EXPECT_EQ(translated.summary, "<" + english.summary + ">");
    EXPECT_EQ(translated.diagnosis, "<" + english.diagnosis + ">");
}

// The window's box for an unanswered command carries the same diagnosis, after how it ended and
// before what the unit now holds.
TEST(Describe, TheWindowsNoResponseBoxCarriesTheDiagnosis)
{
    Outcome echo = unanswered(Unanswered::Echo);
    EXPECT_EQ(earlyEndText(echo, Words::english()),
              "The settings read ended without a response from the unit: the line sent the "
              "requests straight back (a loopback plug or the wrong cable?).\nthe settings did not "
              "come");
    EXPECT_EQ(earlyEndText(unanswered(Unanswered::Silence), Words::english()),
              "The settings read ended without a response from the unit.\nthe settings did not "
              "come");
}

// An SMS read that may have taken a cut text says which entries, however it ended.
TEST(Describe, EntriesWithADebugLineInsideTheirTextAreNamed)
{
    Outcome read;
    read.operation = Operation::SmsRead;
    EXPECT_EQ(describe(read, Words::english()).caution, "");
    read.debugInsideText = {5};
    EXPECT_EQ(describe(read, Words::english()).caution,
              "a GPRS debug line came inside the text of SMS entry 05. A text holding "
              "\"SendGprs=\" or \"RecGprs=\", a length and a colon cannot be told from such a "
              "line, so what was read of it may be cut: check it");
    read.debugInsideText = {5, 40};
    read.result = Result::NoResponse;
    read.unanswered = Unanswered::Incomplete;
    const Description d = describe(read, Words::english());
    EXPECT_TRUE(d.caution.starts_with(
        "a GPRS debug line came inside the text of SMS entries 05, 40. "));
    EXPECT_EQ(d.diagnosis, describe(unanswered(Unanswered::Incomplete), Words::english()).diagnosis);
}

}  // namespace
}  // namespace cid
