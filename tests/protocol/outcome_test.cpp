// What the engine tells its observers: each command's start, its steps and how it ended, as
// values, and each message box shown from the same place as the end it belongs to.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/translate.h"
#include "support/enginerig.h"
#include "support/recorders.h"

namespace cid {
namespace {

using test::EngineRig;
using test::VirtualClock;
using Kind = test::RecordingObserver::Event::Kind;

// The events as short lines, so a whole sequence compares at once.
std::vector<std::string> trace(const EngineRig &rig)
{
    // Turns every recorded event, in order, into one line that starts with "start", "step" or
    // "end" and then the operation's name.
    std::vector<std::string> lines;
    for (const auto &e : rig.observed.events) {
        const std::string op(operationName(e.operation));
        switch (e.kind) {
            case Kind::Started:
                lines.push_back("start " + op);
                break;
            case Kind::Stepped:
                // A step is printed as index/count, for example "step settings read 1/1".
                lines.push_back("step " + op + " " + std::to_string(e.step.index) + "/" +
                                std::to_string(e.step.count));
                break;
            case Kind::Ended: {
                // The name is looked up by the result's numeric value, so these nine names must
                // follow Result's declaration order, and only values 0 to 8 can be traced.
                static const char *const kResults[] = {
                    "completed", "no response",    "not open", "input refused",
                    "replaced",  "device refused", "stopped",  "wrong answer", "not stored"};
                // The message follows ": " only when it is not empty, which is why a refused
                // factory reset traces as "end factory reset device refused" with no colon.
                lines.push_back("end " + op + " " + kResults[static_cast<int>(e.outcome.result)] +
                                (e.outcome.message.empty() ? "" : ": " + e.outcome.message));
                break;
            }
        }
    }
    return lines;
}

// Only the SMS steps, counted per entry: a transfer reports each entry once, resends or not.
std::vector<int> stepIndexes(const EngineRig &rig)
{
    // Collects the index of every Stepped event, whatever its operation; the transfer test runs
    // one operation per rig, so only that transfer's steps are collected.
    std::vector<int> indexes;
    for (const auto &e : rig.observed.events) {
        if (e.kind == Kind::Stepped)
            indexes.push_back(e.step.index);
    }
    return indexes;
}

// Every box the user saw is the message of an end, in the same order, and the end was reported
// before its box opened (a transfer bar must not outlive its transfer while a box is open).
void expectBoxesMatchEnds(EngineRig &rig)
{
    std::vector<std::string> fromEnds;
    // Ends with an empty message are skipped, because empty wording shows no box.
    for (const Outcome &o : rig.observed.outcomes) {
        if (!o.message.empty())
            fromEnds.push_back(o.message);
    }
    // Both the count and the order must match: a box with no end, or an end whose message never
    // showed, fails here.
    EXPECT_EQ(rig.messages(), fromEnds);
}

// One command run on a fresh rig. The act drives the rig, the rig then settles, and the whole
// trace must equal expected.
struct Scenario {
    const char *name;
    std::function<void(EngineRig &)> act;
    std::vector<std::string> expected;
};

TEST(EngineOutcomes, EachCommandReportsItsStartStepsAndEnd)
{
    // Drops every reply, so each request only waits and is sent again.
    const auto silent = [](int, const Bytes &, const Bytes &) -> std::optional<Bytes> {
        return std::nullopt;
    };
    const std::vector<Scenario> scenarios = {
        {"version read",
         [](EngineRig &rig) { rig.actions.readVersion(); },
         {"start version read", "end version read completed: versioninf receive completes"}},
        {"settings read",
         [](EngineRig &rig) { rig.actions.readSettings(); },
         {"start settings read", "step settings read 1/1",
          "end settings read completed: sysinf read receive completes"}},
        {"settings write",
         [](EngineRig &rig) { rig.actions.writeSettings(); },
         {"start settings write", "step settings write 1/1",
          "end settings write completed: sysinf write completes"}},
        {"no answer at all",
         [silent](EngineRig &rig) {
             // The request is sent again after each silence, yet the trace holds a single step
             // line.
             rig.filter = silent;
             rig.actions.readSettings();
         },
         // The resends are part of the same step.
         {"start settings read", "step settings read 1/1",
          "end settings read no response: No Response"}},
        {"port closed",
         [](EngineRig &rig) {
             // With the link closed the command is refused before it starts, so its trace has an
             // end and no start.
             rig.linkOpen = false;
             rig.actions.readSettings();
         },
         // Refused before it starts: there is no start to end.
         {"end settings read not open: not open"}},
        {"a port that is not a number",
         [](EngineRig &rig) {
             // "12a" is refused after the start event but before any request is sent.
             rig.forms.setText(SettingsBox::edt_port1, "12a");
             rig.actions.writeSettings();
         },
         // Nothing went out, so nothing is left waiting: no resend, no later end.
         {"start settings write",
          "end settings write input refused: CMS Server 1 Port: a whole number from 1 to 65535"}},
        {"an incomplete SMS entry",
         [](EngineRig &rig) {
             // Fills the first and third cells of entry 2 and leaves the zone cell at column + 1
             // empty. Unlike the settings write, this refusal comes before any start event.
             const AreaPosition p = areaPosition(2);
             rig.forms.setCell(p.column, p.row, "1");
             rig.forms.setCell(p.column + 2, p.row, "text");
             rig.actions.writeSmsTable();
         },
         {"end SMS table write input refused: SMS entry 02: the zone is missing"}},
        {"factory reset confirmed",
         [](EngineRig &rig) { rig.actions.factoryReset(); },
         {"start factory reset", "end factory reset completed: 恢復出廠設置成功"}},
        {"factory reset answered otherwise",
         [](EngineRig &rig) {
             // Answers each request with the scripted reply plus an extra CR LF. The factory reset
             // does not accept that, so it ends as device refused with no box.
             rig.filter = [](int, const Bytes &, const Bytes &r) -> std::optional<Bytes> {
                 return r + "\r\n";
             };
             rig.actions.factoryReset();
         },
         {"start factory reset", "end factory reset device refused"}},
    };
    // Each scenario gets its own rig, so one scenario's events, boxes and sends cannot reach
    // another's trace.
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        EngineRig rig;
        s.act(rig);
        rig.settle();
        EXPECT_EQ(trace(rig), s.expected);
        expectBoxesMatchEnds(rig);
    }
}

TEST(EngineOutcomes, RefusalsSayWhichInputAndADeviceRefusalWhatItAnswered)
{
    {
        EngineRig rig;
        // The leading space must survive into refused.text, because the box's text is kept exactly
        // as it was typed.
        rig.forms.setText(SettingsBox::edt_port2, " 99x");
        rig.actions.writeSettings();
        ASSERT_FALSE(rig.observed.outcomes.empty());
        const Outcome &o = rig.observed.outcomes.front();
        EXPECT_EQ(o.result, Result::InputRefused);
        EXPECT_EQ(o.refused.box, SettingsBox::edt_port2);
        EXPECT_EQ(o.refused.text, " 99x");
    }
    {
        EngineRig rig;
        rig.forms.setText(SettingsBox::Edit1, "1G34");
        rig.actions.writeSettings();
        ASSERT_FALSE(rig.observed.outcomes.empty());
        const Outcome &o = rig.observed.outcomes.front();
        EXPECT_EQ(o.refused.box, SettingsBox::Edit1);
        EXPECT_EQ(o.refused.text, "1G34") << "the box's whole text, not a piece of it";
    }
    {
        EngineRig rig;
        // Only column + 1 of entry 63 is filled. The first missing cell is reported as 'P', and
        // box stays empty because the SMS table is not a settings box.
        const AreaPosition p = areaPosition(63);
        rig.forms.setCell(p.column + 1, p.row, "7");
        rig.actions.writeSmsTable();
        ASSERT_EQ(rig.observed.outcomes.size(), 1u);
        const Outcome &o = rig.observed.outcomes.front();
        EXPECT_EQ(o.operation, Operation::SmsWrite);
        EXPECT_EQ(o.refused.smsEntry, 63);
        EXPECT_EQ(o.refused.smsMissing, 'P');
        EXPECT_EQ(o.refused.smsControlByte, 0);
        EXPECT_FALSE(o.refused.box.has_value());
        EXPECT_TRUE(rig.sent.empty());
    }
    {
        EngineRig rig;
        const AreaPosition p = areaPosition(25);
        rig.forms.setCell(p.column, p.row, "1");
        rig.forms.setCell(p.column + 1, p.row, "2");
        // The first control character in the text is CR, reported as 'M', its caret-notation
        // letter. A refusal means no request goes out at all.
        rig.forms.setCell(p.column + 2, p.row, "hi\r\n#REFA");
        rig.actions.writeSmsTable();
        ASSERT_EQ(rig.observed.outcomes.size(), 1u);
        const Outcome &o = rig.observed.outcomes.front();
        EXPECT_EQ(o.operation, Operation::SmsWrite);
        EXPECT_EQ(o.result, Result::InputRefused);
        EXPECT_EQ(o.refused.smsEntry, 25);
        EXPECT_EQ(o.refused.smsControlByte, 'M');
        EXPECT_EQ(o.refused.smsMissing, 0);
        EXPECT_EQ(o.message,
                  "SMS entry 25: the SMS text message holds a control character; delete it");
        EXPECT_TRUE(rig.sent.empty());
    }
    {
        EngineRig rig;
        // Every request gets this six-byte reply with its trailing NUL. The outcome keeps it byte
        // for byte, and a device refusal shows no box.
        rig.filter = [](int, const Bytes &, const Bytes &) -> std::optional<Bytes> {
            return Bytes("SETOK\0", 6);
        };
        rig.actions.factoryReset();
        rig.settle();
        ASSERT_EQ(rig.observed.outcomes.size(), 1u);
        EXPECT_EQ(rig.observed.outcomes[0].result, Result::DeviceRefused);
        EXPECT_EQ(rig.observed.outcomes[0].reply, Bytes("SETOK\0", 6));
        EXPECT_TRUE(rig.messages().empty());
    }
}

TEST(EngineOutcomes, TransfersReportEveryEntryOnceUnderTheirOwnName)
{
    struct Case {
        const char *name;
        std::function<void(PageActions &)> start;
        Operation operation;
        const char *completion;
    };
    const std::vector<Case> cases = {
        {"read", [](PageActions &a) { a.readSmsTable(); }, Operation::SmsRead,
         "areainf read receive completes"},
        {"write", [](PageActions &a) { a.writeSmsTable(); }, Operation::SmsWrite,
         "areainf write receive completes"},
        {"clear", [](PageActions &a) { a.clearSmsTable(); }, Operation::SmsClear,
         "areainf write receive completes"},
    };
    // The expected step indexes: 1 to 64, each exactly once, in order.
    std::vector<int> all(64);
    for (int i = 0; i < 64; ++i)
        all[static_cast<std::size_t>(i)] = i + 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        // Two requests go unanswered once (the whole transfer's resend budget): resends must not
        // count as steps.
        rig.filter = [](int index, const Bytes &, const Bytes &reply) -> std::optional<Bytes> {
            if (index == 3 || index == 40)
                return std::nullopt;
            return reply;
        };
        c.start(rig.actions);
        rig.settle();
        EXPECT_EQ(stepIndexes(rig), all);
        for (const auto &e : rig.observed.events) {
            // Every event carries the case's operation. For example, a clear reports SmsClear even
            // though its completion text is the write's.
            EXPECT_EQ(e.operation, c.operation);
            if (e.kind == Kind::Stepped) {
                EXPECT_EQ(e.step.count, 64);
            }
        }
        ASSERT_EQ(rig.observed.outcomes.size(), 1u);
        EXPECT_EQ(rig.observed.outcomes[0].result, Result::Completed);
        EXPECT_EQ(rig.observed.outcomes[0].message, c.completion);
        // 64 entries plus one resend for each of the two dropped requests gives 66.
        EXPECT_EQ(rig.sent.size(), 66u) << "two requests were sent again";
    }
}

