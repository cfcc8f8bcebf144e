// What a command that ended early left on the unit, in the words cidctl and the window share.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/translate.h"
#include "protocol/unitholds.h"
#include "support/recorders.h"

namespace cid {
namespace {

// The English words, the ones cidctl always uses.
const Words kEnglish = Words::english();

// The table has entries 00–63. Entries below the unconfirmed one were written or cleared, that one
// is not confirmed, and those above are unchanged. A range of one entry shows as a single number,
// and an empty range is left out: 0 gives no written part, 63 no unchanged part. With no
// unconfirmed entry the table is unchanged.
TEST(UnitHolds, TheTableLeftByAnInterruptedWriteNamesEachRange)
{
    const struct {
        std::optional<int> unconfirmed;
        TableWork work;
        const char *says;
    } cases[] = {
        {26, TableWork::Written,
         "SMS entries 00\u201325 written, 26 not confirmed, 27\u201363 unchanged"},
        {0, TableWork::Written, "SMS entries 00 not confirmed, 01\u201363 unchanged"},
        {1, TableWork::Cleared, "SMS entries 00 cleared, 01 not confirmed, 02\u201363 unchanged"},
        {62, TableWork::Written, "SMS entries 00\u201361 written, 62 not confirmed, 63 unchanged"},
        {63, TableWork::Written, "SMS entries 00\u201362 written, 63 not confirmed"},
        {std::nullopt, TableWork::Written, "SMS table unchanged"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(smsTableLeft(c.unconfirmed, c.work, kEnglish), c.says);
}

// missing is the first entry that did not come; 0 means none were read.
TEST(UnitHolds, AnInterruptedReadSaysWhichEntriesCame)
{
    const struct {
        int missing;
        const char *says;
    } cases[] = {
        {34, "SMS entries 00\u201333 were read; 34\u201363 did not come"},
        {1, "SMS entries 00 were read; 01\u201363 did not come"},
        {63, "SMS entries 00\u201362 were read; 63 did not come"},
        {0, "SMS entries 00\u201363 did not come"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(smsEntriesRead(c.missing, kEnglish), c.says);
}

// The parts follow the prefix in the given order, joined by "; ".
TEST(UnitHolds, TheUnitNowHoldsJoinsItsParts)
{
    EXPECT_EQ(
        unitNowHolds({settingsWritten(kEnglish), smsTableLeft(25, TableWork::Written, kEnglish)},
                     kEnglish),
        "the unit now holds: the settings written; SMS entries 00\u201324 written, 25 not "
        "confirmed, 26\u201363 unchanged");
    EXPECT_EQ(unitNowHolds({settingsUnconfirmed(kEnglish),
                            smsTableLeft(std::nullopt, TableWork::Written, kEnglish)},
                           kEnglish),
              "the unit now holds: the settings as sent or as before (the record went out "
              "without its acknowledgement); SMS table unchanged");
}

// Builds a started outcome; a last step is set only for a step above zero, counted out of 64 for
// the SMS operations and out of 1 for the rest.
Outcome ended(Operation op, Result result, int step = 0,
              Unanswered unanswered = Unanswered::Silence)
{
    Outcome o;
    o.operation = op;
    o.result = result;
    o.unanswered = unanswered;
    o.started = true;
    if (step > 0)
        o.lastStep = Step{
            op, step,
            op == Operation::SmsRead || op == Operation::SmsWrite || op == Operation::SmsClear ? 64
                                                                                               : 1};
    return o;
}

// Each way a command can end early is said once, with what it left.
TEST(UnitHolds, EveryEarlyEndSaysHowItEndedAndWhatItLeft)
{
    // With the SMS operations the last step is one past the entry at issue: write step 35 leaves
    // 34 unconfirmed, clear step 3 leaves 02, and read step 21 leaves 20 first missing.
    const struct {
        const char *name;
        Outcome outcome;
        const char *says;
    } cases[] = {
        {"SMS write stopped", ended(Operation::SmsWrite, Result::Stopped, 35),
         "The SMS table write was stopped.\nthe unit now holds: SMS entries 00\u201333 written, 34 "
         "not confirmed, 35\u201363 unchanged"},
        {"SMS write replaced", ended(Operation::SmsWrite, Result::Replaced, 1),
         "The SMS table write was stopped for the next command.\nthe unit now holds: SMS entries "
         "00 not confirmed, 01\u201363 unchanged"},
        {"SMS clear unanswered", ended(Operation::SmsClear, Result::NoResponse, 3),
         "The SMS table delete ended without a response from the unit.\nthe unit now holds: SMS "
         "entries 00\u201301 cleared, 02 not confirmed, 03\u201363 unchanged"},
        {"SMS read, line gone",
         ended(Operation::SmsRead, Result::NoResponse, 21, Unanswered::LineGone),
         "The SMS table read ended: the line is gone; the adapter was unplugged or the unit lost "
         "power.\nSMS entries 00\u201319 were read; 20\u201363 did not come"},
        {"settings write, port closed", ended(Operation::SettingsWrite, Result::NotOpen, 1),
         "The settings write ended: the port was closed.\nthe unit now holds: the settings as "
         "sent or as before (the record went out without its acknowledgement)"},
        {"settings read unanswered", ended(Operation::SettingsRead, Result::NoResponse, 1),
         "The settings read ended without a response from the unit.\nthe settings did not come"},
        {"version read stopped", ended(Operation::VersionRead, Result::Stopped),
         "The version read was stopped."},
        {"factory reset refused", ended(Operation::FactoryReset, Result::DeviceRefused),
         "The factory reset ended: the unit answered with something other than its "
         "confirmation.\nthe unit now holds: its factory defaults or what it held before (the "
         "reset went out without its confirmation)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(earlyEndText(c.outcome, kEnglish), c.says);
    }

    // Ends that need no more than the engine's own words.
    Outcome refusedBeforeItBegan = ended(Operation::SmsWrite, Result::NotOpen);
    // Marked as never started, although its result is NotOpen.
    refusedBeforeItBegan.started = false;
    // A completed run, refused input, a command that never began and no operation all give no
    // text.
    for (const Outcome &o : {ended(Operation::SmsRead, Result::Completed, 64),
                             ended(Operation::SettingsWrite, Result::InputRefused),
                             refusedBeforeItBegan, ended(Operation::None, Result::NoResponse)})
        EXPECT_EQ(earlyEndText(o, kEnglish), std::nullopt) << static_cast<int>(o.result);
}

// cidctl's words stay English whatever the language; the window's go through the translations.
TEST(UnitHolds, OnlyTheUsersLanguageIsTranslated)
{
    // These translations wrap each translated piece in angle brackets, so the nesting shows how
    // the sentence is put together; the English words come out unwrapped.
    const test::MarkedTranslations marking;
    EXPECT_EQ(smsTableLeft(2, TableWork::Written, kEnglish),
              "SMS entries 00\u201301 written, 02 not confirmed, 03\u201363 unchanged");
    EXPECT_EQ(smsTableLeft(2, TableWork::Written, Words::usersLanguage()),
              "<SMS entries <<<00\u201301 written>, <02 not confirmed>>, <03\u201363 unchanged>>>");
}

}  // namespace
}  // namespace cid
