/*
 * Checks the limits that settings boxes and SMS cells are held to: each box's byte width, and
 * three verdicts per value (may be written as it stands, may still become writable while being
 * typed, could be held by some unit at all). It also checks the problems a whole form or table
 * yields. Form and Cells keep their text in plain arrays, so checkSettingsBoxes and checkSmsCells
 * can be driven without a window; ticks and the protocol are stubs. A ReturnedValues passed along
 * lets a value the unit itself returned pass unchanged, even one that breaks the rule. gbk makes
 * the GBK bytes that widths are counted in.
 */
#include "base/unitlimits.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codec.h"

namespace cid {
namespace {

// A settings form in memory, every box empty but the ones a case fills.
class Form : public SettingsForm {
public:
    // Boxes are indexed by their SettingsBox value; a box never set reads as empty.
    Bytes text(SettingsBox box) const override { return m_boxes[static_cast<std::size_t>(box)]; }
    void setText(SettingsBox box, BytesView text) override
    {
        m_boxes[static_cast<std::size_t>(box)] = Bytes(text);
    }
    // Only text boxes matter here: every tick reads false, setting one does nothing, and the
    // protocol index is always 0.
    bool tick(int, int) const override { return false; }
    void setTick(int, int, bool) override {}
    int protocolIndex() const override { return 0; }
    void setProtocolIndex(int) override {}

private:
    std::array<Bytes, kSettingsBoxCount> m_boxes;
};

class Cells : public AreaCells {
public:
    Bytes cell(int column, int row) const override { return m_cells[column][row]; }
    void setCell(int column, int row, BytesView text) override
    {
        m_cells[column][row] = Bytes(text);
    }

private:
    // Indexed [column][row], the order that setCell and areaPosition's column and row are used in.
    Bytes m_cells[kGridColumns][kGridRows];
};

// UTF-8 goes in and GBK comes out; each Chinese character used here becomes 2 bytes, and the
// widths are counted in those bytes.
Bytes gbk(const char *utf8)
{
    const Codec codec("GBK");
    return codec.encode(Codec::fromUtf8(utf8));
}

// The piece joined the given number of times: repeated(gbk("门"), 36) is 72 bytes, the most a text
// may take.
Bytes repeated(const Bytes &piece, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A sample of boxes, both names and two of the five phone numbers among them. boxLimit(box).box ==
// box holds only if the limit table's rows follow the SettingsBox order.
TEST(UnitLimits, EachBoxHasTheWidthOfItsFieldInTheSettingsRecord)
{
    const std::pair<SettingsBox, std::size_t> widths[] = {
        {SettingsBox::edt_passcode, 4}, {SettingsBox::edt_oldpin, 6},
        {SettingsBox::edt_newpin, 6},   {SettingsBox::edt_gip1, 32},
        {SettingsBox::edt_gip2, 32},    {SettingsBox::edt_g_apn, 16},
        {SettingsBox::edt_g_usr, 16},   {SettingsBox::edt_g_pwd, 16},
        {SettingsBox::edt_alrno1, 22},  {SettingsBox::edt_alrno5, 22},
        {SettingsBox::edt_rname1, 60},  {SettingsBox::edt_rname2, 60},
        {SettingsBox::Edit1, 4},
    };
    for (auto [box, width] : widths) {
        SCOPED_TRACE(boxCaptionText(box));
        EXPECT_EQ(boxLimit(box).box, box) << "the table is in the boxes' order";
        EXPECT_EQ(boxLimit(box).width, width);
    }
}

// For the 4-byte password, "582" is not writable yet but may become so; "12ab" fits 4 bytes yet
// can never be valid; "58201" is wider than any unit holds. An empty port fails fits, "0" fits but
// is not accepted, and "65536" fits nowhere.
TEST(UnitLimits, WhatEachBoxAcceptsMayStillBecomeAndCouldHold)
{
    struct Case {
        SettingsBox box;
        Bytes text;
        bool accepts;     // may be written as it stands
        bool mayBecome;   // may be typed on the way to a value
        bool fits;        // some unit could hold it
    };
    // 8 characters at 2 bytes each fill the 16-byte APN exactly, so one more byte overflows it.
    const Bytes chinese8 = gbk("前门前门前门前门");  // 16 bytes
    // A 32-byte host name is accepted and a 36-byte one fits no unit. "+" alone may still become a
    // phone number, but "1+3" never can. Edit1 takes "", "7" and "BC12" in either case; "0A12" is
    // refused but still fits, while "1G34" and "BC123" do not fit.
    const Case cases[] = {
        {SettingsBox::edt_passcode, "5820", true, true, true},
        {SettingsBox::edt_passcode, "582", false, true, true},
        {SettingsBox::edt_passcode, "12ab", false, false, true},
        {SettingsBox::edt_passcode, "58201", false, false, false},
        {SettingsBox::edt_passcode, "", false, true, true},
        {SettingsBox::edt_oldpin, "", true, true, true},
        {SettingsBox::edt_oldpin, "1234", true, true, true},
        {SettingsBox::edt_oldpin, "123456", true, true, true},
        {SettingsBox::edt_oldpin, "123", false, true, true},
        {SettingsBox::edt_oldpin, "12345678", false, false, false},
        {SettingsBox::edt_port1, "1", true, true, true},
        {SettingsBox::edt_port1, "65535", true, true, true},
        {SettingsBox::edt_port1, "65536", false, false, false},
        {SettingsBox::edt_port1, "70000", false, false, false},
        {SettingsBox::edt_port1, "0", false, true, true},
        {SettingsBox::edt_port1, "", false, true, false},
        {SettingsBox::edt_port1, " 80", false, false, false},
        {SettingsBox::edt_port1, "$50", false, false, false},
        {SettingsBox::edt_port2, "80x", false, false, false},
        {SettingsBox::edt_gip1, "", true, true, true},
        {SettingsBox::edt_gip1, "192.168.1.10", true, true, true},
        {SettingsBox::edt_gip1, "192.168.1.300", false, true, true},
        {SettingsBox::edt_gip1, "192.168.1", false, true, true},
        {SettingsBox::edt_gip1, "cms-1.alarm.example", true, true, true},
        {SettingsBox::edt_gip1, "-cms.example", false, true, true},
        {SettingsBox::edt_gip1, "cms..example", false, true, true},
        {SettingsBox::edt_gip1, "cms.example.", false, true, true},
        {SettingsBox::edt_gip1, "cms example", false, false, true},
        {SettingsBox::edt_gip1, "receiver-primary.alarmcentre.exa", true, true, true},
        {SettingsBox::edt_gip1, "receiver-primary.alarmcentre.example", false, false, false},
        {SettingsBox::edt_alrno2, "+8613800138000", true, true, true},
        {SettingsBox::edt_alrno2, "13800138000", true, true, true},
        {SettingsBox::edt_alrno2, "+", false, true, true},
        {SettingsBox::edt_alrno2, "1+3", false, false, true},
        {SettingsBox::edt_alrno2, "(0755) 1234", false, false, true},
        {SettingsBox::edt_alrno2, Bytes(22, '1'), true, true, true},
        {SettingsBox::edt_alrno2, Bytes(23, '1'), false, false, false},
        {SettingsBox::edt_g_apn, "cmnet", true, true, true},
        {SettingsBox::edt_g_apn, chinese8, true, true, true},
        {SettingsBox::edt_g_apn, chinese8 + "x", false, false, false},
        {SettingsBox::edt_g_apn, "a\tb", false, false, true},
        {SettingsBox::edt_rname1, Bytes(60, 'x'), true, true, true},
        {SettingsBox::edt_rname1, Bytes(61, 'x'), false, false, false},
        {SettingsBox::Edit1, "", true, true, true},
        {SettingsBox::Edit1, "7", true, true, true},
        {SettingsBox::Edit1, "BC12", true, true, true},
        {SettingsBox::Edit1, "bc12", true, true, true},
        {SettingsBox::Edit1, "0A12", false, false, true},
        {SettingsBox::Edit1, "1G34", false, false, false},
        {SettingsBox::Edit1, "BC123", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(boxCaptionText(c.box) + " '" + c.text + "'");
        EXPECT_EQ(boxAccepts(c.box, c.text), c.accepts);
        EXPECT_EQ(boxMayBecome(c.box, c.text), c.mayBecome);
        EXPECT_EQ(boxFits(c.box, c.text), c.fits);
    }
}

// Cells are judged as the unit gives them back. Blanks make an empty cell, the partition takes
// codes like "7" or "1f" but not "123", and the zone takes "012" but not "0123". The text takes 72
// bytes after its ends are trimmed, so 36 GBK characters fit and 37 do not.
TEST(UnitLimits, SmsCellsTakeWhatComesBackWholeAndNoMore)
{
    struct Case {
        SmsCell cell;
        Bytes text;
        bool accepts;
        bool fits;
    };
    // A text shaped like the unit's debug line is refused yet still fits. "SendGprs=2:" and a
    // three-digit "RecGprs=123:" are refused, while "SendGprs=2 " with no colon and the four-digit
    // "RecGprs=1234:" pass.
    const Case cases[] = {
        {SmsCell::Partition, "", true, true},
        {SmsCell::Partition, "  ", true, true},  // blank: an empty entry, as a read shows it
        {SmsCell::Partition, "7", true, true},
        {SmsCell::Partition, "1f", true, true},
        {SmsCell::Partition, "123", false, false},
        {SmsCell::Partition, "A1", false, true},
        {SmsCell::Partition, " 1", false, true},
        {SmsCell::Zone, "012", true, true},
        {SmsCell::Zone, "0123", false, false},
        {SmsCell::Zone, "x", false, true},
        {SmsCell::Text, Bytes(72, 'x'), true, true},
        {SmsCell::Text, Bytes(73, 'x'), false, false},
        {SmsCell::Text, "  " + Bytes(72, 'x') + "  ", true, true},  // the ends are trimmed
        {SmsCell::Text, repeated(gbk("门"), 36), true, true},
        {SmsCell::Text, repeated(gbk("门"), 37), false, false},
        {SmsCell::Text, repeated(gbk("门"), 40), false, false},
        {SmsCell::Text, "a\rb", false, true},
        // What reads as the unit's own debug line could not be told from it when read back.
        {SmsCell::Text, "door SendGprs=2:ok", false, true},
        {SmsCell::Text, "RecGprs=123:x", false, true},
        {SmsCell::Text, "SendGprs=2 ok", true, true},
        {SmsCell::Text, "RecGprs=1234:x", true, true},
    };
    for (const Case &c : cases) {
        // The cell's value serves as its letter, so a cast to char names it in the trace.
        SCOPED_TRACE(std::string(1, static_cast<char>(c.cell)) + " '" + c.text + "'");
        EXPECT_EQ(smsCellAccepts(c.cell, c.text), c.accepts);
        EXPECT_EQ(smsCellFits(c.cell, c.text), c.fits);
    }
}

// The APN comes back first although it was filled last, so the order of the problems is set by the
// checker, not by the order the boxes were filled.
TEST(UnitLimits, AFormIsCheckedInThePagesOrderAndTheUnitsOwnValuesPass)
{
    Form form;
    form.setText(SettingsBox::edt_passcode, "12ab");
    form.setText(SettingsBox::edt_port1, "70000");
    form.setText(SettingsBox::edt_port2, "0");
    form.setText(SettingsBox::edt_g_apn, Bytes(17, 'a'));
    std::vector<std::string> said;
    for (const InputProblem &p : checkSettingsBoxes(form))
        said.push_back(p.message());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "APN: at most 16 bytes (a Chinese character counts 2), no control "
                        "characters",
                        "Nexo Password: exactly 4 digits",
                        "CMS Server 1 Port: a whole number from 1 to 65535",
                        "CMS Server 2 Port: a whole number from 1 to 65535",
                    }));

