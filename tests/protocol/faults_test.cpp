// Misbehaving units in virtual time: noise, doubled answers, debug lines around and inside
// replies, replies in slow bursts, late answers, an echoing line, a unit with one answer for
// everything, and a line that goes dead in the middle of a transfer. Whatever the unit does,
// every transfer ends with the unit's own data or with "No Response", the engine ends idle, and
// a sound unit afterwards is read correctly again.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/codecs.h"
#include "protocol/traffictrace.h"
#include "support/enginerig.h"
#include "support/secrets.h"
#include "support/tracereader.h"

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

// The unit's settings as a sound read shows them.
proto::SettingsReply settingsOf(const sim::DeviceModel &device)
{
    return proto::parseSettingsReply(device.record());
}

// Gives the unit a record of its own, written the way the window writes one.
void giveSettings(EngineRig &rig)
{
    HeadlessForms &f = rig.forms;
    f.setText(SettingsBox::edt_passcode, "8642");
    f.setText(SettingsBox::edt_oldpin, "1357");
    f.setText(SettingsBox::edt_gip1, "cms1.example.net");
    f.setText(SettingsBox::edt_port1, "7001");
    f.setText(SettingsBox::edt_gip2, "10.0.0.2");
    f.setText(SettingsBox::edt_port2, "7002");
    f.setText(SettingsBox::edt_g_apn, "cmnet");
    f.setText(SettingsBox::edt_g_pwd, "secret");
    f.setText(SettingsBox::edt_alrno1, "13800138000");
    f.setText(SettingsBox::edt_rname1, "Door");
    f.setText(SettingsBox::Edit1, "12BC");
    f.setTick(2, 3, true);
    rig.actions.writeSettings();
    rig.settle();
    ASSERT_EQ(rig.messages().back(), "sysinf write completes");
    rig.shown.clear();
}

// Every settings box holds something the unit does not have.
void spoilSettingsBoxes(HeadlessForms &forms)
{
    for (int b = 0; b < kSettingsBoxCount; ++b)
        forms.setText(static_cast<SettingsBox>(b), "stale");
}

bool settingsBoxesHold(const HeadlessForms &forms, const proto::SettingsReply &expected)
{
    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto box = static_cast<SettingsBox>(b);
        const Bytes want = box == SettingsBox::Edit1 ? expected.account.value_or("stale")
                                                     : expected.values.box(box);
        if (forms.text(box) != want)
            return false;
    }
    return true;
}

// Each entry of the grid holds the unit's entry or nothing (not read yet); with `whole`, every
// one holds the unit's.
bool gridHoldsOnlyTheDeviceTable(const EngineRig &rig, bool whole)
{
    for (int n = 0; n < 64; ++n) {
        const AreaPosition p = areaPosition(n);
        const Bytes partition = rig.forms.cell(p.column, p.row);
        const Bytes zone = rig.forms.cell(p.column + 1, p.row);
        const Bytes message = rig.forms.cell(p.column + 2, p.row);
        const sim::SmsEntry e = rig.device.entry(n);
        const bool exact = partition == e.partition && zone == e.zone && message == e.message;
        const bool empty = partition.empty() && zone.empty() && message.empty();
        if (!exact && (whole || !empty))
            return false;
    }
    return true;
}

struct Misbehaviour {
    std::string name;
    std::function<void(sim::LineTiming &)> setUp;
    // False for noise: nothing in the protocol tells noise from data, so only the ending and
    // the sound read afterwards are checked.
    bool exact = true;
    // The unit's answers are all there and each can be told apart: the table is read whole,
    // one request per entry.
    bool whole = true;
};

