// The engine's rules one at a time, on the virtual-time rig.

#include <gtest/gtest.h>

#include "support/enginerig.h"

namespace cid {
namespace {

using test::EngineRig;

// Gathers the text of every message the rig showed, in the order shown, so a test can compare the
// whole sequence at once.
std::vector<std::string> messages(const EngineRig &rig)
{
    std::vector<std::string> texts;
    for (const auto &s : rig.shown)
        texts.push_back(s.text);
    return texts;
}

TEST(Engine, ACommandOnAClosedLinkSaysNotOpenAndLeavesThePendingOneAlone)
{
    EngineRig rig;
    // The settings read becomes the pending command and sends its one request before the link is
    // closed.
    rig.actions.readSettings();
    ASSERT_EQ(rig.engine.pendingcode(), proto::kSettingsRead);
    rig.linkOpen = false;
    // With the link closed, this read is refused before it replaces the pending code or sends
    // anything.
    rig.actions.readVersion();
    EXPECT_EQ(rig.engine.pendingcode(), proto::kSettingsRead);
    EXPECT_EQ(messages(rig), std::vector<std::string>{"not open"});
    // The single request is the settings read sent while the link was still open.
    EXPECT_EQ(rig.sent.size(), 1u);
}

TEST(Engine, CodesWithoutARequestAreTimedButSendNothing)
{
    // Each of these codes gets its own fresh rig, so no state carries from one code to the next.
    for (std::uint8_t code : {0, 4, 10, 12, 255}) {
        SCOPED_TRACE(static_cast<int>(code));
        EngineRig rig;
        // The code is made pending and the 500 ms timer starts even though nothing goes out on the
        // line.
        rig.engine.sendcommand(code);
        EXPECT_EQ(rig.engine.pendingcode(), code);
        EXPECT_TRUE(rig.timer.enabled());
        EXPECT_EQ(rig.timer.interval(), 500);
        // Settling lets the timer run out with no answer, which shows "No Response".
        rig.settle();
        EXPECT_TRUE(rig.sent.empty());
        EXPECT_EQ(messages(rig), std::vector<std::string>{"No Response"});
    }
}

TEST(Engine, OnlyTheVersionButtonAndTheSmsReadRenewTheResendBudget)
{
    EngineRig rig;
    int dropped = 0;
    // Only the first reply is dropped: dropped is 0 on the first call and more than 0 on every
    // later one, so each later reply passes through unchanged.
    rig.filter = [&](int, const Bytes &, const Bytes &reply) -> std::optional<Bytes> {
        if (dropped++ == 0)
            return std::nullopt;
        return reply;
    };
    rig.actions.readSettings();  // needs one resend
    rig.settle();
    // The dropped first reply cost one resend, and the count is still 1 after the read completes.
    EXPECT_EQ(rig.engine.retrycount(), 1);
    rig.actions.writeSettings();
    rig.settle();
    EXPECT_EQ(rig.engine.retrycount(), 1) << "Save Settings does not reset it";
    rig.actions.readVersion();
    EXPECT_EQ(rig.engine.retrycount(), 0);
    rig.settle();
    // Setting a nonzero count first shows that the SMS table read resets it, rather than the count
    // merely staying at 0.
    rig.engine.setRetrycount(2);
    rig.actions.readSmsTable();
    EXPECT_EQ(rig.engine.retrycount(), 0);
}

TEST(Engine, AResendRebuildsTheRequestFromThePageAsItIsThen)
{
    EngineRig rig;
    bool first = true;
    // As above, only the first reply is withheld, which forces exactly one resend of the write.
    rig.filter = [&](int, const Bytes &, const Bytes &reply) -> std::optional<Bytes> {
        if (first) {
            first = false;
            return std::nullopt;
        }
        return reply;
    };
    rig.actions.writeSettings();
    rig.clock.advanceTo(100);
    // The passcode box changes after the first send but before the resend goes out.
    rig.forms.setText(SettingsBox::edt_passcode, "9999");
    rig.settle();
    ASSERT_EQ(rig.sent.size(), 3u) << "the write, its resend, and the read that checks it";
    // The resend carries the new passcode at byte offset 5, so it was built again from the page
    // and not copied from the first send.
    EXPECT_EQ(rig.sent[1].bytes.substr(5, 4), "9999");
    EXPECT_EQ(rig.sent[2].bytes, proto::kSettingsReadRequest);
}

TEST(Engine, TheMonitorShowsOneLineOfEachTagPerTickAndNothingWhilePaused)
{
    EngineRig rig;
    // Two RecGprs lines and one SendGprs line arrive in the same burst; only the first line of
    // each tag appears on this tick.
    rig.deviceSends(0, "RecGprs=5:helloSendGprs=3:abcRecGprs=5:again");
    rig.settle();
    EXPECT_EQ(rig.forms.received, std::vector<Bytes>{":hello"});
    EXPECT_EQ(rig.forms.sent, std::vector<Bytes>{":abc"});

    rig.actions.toggleMonitor();
    EXPECT_EQ(rig.forms.monitorCaption, "Start Debug");
    // This line arrives while the monitor is paused.
    rig.deviceSends(rig.clock.now() + 10, "RecGprs=2:no");
    rig.settle();
    rig.actions.toggleMonitor();
    EXPECT_EQ(rig.forms.monitorCaption, "Stop Debug");
    rig.settle();
    // After resuming, the paused line does not appear, so it was discarded rather than queued.
    EXPECT_EQ(rig.forms.received, std::vector<Bytes>{":hello"}) << "dropped, not kept for later";

    rig.actions.clearReceivedLog();
    EXPECT_TRUE(rig.forms.received.empty());
    // Clearing the received log leaves the sent log untouched.
    EXPECT_EQ(rig.forms.sent.size(), 1u);
}

TEST(Engine, ABadLengthFieldShowsNothingForItsTagAndTheOtherIsStillHandled)
{
    EngineRig rig;
    // The "x5" length field cannot be parsed, yet the SendGprs line after it is still shown.
    rig.deviceSends(0, "RecGprs=x5:bad SendGprs=2:ok");
    rig.settle();
    EXPECT_TRUE(rig.forms.received.empty());
    EXPECT_EQ(rig.forms.sent, std::vector<Bytes>{":ok"});
    EXPECT_TRUE(rig.host.recdata().received().empty()) << "the tick went on to clear the buffer";
}

TEST(Engine, AreacheckNamesTheFirstIncompleteEntryOrOneWithAControlByte)
{
    struct Case {
        int entry;
        Bytes partition, zone, message;
        // An empty expected string means the table passes the check and the write goes ahead.
        std::string expected;  // empty: passes
    };
    const std::vector<Case> cases = {
        {7, "1", "", "text", "SMS entry 07: the zone is missing"},
        {12, "1", "2", "   ", "SMS entry 12: the SMS text message is missing"},
        {63, "", "2", "", "SMS entry 63: the partition is missing"},
        {0, "", "", "x", "SMS entry 00: the partition is missing"},
        {30, "  ", "   ", " ", ""},  // only blanks: an empty entry
        // Blanks and control bytes: empty to the completeness check, but every cell holds
        // something, so the request would carry the partition's tab and the zone's CR LF.
        {31, " \t", "\r\n", " ",
         "SMS entry 31: the partition holds a control character; delete it"},
        {40, "1", "2", "ok", ""},
        // A line break inside an entry would end its request there and send the rest as a
        // request of its own: here a factory reset.
        {8, "1", "2", "hi\r\n#REFA\r\n",
         "SMS entry 08: the SMS text message holds a control character; delete it"},
        {9, "\r\n", "#RE", "FA",
         "SMS entry 09: the partition holds a control character; delete it"},
        {20, "1", "2\x7F", "x", "SMS entry 20: the zone holds a control character; delete it"},
        // Named before what the entry lacks.
        {21, "", "2\t", "", "SMS entry 21: the zone holds a control character; delete it"},
        // The write trims control bytes at the message's ends: they never reach the wire.
        {33, "1", "2", "\r\n hi \t\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EngineRig rig;
        // areaPosition gives the partition column and row of an entry; the zone and the message
        // sit in the next two columns.
        const AreaPosition p = areaPosition(c.entry);
        rig.forms.setCell(p.column, p.row, c.partition);
        rig.forms.setCell(p.column + 1, p.row, c.zone);
        rig.forms.setCell(p.column + 2, p.row, c.message);
        // Junk in a cell that belongs to no entry must not trip the check or change any request.
        rig.forms.setCell(9, 20, "junk");  // row 20 of the last group belongs to no entry
        rig.actions.writeSmsTable();
        if (c.expected.empty()) {
            EXPECT_TRUE(rig.shown.empty());
            EXPECT_EQ(rig.sent.size(), 1u) << "the write started";
            // Every request of the transfer ends at its own CR LF and holds no other control
            // byte.
            rig.settle();
            // A passing table is written as one request per entry, 64 in all.
            ASSERT_EQ(rig.sent.size(), 64u);
            for (const EngineRig::Sent &request : rig.sent) {
                const Bytes &bytes = request.bytes;
                ASSERT_TRUE(bytes.ends_with("\r\n")) << toHexDigits(bytes);
                // The bound i + 2 < size leaves out the trailing CR LF, so every byte before it
                // must be printable, which excludes bytes below 0x20 and 0x7F.
                for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
                    EXPECT_TRUE(byteAt(bytes, i) >= 0x20 && byteAt(bytes, i) != 0x7F)
                        << toHexDigits(bytes);
            }
        } else {
            // A failing check shows exactly one message naming the entry and sends nothing.
            EXPECT_EQ(messages(rig), std::vector<std::string>{c.expected});
            EXPECT_TRUE(rig.sent.empty());
        }
    }
}

TEST(Engine, GridHeadingsNumbersAndClearing)
{
    EngineRig rig;
    HeadlessForms &f = rig.forms;
    EXPECT_EQ(f.cell(0, 0), "SN");
    EXPECT_EQ(f.cell(7, 0), "SMS Text Message(max.59)");
    EXPECT_EQ(f.cell(0, 1), "00");
    // Column 4, row 25 holds label 49, and column 8, row 14 holds 63, the last entry; the row
    // below it is blank.
    EXPECT_EQ(f.cell(4, 25), "49");
    EXPECT_EQ(f.cell(8, 14), "63");
    EXPECT_EQ(f.cell(8, 15), "");
    // An SN label that was typed over survives the clear, while entry cells and headings are
    // reset.
    f.setCell(4, 3, "xx");  // an overtyped SN label stays
    f.setCell(5, 3, "1");
    f.setCell(11, 25, "z");
    rig.actions.clearSmsDisplay();
    EXPECT_EQ(f.cell(4, 3), "xx");
    EXPECT_EQ(f.cell(5, 3), "");
    EXPECT_EQ(f.cell(11, 25), "");
    EXPECT_EQ(f.cell(1, 0), "Partition");
}

TEST(Engine, AReadTakesFieldsAsTheyComeAndOnlyAddsTicks)
{
    EngineRig rig;
    // A tick set by hand where the record holds 0 is still ticked after the read, so a read can
    // only add ticks.
    rig.forms.setTick(3, 4, true);  // ticked by hand, 0 in the record
    rig.forms.setText(SettingsBox::Edit1, "77");
    rig.actions.readSettings();  // the factory record: account FF FF
    rig.settle();
    EXPECT_TRUE(rig.forms.tick(3, 4));
    EXPECT_EQ(rig.forms.text(SettingsBox::Edit1), "77") << "FFFF leaves the account box";
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_passcode), "5820");
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_port1), "1234");
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_g_apn), "") << "0x00 padding ends the text";
}

