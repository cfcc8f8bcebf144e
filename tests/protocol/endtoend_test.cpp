// The engine end to end in virtual time: buttons on the headless forms, the link host's reply
// timing, and the simulated device behind a line running at 11 520 bytes/s.

#include <gtest/gtest.h>

#include <set>

#include "support/enginerig.h"

namespace cid {
namespace {

using test::EngineRig;
using test::VirtualClock;

// The virtual millisecond of each request sent, used to check the spacing between resends.
std::vector<VirtualClock::Ms> sendTimes(const EngineRig &rig)
{
    std::vector<VirtualClock::Ms> times;
    for (const auto &s : rig.sent)
        times.push_back(s.at);
    return times;
}

// A distinct, complete entry for every number; some texts hold GBK bytes, 0xFF and blanks.
struct Entry {
    Bytes partition, zone, message;
};
// Builds a distinct entry for each number from 0 to 63. Partition is digits[n%15] then
// digits[n/15]. Zone is '0', digits[n%10], digits[n%15]. For n=17 that gives "21" and "072". For
// n=63 it gives "34" and "033". n/15 never exceeds 4, so the index stays in range.
Entry sampleEntry(int n)
{
    const Bytes digits = "0123456789BCDEF";
    Entry e;
    e.partition =
        Bytes{digits[static_cast<std::size_t>(n) % 15], digits[static_cast<std::size_t>(n) / 15]};
    e.zone = Bytes{'0', digits[static_cast<std::size_t>(n) % 10],
                   digits[static_cast<std::size_t>(n) % 15]};
    // A multiple of 3 gets GBK bytes and a multiple of 7 gets 40 'x' bytes. Entry 0 gets both.
    e.message = "Zone " + std::to_string(n) + (n % 3 == 0 ? " \xB7\xC0\xC7\xF8" : " door") +
                (n % 7 == 0 ? Bytes(40, 'x') : Bytes());
    return e;
}

// Each entry occupies three adjacent cells, starting at the column that areaPosition gives it.
void fillGrid(HeadlessForms &forms, const std::function<Entry(int)> &entry)
{
    for (int n = 0; n < 64; ++n) {
        const AreaPosition p = areaPosition(n);
        const Entry e = entry(n);
        forms.setCell(p.column, p.row, e.partition);
        forms.setCell(p.column + 1, p.row, e.zone);
        forms.setCell(p.column + 2, p.row, e.message);
    }
}

TEST(EngineEndToEnd, VersionReadFillsTheLabelsAFterTheCollectWindow)
{
    EngineRig rig;
    rig.actions.readVersion();
    rig.settle();
    ASSERT_EQ(rig.sent.size(), 1u);
    // A single request. The reply is gathered over a window, not matched byte by byte.
    EXPECT_EQ(rig.sent[0].bytes, "#RMAC\r\n");
    EXPECT_EQ(rig.forms.model, "NEXO-CID-200");
    EXPECT_EQ(rig.forms.version, "V1.2-20190315");
    EXPECT_EQ(rig.forms.imei, "869170031234561");
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.shown[0].text, "versioninf receive completes");
    // 20 ms until the first reply byte, plus the 100 ms collect window, gives 120.
    EXPECT_EQ(rig.shown[0].at, 120) << "first reply byte at 20 ms, handed over 100 ms later";
    EXPECT_EQ(rig.engine.pendingcode(), 0);
    // Once the version is in, nothing is pending and the timer is stopped.
    EXPECT_FALSE(rig.timer.enabled());
}

TEST(EngineEndToEnd, SettingsWriteStoresThePageAndReadBringsItBack)
{
    EngineRig rig;
    HeadlessForms &f = rig.forms;
    f.setText(SettingsBox::edt_passcode, "1357");
    f.setText(SettingsBox::edt_oldpin, "0000");
    f.setText(SettingsBox::edt_newpin, "4321");
    f.setText(SettingsBox::edt_gip1, "cms1.example.net");
    f.setText(SettingsBox::edt_port1, "8080");
    f.setText(SettingsBox::edt_gip2, "10.0.0.2");
    f.setText(SettingsBox::edt_port2, "65535");
    f.setText(SettingsBox::edt_g_apn, "internet");
    f.setText(SettingsBox::edt_g_usr, "user");
    f.setText(SettingsBox::edt_g_pwd, "secret");
    f.setText(SettingsBox::edt_alrno1, "+8613800138000");
    f.setText(SettingsBox::edt_alrno5, "110");
    f.setText(SettingsBox::edt_rname1, "Arm/Disarm \xB7\xC0\xC7\xF8");
    // The account number ends up as the record's last two bytes, 0x12 then 0xBC, after the
    // protocol index and a fixed "0".
    f.setText(SettingsBox::Edit1, "BC12");
    f.setTick(1, 1, true);
    f.setTick(1, 3, true);
    f.setTick(5, 8, true);
    f.setProtocolIndex(1);

    rig.actions.writeSettings();
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"sysinf write completes"});
    // A write is followed by a read that checks it. The frame is "#WSYS" (5 bytes) + the 376-byte
    // record + 1 checksum byte + CR LF = 384.
    ASSERT_EQ(rig.sent.size(), 2u) << "the write and the read that checks it";
    EXPECT_EQ(rig.sent[0].bytes.size(), 384u);
    EXPECT_EQ(rig.sent[1].bytes, proto::kSettingsReadRequest);

    // The record as the device keeps it, at a few fixed places.
    const Bytes &record = rig.device.record();
    // The passcode fills offsets 0–3. The SIM PIN follows in a 6-byte field padded with 0xFF.
    EXPECT_EQ(record.substr(0, 4), "1357");
    EXPECT_EQ(record.substr(4, 6), Bytes("0000\xFF\xFF"));
    // Port 1 sits at 4 + 6 + 6 + 32 = 48 and is stored low byte first: 8080 is 0x1F90.
    EXPECT_EQ(record.substr(48, 2), Bytes("\x90\x1F"));
    // Port 2 (65535) follows server 2's 32 bytes at 82.
    EXPECT_EQ(record.substr(82, 2), Bytes("\xFF\xFF"));
    // The event flags start at 84 + 16·3 + 22·5 = 242. Ticks 1 and 3 of number 1 give 0x05 in the
    // second byte, and tick 8 of number 5 gives 0x80 in the last.
    EXPECT_EQ(record.substr(242, 10), Bytes("\x00\x05\x00\x00\x00\x00\x00\x00\x00\x80", 10));
    // The record's last four bytes: protocol index 1, the fixed "0", then the account bytes.
    EXPECT_EQ(record.substr(372, 4), Bytes("\x01"
                                           "0\x12\xBC"));

    // Into a page that starts from scratch (another session), through the device.
    EngineRig again;
    // Feeding the first rig's write frame gives this device the same record without any forms.
    again.device.feed(rig.sent[0].bytes);  // the same unit
    again.actions.readSettings();
    again.settle();
    EXPECT_EQ(again.messages(), std::vector<std::string>{"sysinf read receive completes"});
    const HeadlessForms &g = again.forms;
    // Texts come back as they were typed: the device keeps each field as it was sent, and the
    // 0xFF padding the write put after the text is dropped again. Numbers come back as numbers.
    const std::vector<std::pair<SettingsBox, Bytes>> expected = {
        {SettingsBox::edt_passcode, "1357"},  {SettingsBox::edt_gip1, "cms1.example.net"},
        {SettingsBox::edt_port1, "8080"},     {SettingsBox::edt_port2, "65535"},
        {SettingsBox::edt_g_apn, "internet"}, {SettingsBox::edt_g_usr, "user"},
        {SettingsBox::edt_g_pwd, "secret"},   {SettingsBox::edt_alrno1, "+8613800138000"},
        {SettingsBox::edt_alrno2, ""},        {SettingsBox::edt_alrno5, "110"},
        {SettingsBox::Edit1, "BC12"},
    };
    for (const auto &[box, text] : expected)
        EXPECT_EQ(g.text(box), text) << static_cast<int>(box);
    // Padding is stripped from the PIN boxes too, not only from the texts.
    EXPECT_EQ(g.text(SettingsBox::edt_oldpin), "0000");
    // GBK output text read back byte for byte as typed.
    EXPECT_EQ(g.text(SettingsBox::edt_rname1), f.text(SettingsBox::edt_rname1));
    EXPECT_TRUE(g.tick(1, 1) && g.tick(1, 3) && g.tick(5, 8));
    EXPECT_FALSE(g.tick(1, 2));
    EXPECT_EQ(g.protocolIndex(), 1);
    again.actions.writeSettings();
    again.settle();
    ASSERT_EQ(again.sent.size(), 3u) << "the read, the write, and the read that checks it";
    // After a read, a write with nothing edited must reproduce the frame exactly, checksum
    // included.
    EXPECT_EQ(again.sent[1].bytes, rig.sent[0].bytes) << "read then write sends the same record";
}