const std::vector<Misbehaviour> &misbehaviours()
{
    static const std::vector<Misbehaviour> cases = [] {
        std::vector<Misbehaviour> c = {
            {"noise", [](sim::LineTiming &t) { t.garbage = true; }, false, false},
            {"answers twice at once", [](sim::LineTiming &t) { t.repeatGapMs = 0; }},
            // Each copy lands in the next entry's window, where it cannot be told from that
            // entry's answer.
            {"answers twice 300 ms apart", [](sim::LineTiming &t) { t.repeatGapMs = 300; }, true,
             false},
            {"debug line before every reply",
             [](sim::LineTiming &t) { t.chatterBeforeReplies = true; }},
            {"debug line inside every reply",
             [](sim::LineTiming &t) { t.chatterInReplies = true; }},
            {"debug line after every reply",
             [](sim::LineTiming &t) { t.chatterAfterReplies = true; }},
            {"two bursts 101 ms apart", [](sim::LineTiming &t) { t.splitGapMs = 101; }},
            {"echoing line", [](sim::LineTiming &t) { t.loopback = true; }, true, false},
            {"the version reply to everything",
             [](sim::LineTiming &t) { t.versionForEverything = true; }, true, false},
            {"two bursts 600 ms apart, past the reply wait",
             [](sim::LineTiming &t) { t.splitGapMs = 600; }},
            {"a noise byte before every reply", [](sim::LineTiming &t) { t.noiseBefore = true; },
             true, false},
            {"the previous reply again before every reply",
             [](sim::LineTiming &t) { t.staleBefore = true; }},
            {"a version reply two bytes short", [](sim::LineTiming &t) { t.shortVersion = 2; },
             true, false},
        };
        for (int bursts = 2; bursts <= 5; ++bursts) {
            c.push_back(
                {std::to_string(bursts) + " bursts 150 ms apart", [bursts](sim::LineTiming &t) {
                     t.splitGapMs = 150;
                     t.bursts = bursts;
                 }});
        }
        // Past the 500 ms reply wait every request is sent again, and the copy's answer may
        // still come: the transfer slows down, then runs out of resends.
        for (int latency : {450, 520, 700, 990}) {
            c.push_back({"answers after " + std::to_string(latency) + " ms",
                         [latency](sim::LineTiming &t) { t.latencyMs = latency; }, true,
                         latency < 500});
        }
        return c;
    }();
    return cases;
}

bool endedWith(const EngineRig &rig, const std::string &text)
{
    return !rig.messages().empty() && rig.messages().back() == text;
}

// A command that could not take an answer ends unanswered, or with the answer it could not take.
bool endedUnanswered(const EngineRig &rig)
{
    return endedWith(rig, "No Response") ||
           endedWith(rig, "The unit's answer was not the one asked for");
}

// The same in both modes: at the window's timing and with fast answers.
TEST(MisbehavingUnit, EveryTransferEndsWithTheUnitsDataOrNoResponseNeverWithOtherBytes)
{
    for (const bool fast : {false, true})
    for (const Misbehaviour &c : misbehaviours()) {
        SCOPED_TRACE(c.name + (fast ? " (fast)" : ""));
        EngineRig rig;
        rig.engine.setFast(fast);
        fillDevice(rig.device);
        giveSettings(rig);
        const proto::SettingsReply unitSettings = settingsOf(rig.device);
        const proto::VersionFields unitVersion =
            proto::parseVersionReply(rig.device.versionReply());
        sim::LineTiming timing;
        c.setUp(timing);
        rig.line.emplace(timing);

        rig.actions.readVersion();
        rig.settle();
        if (c.exact && endedWith(rig, "versioninf receive completes")) {
            EXPECT_EQ(rig.forms.model, unitVersion.model);
            EXPECT_EQ(rig.forms.imei, unitVersion.imei);
        } else if (c.exact) {
            EXPECT_TRUE(endedUnanswered(rig));
            EXPECT_TRUE(rig.forms.imei.empty());
        }
        expectIdle(rig, "after the version read");

        spoilSettingsBoxes(rig.forms);
        rig.actions.readSettings();
        rig.settle();
        if (c.exact && endedWith(rig, "sysinf read receive completes")) {
            EXPECT_TRUE(settingsBoxesHold(rig.forms, unitSettings));
        } else if (c.exact) {
            EXPECT_TRUE(endedUnanswered(rig));
            for (int b = 0; b < kSettingsBoxCount; ++b)
                EXPECT_EQ(rig.forms.text(static_cast<SettingsBox>(b)), "stale") << b;
        }
        expectIdle(rig, "after the settings read");

        rig.actions.readSmsTable();
        rig.settle();
        if (c.exact) {
            const bool completed = endedWith(rig, "areainf read receive completes");
            EXPECT_TRUE(completed || endedUnanswered(rig));
            EXPECT_TRUE(gridHoldsOnlyTheDeviceTable(rig, completed));
        }
        expectIdle(rig, "after the read");

        // What a write reports done is on the unit; what it gives up on is the unit's own or the
        // grid's, entry by entry, never anything else.
        std::vector<sim::SmsEntry> before;
        for (int n = 0; n < 64; ++n)
            before.push_back(rig.device.entry(n));
        fillGrid(rig.forms);
        rig.actions.writeSmsTable();
        rig.settle();
        const bool written = endedWith(rig, "areainf write receive completes");
        EXPECT_TRUE(written || endedUnanswered(rig));
        for (int n = 0; n < 64; ++n) {
            const sim::SmsEntry now = rig.device.entry(n);
            if (written && !timing.versionForEverything)
                EXPECT_EQ(now, entryFor(63 - n)) << n;
            else
                EXPECT_TRUE(now == entryFor(63 - n) || now == before[static_cast<std::size_t>(n)])
                    << n;
        }
        expectIdle(rig, "after the write");

        // The unit mends its ways: the next read is exact.
        rig.line.reset();
        rig.forms.setCell(3, 1, "stale");
        rig.actions.readSmsTable();
        rig.settle();
        EXPECT_TRUE(endedWith(rig, "areainf read receive completes"));
        EXPECT_TRUE(gridHoldsOnlyTheDeviceTable(rig, true));
        expectIdle(rig, "after the sound read");
    }
}