// What the monitor and the engine make of a flood of debug lines, with the bytes of each burst
// handed over as one batch or one notice per byte at the same instant.
struct FloodResult {
    // The debug lines the monitor showed, split by tag.
    std::vector<Bytes> received, sent;
    // Each finished command's outcome, in order.
    std::vector<Outcome> outcomes;
    // The last reply the rig's watch saw.
    Bytes lastReply;
};

FloodResult floodThrough(const std::vector<std::pair<int, Bytes>> &bursts, bool readVersion,
                         bool batched)
{
    // Each call builds a fresh rig, so the batched run and the per-byte run start from the same
    // state.
    EngineRig rig;
    if (readVersion)
        rig.actions.readVersion();
    for (const auto &[at, bytes] : bursts) {
        // The burst's bytes are copied into the callback because it runs later, during settle; rig
        // stays alive until this function returns.
        rig.clock.schedule(at, [&rig, bytes = bytes, batched] {
            if (batched) {
                ReceivedReads reads;
                // Batched delivery still gives one read per byte, but hands them all over in one
                // notice.
                for (char c : bytes)
                    reads.add(BytesView(&c, 1));
                rig.host.cm1ReceiveReads(rig.host.cm1(), reads);
                return;
            }
            // Per-byte delivery makes one receive call for each byte, all at the same virtual
            // instant.
            for (char c : bytes) {
                const auto b = static_cast<std::uint8_t>(c);
                rig.host.cm1ReceiveData(rig.host.cm1(), &b, 1);
            }
        });
    }
    rig.settle();
    return {rig.forms.received, rig.forms.sent, rig.observed.outcomes, rig.watch.reply};
}