// A record as this program writes it: every text padded with 0xFF, besides a full field, empty
// ones, and texts that hold 0xFF themselves.
Bytes paddedRecord()
{
    // Pads text with 0xFF out to the field width. The width must be at least the text's size.
    const auto field = [](BytesView text, std::size_t width) {
        return Bytes(text) + Bytes(width - text.size(), '\xFF');
    };
    Bytes record;
    record += "1234";                                 // password: full
    record += field("0000", 6);                       // SIM PIN: padded
    record += field("", 6);                           // new PIN: empty
    record += field("10.0.0.1", 32);                  // server 1
    record += "\x90\x1F";                             // port 8080
    record += field("", 32);                          // server 2: empty
    record += "\x39\x30";                             // port 12345
    record += "0123456789abcdef";                     // APN: full
    record += field("a\xFF\xFFz", 16);                // user: 0xFF inside
    record += field("\xFFpw", 16);                    // GPRS password: 0xFF first
    record += field("13800138000", 22);               // telephone 1
    record += field("", 22 * 4);                      // telephones 2 to 5: empty
    record += Bytes("\0\x05\0\0\0\0\0\0\0\x80", 10);  // event flags
    record += field("\xB7\xC0\xC7\xF8", 60);          // output 1: GBK
    record += Bytes(60, 'o');                         // output 2: full
    record += "\x01\x30\x12\xBC";                     // protocol 1, the fixed "0", account BC12
    return record;
}