    // The unit returned the password and the second port as they are: they go back unchanged.
    ReturnedValues returned;
    // The password and the second port match what the unit returned, so both pass. The first
    // port's returned 1234 differs from the form's 70000, so that port is still reported.
    returned.boxes[static_cast<std::size_t>(SettingsBox::edt_passcode)] = Bytes("12ab");
    returned.boxes[static_cast<std::size_t>(SettingsBox::edt_port2)] = Bytes("0");
    returned.boxes[static_cast<std::size_t>(SettingsBox::edt_port1)] = Bytes("1234");
    const auto problems = checkSettingsBoxes(form, &returned);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].box, SettingsBox::edt_g_apn);
    // 17 bytes exceed the 16-byte APN, so no unit could hold it, and fits is false.
    EXPECT_FALSE(problems[0].fits);
    EXPECT_EQ(problems[1].box, SettingsBox::edt_port1) << "a value other than the unit's";
}

TEST(UnitLimits, SmsCellsAreNamedByEntryAndColumn)
{
    Cells cells;
    // areaPosition gives an entry's partition column and row; the zone and the text sit one and
    // two columns to its right.
    const AreaPosition p7 = areaPosition(7);
    cells.setCell(p7.column, p7.row, "A1");
    const AreaPosition p63 = areaPosition(63);
    // 81 bytes is past the 72-byte text limit, so entry 63 is reported with cell 'M'.
    cells.setCell(p63.column + 2, p63.row, Bytes(81, 'x'));
    const auto problems = checkSmsCells(cells);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].message(), "SMS entry 07, Partition: 1 or 2 of 0-9, B-F");
    EXPECT_EQ(problems[0].smsEntry, 7);
    EXPECT_EQ(problems[0].smsCell, 'P');
    EXPECT_EQ(problems[1].smsEntry, 63);
    EXPECT_EQ(problems[1].smsCell, 'M');

    ReturnedValues returned;
    // Entry 7's three cells now match the unit's own values, so only entry 63 is left.
    returned.sms[7] = std::array<Bytes, 3>{"A1", "", ""};
    EXPECT_EQ(checkSmsCells(cells, &returned).size(), 1u);

    // A text refused only for its debug line's look says so.
    Cells looks;
    const AreaPosition p5 = areaPosition(5);
    // A text refused only for looking like a debug line gets the wording from debugLookRuleText,
    // and the problem's rule names SendGprs=.
    looks.setCell(p5.column + 2, p5.row, "Hall SendGprs=2:ok");
    const auto refused = checkSmsCells(looks);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].message(), "SMS entry 05, SMS Text Message: " + debugLookRuleText());
    EXPECT_NE(refused[0].rule.find("SendGprs="), std::string::npos);
}

}  // namespace
}  // namespace cid
