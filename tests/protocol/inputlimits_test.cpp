// What the engine lets go to the unit, in virtual time against the simulated device: a value
// that does not fit is named and nothing is sent; what the unit itself returned goes back as it
// is; what fits comes back whole.

#include <gtest/gtest.h>

#include "protocol/codecs.h"
#include "support/enginerig.h"

namespace cid {
namespace {

using test::EngineRig;

// Concatenates `piece` `times` times; zero or a negative count gives an empty result.
Bytes repeated(BytesView piece, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The unit holds a record another tool wrote: a password that is no 4 digits, port 1 at 0.
Bytes oddRecord()
{
    Bytes record = sim::DeviceModel::factoryRecord();
    record.replace(0, 4, "12ab");
    record[48] = '\0';
    record[49] = '\0';
    return record;
}

TEST(EngineInputLimits, WhatTheUnitReturnedGoesBackUnchangedAndTheSameTypedIsRefusedByName)
{
    EngineRig rig;
    // The record is put into the simulated device directly, without going through the engine, so
    // the unit holds values the engine itself would refuse.
    rig.device.feed(proto::settingsWriteFrame(oddRecord()));
    ASSERT_EQ(rig.device.record(), oddRecord());

    // The read fills the form from the odd record, and the write sends it straight back. The write
    // has to complete, because the values came from the unit rather than from typing.
    rig.actions.readSettings();
    rig.settle();
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_passcode), "12ab");
    EXPECT_EQ(rig.forms.text(SettingsBox::edt_port1), "0");
    rig.actions.writeSettings();
    rig.settle();
    EXPECT_EQ(rig.messages().back(), "sysinf write completes");
    // Fields the unit padded with 0x00 go back padded with 0xFF, as ever: the same values.
    const auto values = [](const Bytes &record) {
        // The records are compared as parsed box values, not raw bytes, because the padding bytes
        // differ between what the unit returned and what the engine writes.
        return proto::parseSettingsReply(record).values.boxes;
    };
    EXPECT_EQ(values(rig.device.record()), values(oddRecord())) << "read then write changes nothing";
    // This snapshot is checked after the loop, to show that no refused case changed the device.
    const Bytes written = rig.device.record();

    // Typed, the same kind of value is the installer's, not the unit's.
    struct Case {
        SettingsBox box;
        Bytes text;
        const char *says;
    };
    // Each case breaks one box. The empty port shows that blank counts as out of range, and the
    // 40-character host exceeds the 32-character limit.
    const Case cases[] = {
        {SettingsBox::edt_passcode, "12ac", "Nexo Password: exactly 4 digits"},
        {SettingsBox::edt_port1, "70000", "CMS Server 1 Port: a whole number from 1 to 65535"},
        {SettingsBox::edt_port1, "", "CMS Server 1 Port: a whole number from 1 to 65535"},
        {SettingsBox::edt_oldpin, "12345678", "Simcard PIN Code: empty, or 4 to 6 digits"},
        {SettingsBox::edt_gip1, Bytes(40, 'r'),
         "CMS Server 1 IP/DNS: empty, or an IP address or host name of at most 32 characters: "
         "letters, digits, \"-\" and \".\""},
        {SettingsBox::edt_alrno2, "(0755) 1234-5678 ext 99",
         "Tel No.2: empty, or at most 22 characters: digits, and \"+\" in front"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        // The box is restored after each case. Otherwise the earlier bad value would still be
        // refused, and would hide the later cases.
        const Bytes before = rig.forms.text(c.box);
        rig.forms.setText(c.box, c.text);
        const std::size_t sentBefore = rig.sent.size();
        const std::size_t shownBefore = rig.shown.size();
        rig.actions.writeSettings();
        rig.settle();
        EXPECT_EQ(rig.sent.size(), sentBefore) << "nothing is sent";
        // Exactly one message box per refusal is expected, however the write is retried.
        ASSERT_EQ(rig.shown.size(), shownBefore + 1) << "one box, not one per resend";
        EXPECT_EQ(rig.messages().back(), c.says);
        ASSERT_FALSE(rig.observed.outcomes.empty());
        // The refusal outcome has to name the same box the message describes.
        EXPECT_EQ(rig.observed.outcomes.back().refused.box, c.box);
        rig.forms.setText(c.box, before);
    }
    EXPECT_EQ(rig.device.record(), written);
}

TEST(EngineInputLimits, AnSmsTextUpToTheLimitComesBackWholeAndOneByteMoreIsRefused)
{
    EngineRig rig;
    // 72 single bytes is exactly the limit. The GBK text, 36 two-byte characters, reaches the same
    // 72 bytes.
    const Bytes longest(72, 'x');
    const Bytes chinese = repeated("\xC7\xB0", 36);  // 36 GBK characters, 72 bytes
    const std::pair<int, Bytes> entries[] = {{0, longest}, {5, chinese}, {63, "short"}};
    for (const auto &[entry, text] : entries) {
        // The three cells to the right of an entry's position hold its partition, zone and text,
        // in that order.
        const AreaPosition p = areaPosition(entry);
        rig.forms.setCell(p.column, p.row, "1");
        rig.forms.setCell(p.column + 1, p.row, "2");
        rig.forms.setCell(p.column + 2, p.row, text);
    }
    rig.actions.writeSmsTable();
    rig.settle();
    ASSERT_EQ(rig.messages().back(), "areainf write receive completes");
    // The text cells are cleared before the read, so the check below can pass only if the device
    // returned the text.
    for (const auto &[entry, text] : entries) {
        const AreaPosition p = areaPosition(entry);
        rig.forms.setCell(p.column + 2, p.row, "");
    }
    rig.actions.readSmsTable();
    rig.settle();
    for (const auto &[entry, text] : entries) {
        const AreaPosition p = areaPosition(entry);
        EXPECT_EQ(rig.forms.cell(p.column + 2, p.row), text) << entry;
    }

    // Each case breaks one limit: 73 bytes, 40 GBK characters making 80 bytes, a three-character
    // partition, and a four-character zone.
    const struct {
        int entry;
        Bytes partition, zone, text;
        const char *says;
    } refusals[] = {
        {1, "1", "2", Bytes(73, 'x'),
         "SMS entry 01, SMS Text Message: at most 72 bytes (a Chinese character counts 2; 59 "
         "characters advised), no control characters"},
        {2, "1", "2", repeated("\xC7\xB0", 40),
         "SMS entry 02, SMS Text Message: at most 72 bytes (a Chinese character counts 2; 59 "
         "characters advised), no control characters"},
        {3, "123", "2", "x", "SMS entry 03, Partition: 1 or 2 of 0-9, B-F"},
        {4, "1", "0123", "x", "SMS entry 04, Zone: 1 to 3 of 0-9, B-F"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.says);
        const AreaPosition p = areaPosition(r.entry);
        rig.forms.setCell(p.column, p.row, r.partition);
        rig.forms.setCell(p.column + 1, p.row, r.zone);
        rig.forms.setCell(p.column + 2, p.row, r.text);
        const std::size_t sentBefore = rig.sent.size();
        rig.actions.writeSmsTable();
        rig.settle();
        EXPECT_EQ(rig.sent.size(), sentBefore) << "nothing is sent";
        EXPECT_EQ(rig.messages().back(), r.says);
        EXPECT_EQ(rig.observed.outcomes.back().refused.smsEntry, r.entry);
        // The entry is cleared so that the next case's write is refused only for its own entry.
        for (int c = 0; c < 3; ++c)
            rig.forms.setCell(p.column + c, p.row, "");
    }
}

}  // namespace
}  // namespace cid
