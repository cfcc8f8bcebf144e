// Comparing a unit's configuration with a profile's: every kind of field, the values as the
// unit will hold them, secrets masked, and a unit saved as a profile comparing equal to itself.

#include "protocol/compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "protocol/headlessforms.h"
#include "support/expected.h"
#include "support/sampleforms.h"

namespace cid {
namespace {

using test::setEntry;

// A unit as a read leaves the forms: a few boxes, ticks and SMS entries.
void fillUnit(HeadlessForms &f)
{
    // Both sides of every case in the first test start from these same values, and each case then
    // changes only the profile. Any difference found therefore comes from that change alone.
    f.setText(SettingsBox::edt_g_apn, "cmnet");
    f.setText(SettingsBox::edt_g_pwd, "gprs-secret");
    f.setText(SettingsBox::edt_alrno3, "13800138000");
    f.setText(SettingsBox::edt_passcode, "5820");
    f.setText(SettingsBox::edt_port1, "7001");
    // These are raw GBK bytes. The comparison reports them through the GBK Codec, which is why the
    // "Chinese texts" case expects differently encoded bytes than the ones set here.
    f.setText(SettingsBox::edt_rname1, "\xB2\xBC\xB7\xC0");  // GBK for "arm"
    // Tick number 2, column 1 is on for both sides. The "tick" case turns on column 3 of the same
    // number, and that is the only tick difference expected.
    f.setTick(2, 1, true);
    // The entries set are 0, 17 and 63. Fields name them with two digits, as in "SMS 00 text" and
    // "SMS 63 text".
    setEntry(f, 0, "01", "001", "Front door");
    setEntry(f, 17, "02", "017", "Hall");
    setEntry(f, 63, "BC", "123", "\xB7\xC0\xC7\xF8 alarm");  // GBK for "zone"
}

// Prints one line per difference, so a failing EXPECT shows what was actually found, e.g. "Tel
// No.3: '13800138000' / '13900139000'".
std::string shown(const std::vector<Difference> &differences)
{
    std::string out;
    for (const Difference &d : differences)
        out += d.field + ": '" + d.unit + "' / '" + d.profile + "'\n";
    return out;
}

TEST(CompareConfigurations, NamesEachDifferingFieldByItsCaptionWithBothValues)
{
    // Each case lists its expected differences in the order compareConfigurations returns them,
    // because vector equality is order-sensitive.
    struct Case {
        const char *what;
        std::function<void(HeadlessForms &)> change;  // made to the profile's side
        std::vector<Difference> expected;
    };
    // Builds the expected value for a settings box: its caption and the unit's and profile's
    // values. A secret box expects both values masked.
    const auto box = [](SettingsBox b, const char *field, const char *unit, const char *profile,
                        bool secret = false) {
        Difference d;
        d.kind = FieldKind::Box;
        d.box = b;
        d.field = field;
        d.unit = unit;
        d.profile = profile;
        d.secret = secret;
        return d;
    };
    // Builds the expected value for one cell of an SMS entry. The kind tells partition, zone or
    // text apart, and the entry number is the one given to setEntry.
    const auto sms = [](FieldKind kind, int entry, const char *field, const char *unit,
                        const char *profile) {
        Difference d;
        d.kind = kind;
        d.entry = entry;
        d.field = field;
        d.unit = unit;
        d.profile = profile;
        return d;
    };
    // Changing tick 2, column 3 on the profile is reported under a caption made of the telephone
    // and the column name, with "off" and "on" as the two values.
    Difference tick;
    tick.kind = FieldKind::Tick;
    tick.number = 2;
    tick.column = 3;
    tick.field = "Tel No.2 / Trouble";
    tick.unit = "off";
    tick.profile = "on";
    // fillUnit never sets a protocol, so the unit's side shows the forms' default index by its
    // caption, and index 1 shows as "Reserved".
    Difference protocol;
    protocol.kind = FieldKind::Protocol;
    protocol.field = "Protocol Type";
    protocol.unit = "SIA standard DC \xE2\x80\x93 05 to SIA DC-07/09";
    protocol.profile = "Reserved";

    // The secret cases expect "****" on both sides however long each value is: "gprs-secret"
    // against "x", or "5820" against an empty box. The "emptied entry" case changes entry 5, which
    // fillUnit leaves empty on the unit's side.
    const std::vector<Case> cases = {
        {"equal", [](HeadlessForms &) {}, {}},
        {"box",
         [](HeadlessForms &f) { f.setText(SettingsBox::edt_alrno3, "13900139000"); },
         {box(SettingsBox::edt_alrno3, "Tel No.3", "13800138000", "13900139000")}},
        {"server port",
         [](HeadlessForms &f) { f.setText(SettingsBox::edt_port1, "7002"); },
         {box(SettingsBox::edt_port1, "CMS Server 1 Port", "7001", "7002")}},
        {"secret box, shorter in the profile",
         [](HeadlessForms &f) { f.setText(SettingsBox::edt_g_pwd, "x"); },
         {box(SettingsBox::edt_g_pwd, "User Password", "****", "****", true)}},
        {"device password",
         [](HeadlessForms &f) { f.setText(SettingsBox::edt_passcode, ""); },
         {box(SettingsBox::edt_passcode, "Nexo Password", "****", "****", true)}},
        {"tick", [](HeadlessForms &f) { f.setTick(2, 3, true); }, {tick}},
        {"protocol", [](HeadlessForms &f) { f.setProtocolIndex(1); }, {protocol}},
        {"SMS partition",
         [](HeadlessForms &f) { setEntry(f, 17, "03", "017", "Hall"); },
         {sms(FieldKind::SmsPartition, 17, "SMS 17 partition", "02", "03")}},
        {"SMS zone",
         [](HeadlessForms &f) { setEntry(f, 17, "02", "018", "Hall"); },
         {sms(FieldKind::SmsZone, 17, "SMS 17 zone", "017", "018")}},
        {"SMS text",
         [](HeadlessForms &f) { setEntry(f, 0, "01", "001", "Back door"); },
         {sms(FieldKind::SmsText, 0, "SMS 00 text", "Front door", "Back door")}},
        {"Chinese texts",
         [](HeadlessForms &f) {
             // Both a box and an SMS text differ here. The box is expected first in the list.
             f.setText(SettingsBox::edt_rname1, "\xB3\xB7\xB7\xC0");  // GBK for "disarm"
             setEntry(f, 63, "BC", "123", "\xB7\xC0\xC7\xF8 fire");
         },
         {box(SettingsBox::edt_rname1, "Output Name 1", "\xE5\xB8\x83\xE9\x98\xB2",
              "\xE6\x92\xA4\xE9\x98\xB2"),
          sms(FieldKind::SmsText, 63, "SMS 63 text", "\xE9\x98\xB2\xE5\x8C\xBA alarm",
              "\xE9\x98\xB2\xE5\x8C\xBA fire")}},
        {"an entry emptied",
         [](HeadlessForms &f) { setEntry(f, 17, "", "", ""); },
         {sms(FieldKind::SmsPartition, 17, "SMS 17 partition", "02", ""),
          sms(FieldKind::SmsZone, 17, "SMS 17 zone", "017", ""),
          sms(FieldKind::SmsText, 17, "SMS 17 text", "Hall", "")}},
        // What the unit will hold is the same, however the profile spells it.
        {"blanks at the ends, a port with leading zeros, short codes, a text the write trims",
         [](HeadlessForms &f) {
             // Blanks at either end are dropped, so this matches the unit's "cmnet".
             f.setText(SettingsBox::edt_g_apn, "  cmnet ");
             // The port is compared as a number, so "07001" equals "7001".
             f.setText(SettingsBox::edt_port1, "07001");
             // Cells are filled out the way deviceEntry does it. "1" becomes partition "01" and
             // zone "001", and the text loses its blank and its CR LF.
             setEntry(f, 0, "1", "1", " Front door \r\n");
         },
         {}},
        {"an entry with an empty cell is emptied, as the write empties it",
         [](HeadlessForms &f) { setEntry(f, 5, "04", "", "no zone"); },
         {}},
        {"the account number and the new PIN are not a profile's",
         [](HeadlessForms &f) {
             // Changes to these two boxes produce no difference: the comparison leaves them out.
             f.setText(SettingsBox::Edit1, "1234");
             f.setText(SettingsBox::edt_newpin, "9999");
         },
         {}},
    };
    // The comparison decodes GBK bytes into the text it reports.
    const Codec codec("GBK");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh forms for each case, so no change carries over into the next one.
        HeadlessForms unit, profile;
        fillUnit(unit);
        fillUnit(profile);
        c.change(profile);
        const std::vector<Difference> found =
            compareConfigurations(unit, unit, profile, profile, codec);
        EXPECT_EQ(found, c.expected) << shown(found);
    }
}

TEST(CompareConfigurations, FieldsAreTakenAsTheUnitWillHoldThem)
{
    struct Case {
        SettingsBox box;
        Bytes text;
        Bytes held;
    };
    // Traced cases: blanks at the ends are trimmed. A 19-byte APN is cut to 16 bytes. A NUL ends
    // the text at "ab". A tab and \x01 at the ends go. "$10" is read as hex, giving 16. 70000
    // keeps its low 16 bits: 70000 − 65536 = 4464. A port that is not a number is left as typed.
    // The passcode is cut to 4 bytes.
    const std::vector<Case> cases = {
        {SettingsBox::edt_g_apn, "  cmnet  ", "cmnet"},
        {SettingsBox::edt_g_apn, "0123456789abcdefXYZ", "0123456789abcdef"},  // 16 bytes
        {SettingsBox::edt_g_usr, Bytes("ab\0cd", 5), "ab"},
        {SettingsBox::edt_alrno1, "\t110\x01", "110"},
        {SettingsBox::edt_port2, "$10", "16"},
        {SettingsBox::edt_port2, "70000", "4464"},  // 16 bits
        {SettingsBox::edt_port2, "port", "port"},   // never written: as it stands
        {SettingsBox::edt_passcode, "123456", "1234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(deviceText(c.box, c.text), c.held);
    }
    // The partition is padded to two digits and the zone to three, and the text is trimmed: "1",
    // "2", " hi\r\n" become "01", "002", "hi".
    EXPECT_EQ(deviceEntry(3, "1", "2", " hi\r\n"), (SmsCells{"01", "002", "hi"}));
    // Cells that are too long are cut, not rejected: "123" becomes "12" and "4567" becomes "456".
    EXPECT_EQ(deviceEntry(3, "123", "4567", "x"), (SmsCells{"12", "456", "x"}));
    // Cells holding only blanks give an all-empty entry.
    EXPECT_EQ(deviceEntry(3, "  ", "   ", ""), SmsCells{}) << "an empty entry read back";
}

TEST(CompareConfigurations, AUnitSavedAsAProfileAndLoadedBackComparesEqual)
{
    const Codec codec("GBK");
    HeadlessForms unit;
    // Gives the unit a spread of values across boxes, ticks and entries before it is saved.
    test::fillVaried(unit, unit);
    // What a read of an empty entry leaves in the grid.
    setEntry(unit, 40, "  ", "   ", "");
    HeadlessForms profile;
    // A failed load would leave the profile empty, so the comparison does not run at all in that
    // case.
    ASSERT_TRUE(
        test::succeeded(profile::loadProfile(profile::saveProfile(unit, unit), profile, profile)));
    const std::vector<Difference> found =
        compareConfigurations(unit, unit, profile, profile, codec);
    // Entry 40 was left with blank cells. It must still compare equal after the round trip, since
    // blank cells count as an empty entry.
    EXPECT_TRUE(found.empty()) << shown(found);
}

TEST(CompareConfigurations, TheScopeLeavesAHalfOut)
{
    const Codec codec("GBK");
    HeadlessForms unit, profile;
    fillUnit(unit);
    fillUnit(profile);
    // One difference goes in the settings half (APN) and one in the SMS half (entry 00's text), so
    // each scope's filtering shows.
    profile.setText(SettingsBox::edt_g_apn, "other");
    setEntry(profile, 0, "01", "001", "other");
    struct Case {
        CompareScope scope;
        std::vector<std::string> fields;
    };
    // As the cases show, the first flag admits settings fields and the second admits SMS entries.
    const std::vector<Case> cases = {
        {{true, true}, {"APN", "SMS 00 text"}},
        {{true, false}, {"APN"}},
        {{false, true}, {"SMS 00 text"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> fields;
        for (const Difference &d :
             compareConfigurations(unit, unit, profile, profile, codec, c.scope))
            fields.push_back(d.field);
        EXPECT_EQ(fields, c.fields);
    }
}

}  // namespace
}  // namespace cid