TEST(EngineOutcomes, ANewCommandReplacesTheOneUnderWayAndAClosedPortDoesNot)
{
    EngineRig rig;
    rig.actions.readSmsTable();
    // The read is left part done, so the later commands meet an SMS read still under way.
    rig.clock.advanceBy(400);  // a few entries in
    ASSERT_EQ(rig.engine.operation(), Operation::SmsRead);

    rig.linkOpen = false;
    // A refusal for a closed port ends only the new command; the read under way is not replaced.
    rig.actions.readVersion();
    EXPECT_EQ(rig.engine.operation(), Operation::SmsRead) << "refused at once: nothing replaced";
    rig.linkOpen = true;

    rig.actions.readSettings();
    rig.settle();
    const std::vector<std::string> t = trace(rig);
    // The read's own steps come first; what follows is the hand-over.
    std::vector<std::string> tail(t.end() - 5, t.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "end version read not open: not open",
                        "end SMS table read replaced",
                        "start settings read",
                        "step settings read 1/1",
                        "end settings read completed: sysinf read receive completes",
                    }));
    EXPECT_EQ(rig.engine.operation(), Operation::None);
    expectBoxesMatchEnds(rig);
}

// Stop ends the command under way at once and gives no new one: nothing more goes out for it,
// an answer still on its way is taken by nothing, and the next command's request waits for the
// line to be quiet.
TEST(EngineOutcomes, StopEndsTheCommandUnderWayAndNothingMoreGoesOutForIt)
{
    struct Case {
        const char *name;
        std::function<void(PageActions &)> start;
        // The loop below moves virtual time forward 1 ms at a time until this many requests have
        // gone out, giving up after 60000 ms.
        std::size_t stopAtRequest;  // stopped as this request has just gone out
        Result result;
        Operation operation;
        // The factory reset expects 0 although one request went out: it reports no steps.
        int step;  // the last step reported with the end
    };
    const std::vector<Case> cases = {
        {"SMS write", [](PageActions &a) { a.writeSmsTable(); }, 6, Result::Stopped,
         Operation::SmsWrite, 6},
        {"SMS read", [](PageActions &a) { a.readSmsTable(); }, 10, Result::Stopped,
         Operation::SmsRead, 10},
        {"SMS clear in place of a new command", [](PageActions &a) { a.clearSmsTable(); }, 3,
         Result::Replaced, Operation::SmsClear, 3},
        {"settings write", [](PageActions &a) { a.writeSettings(); }, 1, Result::Stopped,
         Operation::SettingsWrite, 1},
        {"factory reset", [](PageActions &a) { a.factoryReset(); }, 1, Result::Stopped,
         Operation::FactoryReset, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        // The reset's late answer must leave this box as it is (checked below).
        rig.forms.setText(SettingsBox::edt_g_apn, "kept");
        c.start(rig.actions);
        while (rig.sent.size() < c.stopAtRequest && rig.clock.now() < 60000)
            rig.clock.advanceBy(1);
        ASSERT_EQ(rig.sent.size(), c.stopAtRequest);
        const VirtualClock::Ms stoppedAt = rig.clock.now();
        rig.engine.stop(c.result);

        ASSERT_EQ(rig.observed.outcomes.size(), 1u);
        const Outcome &end = rig.observed.outcomes[0];
        EXPECT_EQ(end.result, c.result);
        EXPECT_EQ(end.operation, c.operation);
        // After the stop the engine must be fully idle: no operation, no pending code, no timer
        // and no progress text.
        EXPECT_TRUE(end.started);
        EXPECT_EQ(end.lastStep.index, c.step);
        EXPECT_EQ(end.message, "") << "the engine has no words of its own for a stop";
        EXPECT_EQ(rig.engine.operation(), Operation::None);
        EXPECT_EQ(rig.engine.pendingcode(), 0);
        EXPECT_FALSE(rig.timer.enabled());
        EXPECT_EQ(rig.forms.progressPanel, "") << "the status bar no longer says it reads";

        // The stopped request's answer comes meanwhile; the version request waits it out.
        rig.actions.readVersion();
        rig.settle();
        ASSERT_EQ(rig.sent.size(), c.stopAtRequest + 1) << "one request more: the version's";
        EXPECT_GE(rig.sent.back().at, stoppedAt + proto::kQuietMs);
        ASSERT_EQ(rig.observed.outcomes.size(), 2u);
        EXPECT_EQ(rig.observed.outcomes[1].operation, Operation::VersionRead);
        EXPECT_EQ(rig.observed.outcomes[1].result, Result::Completed);
        EXPECT_EQ(rig.forms.text(SettingsBox::edt_g_apn), "kept")
            << "a reset the unit confirmed too late empties nothing";
        expectBoxesMatchEnds(rig);
    }

    // With nothing under way there is nothing to end.
    EngineRig idle;
    // stop() with no argument and nothing under way records no event and sends nothing.
    idle.engine.stop();
    idle.settle();
    EXPECT_TRUE(idle.observed.events.empty());
    EXPECT_TRUE(idle.sent.empty());
}

// The host's words are the box, and the observers hear the end with them; the engine hands over
// its own words to start from. Empty words show no box.
TEST(EngineOutcomes, TheHostWordsTheBoxAndTheObserversHearItsWords)
{
    EngineRig rig;
    std::vector<Outcome> given;
    // The host's callback gets each outcome, with the engine's own words in its message, and
    // returns the box text. Returning empty shows no box and also empties the message the
    // observers receive.
    rig.engine.setEndWording([&given](const Outcome &o) -> std::string {
        given.push_back(o);
        if (o.operation == Operation::SettingsRead)
            return "";
        if (o.result == Result::Stopped)
            return "stopped at step " + std::to_string(o.lastStep.index);
        return "[" + o.message + "]";
    });
    rig.actions.readVersion();
    rig.settle();
    rig.actions.readSettings();
    rig.settle();
    rig.actions.readSmsTable();
    // One version request, one settings request and five SMS reads have gone out, so the stop
    // reports step 5.
    while (rig.sent.size() < 2 + 5)
        rig.clock.advanceBy(1);
    rig.engine.stop();
    rig.settle();

    EXPECT_EQ(rig.messages(),
              (std::vector<std::string>{"[versioninf receive completes]", "stopped at step 5"}));
    expectBoxesMatchEnds(rig);
    // Three outcomes reach the callback (version, settings and SMS read), but only two boxes show,
    // because the settings read's wording is empty.
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[1].message, "sysinf read receive completes");
    EXPECT_EQ(given[1].lastStep.index, 1);
    EXPECT_EQ(given[2].lastStep.operation, Operation::SmsRead);
    EXPECT_EQ(given[2].lastStep.count, 64);
    ASSERT_EQ(rig.observed.outcomes.size(), 3u);
    EXPECT_EQ(rig.observed.outcomes[1].message, "") << "no box, and the observers hear so";
}