// The unit misbehaves from now on; its version, then its settings are read.
void readThroughTheLine(EngineRig &rig, const Misbehaviour &c)
{
    sim::LineTiming timing;
    c.setUp(timing);
    rig.line.emplace(timing);
    rig.actions.readVersion();
    rig.settle();
    rig.actions.readSettings();
    rig.settle();
}

// Passes everything on to a trace, and has the unit print debug lines carrying `payload` for a
// while from each settings request of the kind `tag` names going out.
class ChattyTap : public ByteTap {
public:
    ChattyTap(EngineRig &rig, TrafficTrace &trace) : m_rig(rig), m_trace(trace) {}
    std::vector<std::pair<Bytes, Bytes>> chatter;  // request tag, payload

    void sent(BytesView bytes) override
    {
        m_trace.sent(bytes);
        for (const auto &[tag, payload] : chatter) {
            if (bytes.find(tag) == BytesView::npos)
                continue;
            for (int i = 0; i < 30; ++i) {
                const auto direction =
                    i % 2 ? sim::GprsDirection::Sent : sim::GprsDirection::Received;
                m_rig.deviceChatters(m_rig.clock.now() + 1 + i * 53,
                                     sim::gprsDebugLine(direction, payload));
            }
        }
    }
    void received(BytesView bytes) override { m_trace.received(bytes); }

private:
    EngineRig &m_rig;
    TrafficTrace &m_trace;
};

// A trace of a settings read and a settings write never holds a secret, as text or as hex,
// whatever the unit does: with the record's copies late or shifted, echoed, in bursts, and with
// debug lines that carry the secrets. The unit's secrets are known once its record is decoded;
// until then a debug line that carries them cannot be told from any other.
TEST(MisbehavingUnit, ATraceOfTheSettingsNeverHoldsASecret)
{
    const std::vector<Bytes> unitSecrets = {"8642", "1357", "975310", "gprsunitpw"};
    const std::vector<Bytes> pageSecrets = {"5317", "2468", "864209", "gprspagepw"};
    Bytes unitRecord = sim::DeviceModel::factoryRecord();
    for (const auto &[offset, width, value] :
         {std::tuple{0, 4, unitSecrets[0]}, std::tuple{4, 6, unitSecrets[1]},
          std::tuple{10, 6, unitSecrets[2]}, std::tuple{116, 16, unitSecrets[3]}})
        unitRecord.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(width),
                           proto::padfield(value, static_cast<std::size_t>(width)));
    const auto allOf = [](const std::vector<Bytes> &v) {
        Bytes all;
        for (const Bytes &b : v)
            all += " " + b;
        return all;
    };

    for (const bool chatty : {false, true})
    for (const Misbehaviour &c : misbehaviours()) {
        SCOPED_TRACE(c.name + (chatty ? ", debug lines carrying the secrets" : ""));
        EngineRig rig;
        rig.device.feed(proto::settingsWriteFrame(unitRecord));
        std::string text;
        TrafficTrace trace([&](const std::string &line) { text += line + '\n'; },
                           [] { return std::chrono::system_clock::time_point{}; });
        trace.followSecrets(rig.engine.secrets());
        ChattyTap tap(rig, trace);
        if (chatty) {
            tap.chatter = {{"#RSYS", "PIN" + allOf(unitSecrets)},
                           {"#WSYS", "PIN" + allOf(pageSecrets) + allOf(unitSecrets)}};
        }
        rig.setTap(&tap);
        readThroughTheLine(rig, c);
        const bool unitRead = rig.forms.text(SettingsBox::edt_g_pwd) == unitSecrets[3];

        HeadlessForms &f = rig.forms;
        f.setText(SettingsBox::edt_passcode, pageSecrets[0]);
        f.setText(SettingsBox::edt_oldpin, pageSecrets[1]);
        f.setText(SettingsBox::edt_newpin, pageSecrets[2]);
        f.setText(SettingsBox::edt_g_pwd, pageSecrets[3]);
        f.setText(SettingsBox::edt_port1, "7001");
        f.setText(SettingsBox::edt_port2, "7002");
        rig.actions.writeSettings();
        rig.settle();
        rig.setTap(nullptr);
        trace.closed(false);

        // Without debug lines the record's own bytes are the only place the unit's secrets
        // cross: masked even where the engine could not take the record.
        std::vector<Bytes> secrets = pageSecrets;
        if (unitRead || !chatty)
            secrets.insert(secrets.end(), unitSecrets.begin(), unitSecrets.end());
        const test::ReadTrace read = test::readTrace(text);
        EXPECT_TRUE(read.faults.empty()) << read.faults.front();
        EXPECT_NE(read.sent().find("#RSYS\r\n"), Bytes::npos);
        EXPECT_NE(read.sent().find("#WSYS"), Bytes::npos);
        for (const Bytes &shown : {Bytes(text), read.sent(), read.received()}) {
            const auto found = test::findSecret(shown, secrets);
            EXPECT_FALSE(found) << *found << "\n" << text;
        }
    }
}