// The checksum is the XOR of every record byte. For instance, a record of bytes 0x01 and 0x03
// would give 0x02.
Bytes writeFrame(const Bytes &record)
{
    char sum = 0;
    for (char c : record)
        sum = static_cast<char>(sum ^ c);
    return "#WSYS" + record + sum + "\r\n";
}

TEST(EngineEndToEnd, ARecordReadAndWrittenBackIsSentByteForByte)
{
    const Bytes record = paddedRecord();
    // 376 is the sum of the field widths built above.
    ASSERT_EQ(record.size(), 376u);
    EngineRig rig;
    rig.device.feed(writeFrame(record));
    // The device now holds exactly this record, padding included.
    ASSERT_EQ(rig.device.record(), record);

    rig.actions.readSettings();
    rig.settle();
    ASSERT_EQ(rig.messages(), std::vector<std::string>{"sysinf read receive completes"});
    // The boxes hold the texts without their padding.
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_oldpin), "0000");
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_newpin), "");
    // Only the trailing 0xFF padding is dropped. 0xFF bytes inside a text stay.
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_g_usr), "a\xFF\xFFz");
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_alrno1), "13800138000");

    rig.actions.writeSettings();
    rig.settle();
    ASSERT_EQ(rig.sent.size(), 3u) << "the read, the write, and the read that checks it";
    // Comparing hex strings makes a failure print readable bytes.
    EXPECT_EQ(toHexDigits(rig.sent[1].bytes), toHexDigits(writeFrame(record)));

    // A digit typed after a text that was read goes out after it, not cut off by padding.
    rig.forms.setText(SettingsBox::edt_alrno1, rig.forms.text(SettingsBox::edt_alrno1) + "9");
    rig.actions.writeSettings();
    rig.settle();
    EXPECT_EQ(rig.device.record().substr(132, 22), "138001380009" + Bytes(10, '\xFF'));
}

