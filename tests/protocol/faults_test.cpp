// Misbehaving units in virtual time: noise, doubled answers, debug lines inside replies, replies
// in slow bursts, and a line that goes dead in the middle of a transfer. Whatever the unit
// does, every exchange ends, the engine ends idle, requests keep their bytes, and a sound unit
// afterwards is read correctly again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/enginerig.h"

namespace cid {
namespace {

using test::EngineRig;
using test::VirtualClock;

sim::SmsEntry entryFor(int n)
{
    // Distinct per entry, so an answer landing on the wrong entry shows.
    const std::string digits = "0123456789BCDEF";
    return {Bytes{digits[static_cast<std::size_t>(n) % 15], '1'},
            Bytes{'0', digits[static_cast<std::size_t>(n) / 10],
                  digits[static_cast<std::size_t>(n) % 10]},
            "Entry " + std::to_string(n) + (n % 2 ? " \xB7\xC0\xC7\xF8" : " door")};
}

void fillDevice(sim::DeviceModel &device)
{
    for (int n = 0; n < 64; ++n) {
        const sim::SmsEntry e = entryFor(n);
        char number[3];
        std::snprintf(number, sizeof number, "%02d", n);
        device.feed("#WD" + Bytes(number) + e.partition + e.zone + e.message + "\r\n");
    }
}

void fillGrid(HeadlessForms &forms)
{
    for (int n = 0; n < 64; ++n) {
        const AreaPosition p = areaPosition(n);
        const sim::SmsEntry e = entryFor(63 - n);  // not what the device holds yet
        forms.setCell(p.column, p.row, e.partition);
        forms.setCell(p.column + 1, p.row, e.zone);
        forms.setCell(p.column + 2, p.row, e.message);
    }
}

bool gridHoldsTheDeviceTable(const EngineRig &rig)
{
    for (int n = 0; n < 64; ++n) {
        const AreaPosition p = areaPosition(n);
        const sim::SmsEntry e = rig.device.entry(n);
        if (rig.forms.cell(p.column, p.row) != e.partition ||
            rig.forms.cell(p.column + 1, p.row) != e.zone ||
            rig.forms.cell(p.column + 2, p.row) != e.message)
            return false;
    }
    return true;
}

int requestsStartingWith(const EngineRig &rig, std::size_t from, const Bytes &prefix)
{
    int count = 0;
    for (std::size_t i = from; i < rig.sent.size(); ++i)
        count += rig.sent[i].bytes.compare(0, prefix.size(), prefix) == 0;
    return count;
}

void expectIdle(EngineRig &rig, const std::string &label)
{
    EXPECT_EQ(rig.engine.pendingcode(), 0) << label;
    EXPECT_FALSE(rig.timer.enabled()) << label;
    EXPECT_TRUE(rig.host.recdata().received().empty()) << label;
    EXPECT_FALSE(rig.clock.hasPending()) << label << ": nothing left to happen";
}

TEST(MisbehavingUnit, EveryExchangeEndsAndASoundUnitIsReadCorrectlyAfterwards)
{
    struct Case {
        std::string name;
        std::function<void(sim::LineTiming &)> setUp;
    };
    const std::vector<Case> cases = {
        {"noise", [](sim::LineTiming &t) { t.garbage = true; }},
        {"answers twice at once", [](sim::LineTiming &t) { t.repeatGapMs = 0; }},
        {"answers twice 300 ms apart", [](sim::LineTiming &t) { t.repeatGapMs = 300; }},
        {"debug line inside every reply", [](sim::LineTiming &t) { t.chatterInReplies = true; }},
        {"four bursts 150 ms apart",
         [](sim::LineTiming &t) {
             t.splitGapMs = 150;
             t.bursts = 4;
         }},
        {"two bursts 101 ms apart", [](sim::LineTiming &t) { t.splitGapMs = 101; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        fillDevice(rig.device);
        sim::LineTiming timing;
        c.setUp(timing);
        rig.line.emplace(timing);

        // Every exchange gets an answer of some kind, so each ends with its own completion
        // message and nothing is resent.
        rig.actions.readVersion();
        rig.settle();
        rig.actions.readSettings();
        rig.settle();
        std::size_t from = rig.sent.size();
        rig.actions.readSmsTable();
        rig.settle();
        EXPECT_EQ(requestsStartingWith(rig, from, "#RD"), 64);
        // Replies are stored as they come, unchecked, so every one of these lines spoils the
        // table read through it (a doubled answer in one window keeps the second copy in the
        // text); the point is that nothing worse happens.
        EXPECT_FALSE(gridHoldsTheDeviceTable(rig));
        expectIdle(rig, "after the read");

        // Whatever came back, the write carries the grid's own bytes to every entry.
        fillGrid(rig.forms);
        from = rig.sent.size();
        rig.actions.writeSmsTable();
        rig.settle();
        EXPECT_EQ(requestsStartingWith(rig, from, "#WD"), 64);
        EXPECT_EQ(rig.messages(),
                  (std::vector<std::string>{
                      "versioninf receive completes", "sysinf read receive completes",
                      "areainf read receive completes", "areainf write receive completes"}));
        for (int n = 0; n < 64; ++n)
            EXPECT_EQ(rig.device.entry(n), entryFor(63 - n)) << n;
        EXPECT_EQ(rig.engine.retrycount(), 0);
        expectIdle(rig, "after the write");

        // The unit mends its ways: the next read is exact.
        rig.line.reset();
        rig.forms.setCell(3, 1, "stale");
        rig.actions.readSmsTable();
        rig.settle();
        EXPECT_EQ(rig.messages().back(), "areainf read receive completes");
        EXPECT_TRUE(gridHoldsTheDeviceTable(rig));
        expectIdle(rig, "after the sound read");
    }
}

TEST(MisbehavingUnit, BurstsMoreThanTheCollectWindowApartAreTakenAsTheyCome)
{
    // The first burst of the settings record is handled on its own 100 ms after its first
    // byte: too short for the account, which keeps its text. The rest arrives with nothing
    // pending and goes to the monitor only, so the read still completes exactly once.
    EngineRig rig;
    sim::LineTiming timing;
    timing.splitGapMs = 150;
    timing.bursts = 3;
    rig.line.emplace(timing);
    rig.forms.setText(SettingsBox::Edit1, "ABCD");
    rig.actions.readSettings();
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"sysinf read receive completes"});
    ASSERT_EQ(rig.shown.size(), 1u);
    // The request is under a millisecond on the wire; 20 ms latency, then the 100 ms window.
    EXPECT_EQ(rig.shown[0].at, 20 + 100);
    EXPECT_EQ(rig.forms.text(SettingsBox::Edit1), "ABCD");
    EXPECT_EQ(rig.sent.size(), 1u);
    expectIdle(rig, "after the bursts");
}

TEST(MisbehavingUnit, ALineThatGoesDeadMidTransferEndsInNoResponseAndKeepsWhatWasRead)
{
    EngineRig rig;
    fillDevice(rig.device);
    sim::LineTiming timing;
    timing.hangupAfter = 10;  // entries 00..09 answered, then silence for good
    rig.line.emplace(timing);
    rig.actions.readSmsTable();
    rig.settle();

    EXPECT_EQ(rig.messages(), std::vector<std::string>{"No Response"});
    ASSERT_EQ(rig.sent.size(), 13u) << "ten answered, then entry 10 sent three times";
    for (std::size_t i = 10; i < 13; ++i)
        EXPECT_EQ(rig.sent[i].bytes, "#RD10\r\n");
    EXPECT_EQ(rig.shown[0].at - rig.sent[10].at, 1500);
    for (int n = 0; n < 10; ++n) {
        const AreaPosition p = areaPosition(n);
        EXPECT_EQ(rig.forms.cell(p.column + 2, p.row), entryFor(n).message) << n;
    }
    const AreaPosition tenth = areaPosition(10);
    EXPECT_EQ(rig.forms.cell(tenth.column + 2, tenth.row), "");
    expectIdle(rig, "after giving up");

    // The unit is plugged in again: the same button reads the whole table.
    rig.line.reset();
    rig.lineDown = false;
    rig.actions.readSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages().back(), "areainf read receive completes");
    EXPECT_TRUE(gridHoldsTheDeviceTable(rig));
    expectIdle(rig, "after the second read");
}

}  // namespace
}  // namespace cid