TEST(MisbehavingUnit, AUnitThatIsMerelySlowOrChattyIsReadWholeWithoutAResend)
{
    for (const Misbehaviour &c : misbehaviours()) {
        if (!c.whole)
            continue;
        SCOPED_TRACE(c.name);
        EngineRig rig;
        fillDevice(rig.device);
        readThroughTheLine(rig, c);
        const std::size_t from = rig.sent.size();
        rig.actions.readSmsTable();
        rig.settle();
        EXPECT_EQ(rig.messages(), (std::vector<std::string>{"versioninf receive completes",
                                                            "sysinf read receive completes",
                                                            "areainf read receive completes"}));
        EXPECT_EQ(requestsStartingWith(rig, from, "#RD"), 64) << "one request per entry";
        EXPECT_TRUE(gridHoldsOnlyTheDeviceTable(rig, true));
    }
}

TEST(MisbehavingUnit, ARecordInBurstsIsGatheredWhole)
{
    // 378 bytes in three bursts of 126 (11 ms each at the line rate) 150 ms apart, from 20 ms:
    // 20, 181 and 342. Each burst is looked at 100 ms after its first byte; only the last
    // completes the record, at 442.
    EngineRig rig;
    giveSettings(rig);
    sim::LineTiming timing;
    timing.splitGapMs = 150;
    timing.bursts = 3;
    rig.line.emplace(timing);
    spoilSettingsBoxes(rig.forms);
    const VirtualClock::Ms start = rig.clock.now();
    rig.actions.readSettings();
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"sysinf read receive completes"});
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.shown[0].at - start, 442);
    EXPECT_TRUE(settingsBoxesHold(rig.forms, settingsOf(rig.device)));
    EXPECT_EQ(rig.forms.text(SettingsBox::Edit1), "12BC");
    EXPECT_EQ(rig.sent.size(), 3u)
        << "the write that set the unit up, the read that checked it, and one read";
    expectIdle(rig, "after the bursts");
}

TEST(MisbehavingUnit, AnotherEntrysAnswerArrivingAloneIsNeverStoredAsThisOne)
{
    // The copy of the previous entry's answer comes first, alone in its window, and the entry's
    // own answer 250 ms later: a table taken in arrival order would be shifted by one.
    EngineRig rig;
    fillDevice(rig.device);
    Bytes previous;
    rig.filter = [&](int, const Bytes &request, const Bytes &reply) -> std::optional<Bytes> {
        if (!request.starts_with("#RD"))
            return reply;
        if (!previous.empty())
            rig.deviceSends(rig.clock.now() + 20, previous);
        rig.deviceSends(rig.clock.now() + 250, reply);
        if (!previous.starts_with(reply.substr(0, 3)))
            previous = reply;
        return std::nullopt;
    };
    rig.actions.readSmsTable();
    rig.settle();
    const bool completed = endedWith(rig, "areainf read receive completes");
    EXPECT_TRUE(completed || endedWith(rig, "No Response"));
    EXPECT_TRUE(gridHoldsOnlyTheDeviceTable(rig, completed));
    expectIdle(rig, "after the read");
}