TEST(EngineEndToEnd, SmsWriteReadAndClearMoveAll64Entries)
{
    EngineRig rig;
    fillGrid(rig.forms, sampleEntry);
    rig.actions.writeSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"areainf write receive completes"});
    // One write request per entry, with no resends needed.
    ASSERT_EQ(rig.sent.size(), 64u);
    for (int n = 0; n < 64; ++n) {
        SCOPED_TRACE(n);
        const Entry e = sampleEntry(n);
        EXPECT_EQ(rig.device.entry(n), (sim::SmsEntry{e.partition, e.zone, e.message}));
    }

    // The grid is emptied first, so every cell checked afterwards came from the read.
    cleardisplay(rig.forms);
    rig.actions.readSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages().back(), "areainf read receive completes");
    for (int n = 0; n < 64; ++n) {
        SCOPED_TRACE(n);
        const AreaPosition p = areaPosition(n);
        const Entry e = sampleEntry(n);
        EXPECT_EQ(rig.forms.cell(p.column, p.row), e.partition);
        EXPECT_EQ(rig.forms.cell(p.column + 1, p.row), e.zone);
        EXPECT_EQ(rig.forms.cell(p.column + 2, p.row), e.message);
    }
    // The progress panel must be empty once the read has ended.
    EXPECT_EQ(rig.forms.progressPanel, "") << "no word of the read stays once it has ended";

    rig.actions.clearSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages().back(), "areainf write receive completes");
    for (int n = 0; n < 64; ++n)
        EXPECT_EQ(rig.device.entry(n), sim::SmsEntry::blank()) << n;
    const AreaPosition last = areaPosition(63);
    // The clear empties the grid before writing blanks to the device.
    EXPECT_EQ(rig.forms.cell(last.column + 2, last.row), "") << "the grid was emptied first";
    // Clear mode ends once the clear completes.
    EXPECT_FALSE(rig.engine.clearmode());
}

TEST(EngineEndToEnd, ASilentDeviceGetsThreeSendsThenNoResponse)
{
    EngineRig rig;
    // A filter returning nothing drops the device's reply to that request.
    rig.filter = [](int, const Bytes &, const Bytes &) { return std::nullopt; };
    rig.actions.readSettings();
    rig.settle();
    // Three sends 500 ms apart. No Response is reported 500 ms after the last one.
    EXPECT_EQ(sendTimes(rig), (std::vector<VirtualClock::Ms>{0, 500, 1000}));
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.shown[0].text, "No Response");
    EXPECT_EQ(rig.shown[0].at, 1500);
    EXPECT_EQ(rig.engine.pendingcode(), 0);
    // The resend count is back to zero after the failure.
    EXPECT_EQ(rig.engine.retrycount(), 0);
    EXPECT_FALSE(rig.timer.enabled());
}

TEST(EngineEndToEnd, AMissedEntryIsAskedForAgainAndTheTransferCompletes)
{
    EngineRig rig;
    bool dropped = false;
    // Only the first ask for entry 05 goes unanswered.
    rig.filter = [&](int, const Bytes &request, const Bytes &reply) -> std::optional<Bytes> {
        if (request == "#RD05\r\n" && !dropped) {
            dropped = true;
            return std::nullopt;
        }
        return reply;
    };
    // Entry 05 gets a text, so the repeated ask can be checked to bring "Five".
    rig.device.feed("#WD0512345Five\r\n");
    rig.actions.readSmsTable();
    rig.settle();
    // 64 reads plus one resend of entry 05.
    EXPECT_EQ(rig.sent.size(), 65u);
    int asked05 = 0;
    for (const auto &s : rig.sent)
        asked05 += s.bytes == "#RD05\r\n";
    EXPECT_EQ(asked05, 2);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"areainf read receive completes"});
    const AreaPosition p = areaPosition(5);
    EXPECT_EQ(rig.forms.cell(p.column + 2, p.row), "Five");
    // The one resend spent stays spent for the rest of the transfer.
    EXPECT_EQ(rig.engine.retrycount(), 1) << "a success does not renew the budget";
}