TEST(EngineOutcomes, TheEndIsReportedBeforeItsBoxOpens)
{
    EngineRig rig;
    std::vector<std::string> seenWhileOpen;
    // Runs while each box is open. By then the end must already be recorded with the same text,
    // and the engine must be idle.
    rig.whileBoxOpen = [&](const std::string &text) {
        ASSERT_FALSE(rig.observed.outcomes.empty());
        EXPECT_EQ(rig.observed.outcomes.back().message, text);
        EXPECT_EQ(rig.engine.operation(), Operation::None) << "nothing is under way any more";
        seenWhileOpen.push_back(text);
    };
    rig.actions.readVersion();
    rig.settle();
    rig.actions.readSmsTable();
    rig.settle();
    EXPECT_EQ(seenWhileOpen, (std::vector<std::string>{"versioninf receive completes",
                                                       "areainf read receive completes"}));
}

TEST(EngineOutcomes, ACommandGivenWhileAResendShowsABoxIsANewCommand)
{
    // "No Response" is shown from inside the resend path; a button pressed while that box is
    // open starts a command of its own, which goes out once the line has been quiet.
    EngineRig rig;
    // Requests below index 3 go unanswered. That covers the settings read's send and both its
    // resends here, so it ends with No Response, while the version read's request is answered.
    rig.filter = [](int index, const Bytes &, const Bytes &reply) -> std::optional<Bytes> {
        if (index < 3)
            return std::nullopt;
        return reply;
    };
    // The new command is given from inside the box. The trace shows it starts only after the
    // settings read's end.
    rig.whileBoxOpen = [&](const std::string &text) {
        if (text == "No Response")
            rig.actions.readVersion();
    };
    rig.actions.readSettings();
    rig.settle();
    // Cleared so that the callback, which captures rig, is not run again.
    rig.whileBoxOpen = {};
    EXPECT_EQ(trace(rig), (std::vector<std::string>{
                              "start settings read",
                              "step settings read 1/1",
                              "end settings read no response: No Response",
                              "start version read",
                              "end version read completed: versioninf receive completes",
                          }));
    EXPECT_EQ(rig.engine.operation(), Operation::None);
}