TEST(MisbehavingUnit, AnswersNobodyAskedForAreCountedButDebugLinesAreNot)
{
    struct Case {
        const char *name;
        Bytes bytes;
        std::uint64_t stray;
    };
    const std::vector<Case> cases = {
        {"a debug line", "RecGprs=2:hi\r\n", 0},
        {"an acknowledgement", "OK\r\n", 4},
        {"an acknowledgement after a debug line", "SendGprs=3:abc\r\nOK\r\n", 4},
        {"an SMS entry", "05:01005door\r\n", 14},
        // An acknowledgement taken before its line end came: the line end alone is no answer.
        {"the late line end of the last answer", "\r\n", 0},
        {"line ends and an acknowledgement", "\r\nOK\r\n", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.actions.readVersion();
        rig.settle();
        ASSERT_EQ(rig.messages(), std::vector<std::string>{"versioninf receive completes"});
        ASSERT_EQ(rig.engine.strayBytes(), 0u);
        const VirtualClock::Ms at = rig.clock.now() + 300;
        rig.deviceSends(at, c.bytes);
        rig.settle();
        EXPECT_EQ(rig.engine.strayBytes(), c.stray);
        if (c.stray > 0) {
            EXPECT_GT(rig.engine.lastStrayAt(), at);
        }
    }
}

TEST(MisbehavingUnit, AHangUpEndsTheTransferAtOnce)
{
    EngineRig rig;
    fillDevice(rig.device);
    rig.actions.readSmsTable();
    rig.clock.advanceTo(1000);
    const std::size_t sent = rig.sent.size();
    ASSERT_GT(sent, 3u);
    rig.lineDown = true;
    rig.parts.lineGone();
    // Not after 1.5 s of resends: the line is gone, so the end comes now.
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"No Response"});
    EXPECT_EQ(rig.shown[0].at, 1000);
    ASSERT_FALSE(rig.observed.outcomes.empty());
    EXPECT_EQ(rig.observed.outcomes.back().operation, Operation::SmsRead);
    EXPECT_EQ(rig.observed.outcomes.back().unanswered, Unanswered::LineGone);
    rig.settle();
    EXPECT_EQ(rig.sent.size(), sent) << "nothing more is sent";
    EXPECT_EQ(rig.messages().size(), 1u);
    expectIdle(rig, "after the hang-up");
    EXPECT_TRUE(rig.forms.progressPanel.starts_with("The line is gone")) << rig.forms.progressPanel;

    // Plugged in again, the same button reads the whole table.
    rig.lineDown = false;
    rig.actions.readSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages().back(), "areainf read receive completes");
    EXPECT_TRUE(gridHoldsOnlyTheDeviceTable(rig, true));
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

// A text that reads as a debug line cannot be told from the unit's output: the read takes what
// it can and names the entries, so nobody writes a cut text back unawares.
TEST(MisbehavingUnit, AnSmsTextThatReadsAsADebugLineIsNamedOnRead)
{
    EngineRig rig;
    fillDevice(rig.device);
    rig.device.feed("#WD0501004SendGprs=2:okay\r\n");
    rig.device.feed("#WD4001004abcRecGprs=3:hi!\r\n");
    rig.actions.readSmsTable();
    rig.settle();

    ASSERT_FALSE(rig.observed.outcomes.empty());
    const Outcome &read = rig.observed.outcomes.back();
    EXPECT_EQ(read.operation, Operation::SmsRead);
    // Entry 40's answer never comes whole: it ends the read, named as well.
    EXPECT_EQ(read.debugInsideText, (std::vector<int>{5, 40}));
    EXPECT_EQ(read.result, Result::NoResponse);
    const AreaPosition fifth = areaPosition(5);
    EXPECT_EQ(rig.forms.cell(fifth.column + 2, fifth.row), "ay") << "cut, and said so";

    rig.device.feed("#WD0501004SendGprs=2:okay\r\n");
    rig.device.feed("#WD4001004Plain again\r\n");
    rig.actions.readSmsTable();
    rig.settle();
    EXPECT_EQ(rig.observed.outcomes.back().result, Result::Completed);
    EXPECT_EQ(rig.observed.outcomes.back().debugInsideText, std::vector<int>{5});
    expectIdle(rig, "after the reads");
}

}  // namespace
}  // namespace cid