TEST(EngineEndToEnd, All64EntriesShareOneBudgetOfTwoResends)
{
    EngineRig rig;
    // Three different entries each miss once. With a budget of two resends for the whole table,
    // the third miss ends it.
    const std::set<Bytes> missed = {"#RD03\r\n", "#RD30\r\n", "#RD60\r\n"};
    std::set<Bytes> seen;
    rig.filter = [&](int, const Bytes &request, const Bytes &reply) -> std::optional<Bytes> {
        if (missed.count(request) && seen.insert(request).second)
            return std::nullopt;  // each of them goes unanswered once
        return reply;
    };
    // Entry 40 comes before the third miss at 60, so its text must still be in the grid.
    rig.device.feed("#WD4012345Forty\r\n");
    rig.actions.readSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"No Response"});
    EXPECT_EQ(rig.sent.back().bytes, "#RD60\r\n") << "the third miss ends the transfer";
    const AreaPosition p = areaPosition(40);
    EXPECT_EQ(rig.forms.cell(p.column + 2, p.row), "Forty") << "entries read so far stay";
}

TEST(EngineEndToEnd, ACommandGivenDuringATransferReplacesIt)
{
    EngineRig rig;
    fillGrid(rig.forms, sampleEntry);
    rig.actions.writeSmsTable();
    // Entry exchanges take about 130 ms; after a second the write is well under way.
    rig.clock.advanceTo(1000);
    const std::size_t writesSoFar = rig.sent.size();
    ASSERT_GT(writesSoFar, 3u);
    ASSERT_LT(writesSoFar, 64u);
    rig.actions.readSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"areainf read receive completes"});
    // The first request after the switch is the read's entry 00, not the write's next entry.
    EXPECT_EQ(rig.sent[writesSoFar].bytes, "#RD00\r\n") << "the read starts at entry 00";
    int writes = 0;
    for (const auto &s : rig.sent)
        writes += s.bytes.starts_with("#WD");
    // No write request goes out after the read replaced the write.
    EXPECT_EQ(static_cast<std::size_t>(writes), writesSoFar) << "the write stopped where it was";
}

TEST(EngineEndToEnd, ASaveAfterAnAbandonedClearWritesTheGrid)
{
    EngineRig rig;
    bool silent = true;
    // The clear is abandoned with No Response while the device is silent; the write that follows
    // runs with replies restored.
    rig.filter = [&](int, const Bytes &, const Bytes &reply) -> std::optional<Bytes> {
        if (silent)
            return std::nullopt;
        return reply;
    };
    rig.actions.clearSmsTable();
    rig.settle();
    ASSERT_EQ(rig.messages(), std::vector<std::string>{"No Response"});

    silent = false;
    fillGrid(rig.forms, sampleEntry);
    rig.actions.writeSmsTable();
    rig.settle();
    EXPECT_EQ(rig.messages().back(), "areainf write receive completes");
    for (int n = 0; n < 64; ++n) {
        const Entry e = sampleEntry(n);
        // The grid's entries reach the device, not the blanks a leftover clear would write.
        EXPECT_EQ(rig.device.entry(n), (sim::SmsEntry{e.partition, e.zone, e.message})) << n;
    }
}

TEST(EngineEndToEnd, APortThatIsNotANumberIsNamedOnceAndNothingIsSent)
{
    EngineRig rig;
    rig.forms.setText(SettingsBox::edt_port1, "12a");
    rig.actions.writeSettings();
    rig.settle();
    // The port check runs before anything is sent.
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"CMS Server 1 Port: a whole number from 1 to 65535"});
    // Nothing is left pending: a byte that comes later completes nothing.
    EXPECT_EQ(rig.engine.pendingcode(), 0);
    EXPECT_FALSE(rig.timer.enabled());
    // These bytes come after the refusal. "OK" must complete nothing, and the debug line goes to
    // the monitor only.
    rig.deviceSends(rig.clock.now() + 50, "OK\r\n");
    rig.deviceSends(rig.clock.now() + 300, "RecGprs=2:hi\r\n");
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"CMS Server 1 Port: a whole number from 1 to 65535"});
    // The monitor gets the text after the debug line's prefix.
    EXPECT_EQ(rig.forms.received, std::vector<Bytes>{":hi"});
}