TEST(Engine, TheMonitorSeesTheSameLinesWhetherABurstComesInOneBatchOrByteByByte)
{
    Bytes lines;
    for (int i = 0; i < 40; ++i)
        lines += (i % 2 ? "SendGprs=12:" : "RecGprs=12:") + Bytes(12, char('A' + i % 26)) + "\r\n";
    struct Case {
        const char *name;
        std::vector<std::pair<int, Bytes>> bursts;
        bool readVersion;
    };
    const std::vector<Case> cases = {
        {"one burst of many lines", {{10, lines}}, false},
        {"a line split over two bursts in one window",
         {{10, lines.substr(0, 30)}, {60, lines.substr(30, 100)}},
         false},
        {"a line split over two ticks",
         {{10, lines.substr(0, 30)}, {150, lines.substr(30)}},
         false},
        {"bursts while a version read waits for its answer",
         {{5, lines.substr(0, 200)}, {120, lines.substr(200, 300)}, {700, lines.substr(500)}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FloodResult perByte = floodThrough(c.bursts, c.readVersion, false);
        const FloodResult batched = floodThrough(c.bursts, c.readVersion, true);
        // A non-empty result guards against both runs matching only because both showed nothing.
        EXPECT_FALSE(perByte.received.empty());
        EXPECT_EQ(batched.received, perByte.received);
        EXPECT_EQ(batched.sent, perByte.sent);
        EXPECT_EQ(batched.lastReply, perByte.lastReply);
        ASSERT_EQ(batched.outcomes.size(), perByte.outcomes.size());
        for (std::size_t i = 0; i < perByte.outcomes.size(); ++i) {
            // Outcomes are compared field by field on result, unanswered and message only.
            EXPECT_EQ(batched.outcomes[i].result, perByte.outcomes[i].result);
            EXPECT_EQ(batched.outcomes[i].unanswered, perByte.outcomes[i].unanswered);
            EXPECT_EQ(batched.outcomes[i].message, perByte.outcomes[i].message);
        }
    }
}

}  // namespace
}  // namespace cid