TEST(EngineOutcomes, AnObserverRemovedHearsNoMore)
{
    EngineRig rig;
    test::RecordingObserver second;
    // The second observer hears only the first command. The rig's own observer hears both, which
    // shows removal affects just the observer removed.
    rig.engine.addObserver(&second);
    rig.actions.readVersion();
    rig.settle();
    rig.engine.removeObserver(&second);
    rig.actions.readSettings();
    rig.settle();
    EXPECT_EQ(second.outcomes.size(), 1u);
    EXPECT_EQ(rig.observed.outcomes.size(), 2u);
}

// Every text the engine and the status bar show passes through the translation hook, and the
// numbers go into the translated text.
TEST(EngineTexts, ComeFromTheTranslationBackend)
{
    // While this object lives, each translated text comes back wrapped in angle brackets, so any
    // text that skipped translation shows up bare.
    const test::MarkedTranslations marking;

    EngineRig rig;
    rig.actions.readVersion();
    EXPECT_EQ(rig.forms.progressPanel, "<Reading Version>");
    rig.settle();
    rig.actions.readSmsTable();
    // The brackets wrap the whole line once, numbers included, so the step and missing counts were
    // put into the text after it was translated.
    EXPECT_EQ(rig.forms.progressPanel, "<Reading Area    Current Area：1    Missing：0>");
    rig.settle();
    // The refusal happens inside writeSettings. Setting the port back before settling leaves the
    // later commands a valid port.
    rig.forms.setText(SettingsBox::edt_port1, "x");
    rig.actions.writeSettings();
    rig.forms.setText(SettingsBox::edt_port1, "1");
    rig.settle();
    const AreaPosition p = areaPosition(5);
    rig.forms.setCell(p.column, p.row, "1");
    rig.actions.writeSmsTable();
    // The first SMS write is refused for the missing zone; a tab in the zone then gives the
    // control-character refusal.
    rig.forms.setCell(p.column + 1, p.row, "\t");
    rig.actions.writeSmsTable();
    rig.actions.toggleMonitor();
    EXPECT_EQ(rig.forms.monitorCaption, "<Start Debug>");
    rig.actions.factoryReset();
    rig.settle();
    rig.linkOpen = false;
    rig.actions.readSettings();
    rig.linkOpen = true;
    rig.filter = [](int, const Bytes &, const Bytes &) -> std::optional<Bytes> {
        return std::nullopt;
    };
    rig.actions.readSettings();
    rig.settle();
    // The port refusal nests: the box name and the reason are translated on their own, then the
    // line joining them is translated as well.
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{
                                  "<versioninf receive completes>",
                                  "<areainf read receive completes>",
                                  "<<CMS Server 1 Port>: <a whole number from 1 to 65535>>",
                                  "<SMS entry 05: the zone is missing>",
                                  "<SMS entry 05: the zone holds a control character; delete it>",
                                  "<恢復出廠設置成功>",
                                  "<not open>",
                                  "<No Response>",
                              }));
}

}  // namespace
}  // namespace cid