TEST(EngineEndToEnd, ANestedTickWhileABoxIsOpenReachesOnlyTheMonitor)
{
    EngineRig rig;
    // While "versioninf receive completes" is open, the device sends a debug line; its tick
    // runs inside the box. The version reply must not be handled twice.
    rig.whileBoxOpen = [&](const std::string &text) {
        if (text != "versioninf receive completes")
            return;
        rig.deviceSends(rig.clock.now() + 10, "RecGprs=2:hi\r\n");
        rig.clock.advanceBy(400);
        EXPECT_EQ(rig.forms.received, std::vector<Bytes>{":hi"}) << "the nested tick ran";
        // The host's buffer was already emptied before the box opened, so the nested tick has no
        // reply to handle again.
        EXPECT_TRUE(rig.host.recdata().received().empty());
    };
    rig.actions.readVersion();
    rig.settle();
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"versioninf receive completes"});
    // The debug line reached the monitor once: not again when the box closed.
    EXPECT_EQ(rig.forms.received, std::vector<Bytes>{":hi"}) << "shown once, not again after";
    EXPECT_TRUE(rig.host.recdata().received().empty());
    EXPECT_EQ(rig.engine.pendingcode(), 0);
}

TEST(EngineEndToEnd, DebugLinesMixedIntoARepliesReachTheMonitor)
{
    EngineRig rig;
    rig.filter = [](int, const Bytes &, const Bytes &reply) -> std::optional<Bytes> {
        // The debug line goes in front of the reply. It goes to the monitor's sent list, and the
        // rest still counts as the answer.
        return "SendGprs=3:abc" + reply;
    };
    rig.actions.factoryReset();
    rig.settle();
    EXPECT_EQ(rig.forms.sent, std::vector<Bytes>{":abc"});
    // Taken out of the answer, the debug line leaves the confirmation as the unit sent it.
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"恢復出廠設置成功"});
    EXPECT_EQ(rig.engine.pendingcode(), 0);

    // An answer that is not exactly setok still ends silently.
    rig.filter = [](int, const Bytes &, const Bytes &reply) -> std::optional<Bytes> {
        // With a debug prefix and an extra CR LF, the answer is not exactly setok.
        return "RecGprs=3:abc" + reply + "\r\n";
    };
    rig.actions.factoryReset();
    rig.settle();
    EXPECT_EQ(rig.forms.received, std::vector<Bytes>{":abc"});
    // The list still holds only the first reset's confirmation: the second reset added no message.
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"恢復出廠設置成功"});
    EXPECT_EQ(rig.engine.pendingcode(), 0);
}

// A reset the unit never confirmed may not have happened: the pages show what they showed
// until the unit says "setok", and only then are emptied.
TEST(EngineEndToEnd, FactoryResetEmptiesThePagesOnlyOnceTheUnitConfirms)
{
    struct Case {
        const char *name;
        bool open;
        std::optional<Bytes> answer;  // what the unit answers the reset; nothing: silence
        bool emptied;
        std::vector<std::string> messages;
    };
    // Sends expected: one when the unit answers, three when it is silent (two resends), none when
    // the port is closed. Only an exact "setok" empties the pages.
    const Case cases[] = {
        {"confirmed", true, Bytes("setok"), true, {"恢復出廠設置成功"}},
        {"never answered", true, std::nullopt, false, {"No Response"}},
        {"answered otherwise", true, Bytes("setok\r\n"), false, {}},
        {"port closed", false, Bytes("setok"), false, {"not open"}},
    };
    const AreaPosition entry = areaPosition(30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.linkOpen = c.open;
        // The same answer is given to every request in this case.
        rig.filter = [&c](int, const Bytes &, const Bytes &) { return c.answer; };
        rig.forms.setText(SettingsBox::edt_g_apn, "apn");
        rig.forms.setText(SettingsBox::Edit1, "1234");
        rig.forms.setTick(2, 2, true);
        rig.forms.setProtocolIndex(1);
        rig.forms.setCell(entry.column, entry.row, "12");
        rig.forms.setCell(entry.column + 2, entry.row, "Back door");

        rig.actions.factoryReset();
        // Checked before settle, so nothing has been emptied before the answer arrives.
        EXPECT_EQ(rig.forms.text(SettingsBox::edt_g_apn), "apn") << "nothing before the answer";
        EXPECT_TRUE(rig.forms.tick(2, 2));
        EXPECT_EQ(rig.forms.cell(entry.column, entry.row), "12");
        rig.settle();
        EXPECT_EQ(rig.messages(), c.messages);
        EXPECT_EQ(rig.sent.size(), c.open ? (c.answer ? 1u : 3u) : 0u);
        if (c.emptied) {
            EXPECT_EQ(rig.forms.text(SettingsBox::edt_g_apn), "");
            EXPECT_EQ(rig.forms.text(SettingsBox::edt_port1), "");
            EXPECT_FALSE(rig.forms.tick(2, 2));
            EXPECT_EQ(rig.forms.cell(entry.column, entry.row), "");
            EXPECT_EQ(rig.forms.cell(entry.column + 2, entry.row), "");
        } else {
            EXPECT_EQ(rig.forms.text(SettingsBox::edt_g_apn), "apn");
            EXPECT_EQ(rig.forms.text(SettingsBox::edt_port1), "1234");
            EXPECT_TRUE(rig.forms.tick(2, 2));
            EXPECT_EQ(rig.forms.cell(entry.column, entry.row), "12");
            EXPECT_EQ(rig.forms.cell(entry.column + 2, entry.row), "Back door");
        }
        // Never touched by the emptying.
        EXPECT_EQ(rig.forms.text(SettingsBox::edt_passcode), "5820");
        EXPECT_EQ(rig.forms.text(SettingsBox::Edit1), "1234");
        EXPECT_EQ(rig.forms.protocolIndex(), 1);
    }
}

// With the port closed, the SMS page's read and delete say "not open" and leave the grid as it
// was; with it open, both start from an empty grid.
TEST(EngineEndToEnd, SmsReadAndDeleteLeaveTheGridAloneWhenThePortIsClosed)
{
    struct Case {
        const char *name;
        // Pointer to the page action under test, so both actions run the same checks.
        void (PageActions::*act)();
    };
    const Case cases[] = {
        {"read", &PageActions::readSmsTable},
        {"delete", &PageActions::clearSmsTable},
    };
    const AreaPosition entry = areaPosition(40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.linkOpen = false;
        rig.forms.setCell(entry.column, entry.row, "03");
        rig.forms.setCell(entry.column + 1, entry.row, "041");
        rig.forms.setCell(entry.column + 2, entry.row, "Garage");
        (rig.actions.*c.act)();
        rig.settle();
        // The port-closed check comes before the grid is touched or anything is sent.
        EXPECT_EQ(rig.messages(), std::vector<std::string>{"not open"});
        ASSERT_EQ(rig.observed.outcomes.size(), 1u);
        EXPECT_EQ(rig.observed.outcomes[0].result, Result::NotOpen);
        EXPECT_TRUE(rig.sent.empty());
        EXPECT_EQ(rig.forms.cell(entry.column, entry.row), "03");
        EXPECT_EQ(rig.forms.cell(entry.column + 1, entry.row), "041");
        EXPECT_EQ(rig.forms.cell(entry.column + 2, entry.row), "Garage");

        rig.linkOpen = true;
        // Port open but the device silent, so that only the start of the action is observed.
        rig.filter = [](int, const Bytes &, const Bytes &) -> std::optional<Bytes> {
            return std::nullopt;
        };
        (rig.actions.*c.act)();
        // The grid is emptied at once when the action starts, before any reply.
        EXPECT_EQ(rig.forms.cell(entry.column + 2, entry.row), "") << "emptied as it starts";
        rig.settle();
    }
}

}  // namespace
}  // namespace cid
