#include "profile/profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/headlessforms.h"

namespace cid::profile {
namespace {

namespace fs = std::filesystem;

// ---- expected files, written out line by line ----

// The forms as the program starts: password, both ports, first protocol item, no ticks, an
// empty grid apart from headings and entry numbers (which the file does not hold).
const Bytes kStartUpProfile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<MyRoot>\r\n"
    "    <systeminf>\r\n"
    "        <gprsapn/>\r\n"
    "        <gprsusr/>\r\n"
    "        <gprspwd/>\r\n"
    "        <edt_alrno1/>\r\n"
    "        <edt_alrno2/>\r\n"
    "        <edt_alrno3/>\r\n"
    "        <edt_alrno4/>\r\n"
    "        <edt_alrno5/>\r\n"
    "        <edt_passcode>5820</edt_passcode>\r\n"
    "        <edt_oldpin/>\r\n"
    "        <edt_newpin/>\r\n"
    "        <edt_rname1/>\r\n"
    "        <edt_rname2/>\r\n"
    "        <edt_gip1/>\r\n"
    "        <edt_port1>1234</edt_port1>\r\n"
    "        <edt_gip2/>\r\n"
    "        <edt_port2>1234</edt_port2>\r\n"
    "        <alarmtype1>0</alarmtype1>\r\n"
    "        <alarmtype2>0</alarmtype2>\r\n"
    "        <alarmtype3>0</alarmtype3>\r\n"
    "        <alarmtype4>0</alarmtype4>\r\n"
    "        <alarmtype5>0</alarmtype5>\r\n"
    "        <ptltype>0</ptltype>\r\n"
    "    </systeminf>\r\n"
    "    <area1 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area2 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area3 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area4 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area5 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area6 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area7 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area8 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area9 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area10 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area11 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area12 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area13 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area14 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area15 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area16 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area17 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area18 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area19 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area20 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area21 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area22 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area23 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area24 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area25 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area26 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area27 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area28 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area29 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area30 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area31 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area32 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area33 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area34 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area35 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area36 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area37 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area38 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area39 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area40 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area41 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area42 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area43 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area44 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area45 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area46 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area47 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area48 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area49 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area50 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area51 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area52 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area53 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area54 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area55 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area56 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area57 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area58 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area59 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area60 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area61 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area62 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area63 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area64 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "</MyRoot>\r\n";

// The forms of fillVaried() below.
const Bytes kVariedProfile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<MyRoot>\r\n"
    "    <systeminf>\r\n"
    "        <gprsapn>  cmnet  </gprsapn>\r\n"
    "        <gprsusr>a&amp;b&lt;c&gt;d</gprsusr>\r\n"
    "        <gprspwd>it&apos;s &quot;x&quot;</gprspwd>\r\n"
    "        <edt_alrno1>13800138000</edt_alrno1>\r\n"
    "        <edt_alrno2>\t+86 139\x01</edt_alrno2>\r\n"
    "        <edt_alrno3/>\r\n"
    "        <edt_alrno4/>\r\n"
    "        <edt_alrno5>110</edt_alrno5>\r\n"
    "        <edt_passcode>1234</edt_passcode>\r\n"
    "        <edt_oldpin>0000</edt_oldpin>\r\n"
    "        <edt_newpin>4321</edt_newpin>\r\n"
    "        <edt_rname1>\xB2\xBC\xB7\xC0</edt_rname1>\r\n"
    "        <edt_rname2>\xFF\x80 raw</edt_rname2>\r\n"
    "        <edt_gip1>192.168.1.10</edt_gip1>\r\n"
    "        <edt_port1>5001</edt_port1>\r\n"
    "        <edt_gip2>cms.example.com</edt_gip2>\r\n"
    "        <edt_port2> 7000</edt_port2>\r\n"
    "        <alarmtype1>5</alarmtype1>\r\n"
    "        <alarmtype2>255</alarmtype2>\r\n"
    "        <alarmtype3>0</alarmtype3>\r\n"
    "        <alarmtype4>128</alarmtype4>\r\n"
    "        <alarmtype5>0</alarmtype5>\r\n"
    "        <ptltype>-1</ptltype>\r\n"
    "    </systeminf>\r\n"
    "    <area1 partition=\"12\" zones=\"123\" messages=\"Front door\"/>\r\n"
    "    <area2 partition=\"B\" zones=\"C0f\" messages=\"&lt;Tom &amp; Jerry&apos;s "
    "&quot;den&quot;&gt;\"/>\r\n"
    "    <area3 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area4 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area5 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area6 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area7 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area8 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area9 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area10 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area11 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area12 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area13 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area14 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area15 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area16 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area17 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area18 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area19 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area20 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area21 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area22 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area23 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area24 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area25 partition=\"A1\" zones=\"x\" messages=\"  spaced  \"/>\r\n"
    "    <area26 partition=\"01\" zones=\"002\" messages=\"\xC7\xB0\xC3\xC5\xB1\xA8\xBE\xAF\"/>\r\n"
    "    <area27 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area28 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area29 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area30 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area31 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area32 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area33 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area34 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area35 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area36 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area37 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area38 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area39 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area40 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area41 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area42 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area43 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area44 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area45 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area46 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area47 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area48 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area49 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area50 partition=\"\" zones=\"\" messages=\"only message\"/>\r\n"
    "    <area51 partition=\"99\" zones=\"999\" messages=\"\x01"
    "ctrl\x7F\"/>\r\n"
    "    <area52 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area53 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area54 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area55 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area56 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area57 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area58 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area59 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area60 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area61 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area62 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area63 partition=\"\" zones=\"\" messages=\"\"/>\r\n"
    "    <area64 partition=\"FF\" zones=\"FFF\" messages=\"last\"/>\r\n"
    "</MyRoot>\r\n";

// Entities, raw GBK and other non-ASCII bytes, control bytes, blanks at both ends, ticks giving
// 5, 255 and 128, no protocol item, entries in all three column groups at their first and last
// rows, and cells that are not part of any entry.
void fillVaried(HeadlessForms &forms)
{
    forms.setText(SettingsBox::edt_g_apn, "  cmnet  ");
    forms.setText(SettingsBox::edt_g_usr, "a&b<c>d");
    forms.setText(SettingsBox::edt_g_pwd, "it's \"x\"");
    forms.setText(SettingsBox::edt_alrno1, "13800138000");
    forms.setText(SettingsBox::edt_alrno2, "\t+86 139\x01");
    forms.setText(SettingsBox::edt_alrno5, "110");
    forms.setText(SettingsBox::edt_passcode, "1234");
    forms.setText(SettingsBox::edt_oldpin, "0000");
    forms.setText(SettingsBox::edt_newpin, "4321");
    forms.setText(SettingsBox::edt_rname1, "\xB2\xBC\xB7\xC0");  // GBK "arm"
    forms.setText(SettingsBox::edt_rname2, "\xFF\x80 raw");
    forms.setText(SettingsBox::edt_gip1, "192.168.1.10");
    forms.setText(SettingsBox::edt_port1, "5001");
    forms.setText(SettingsBox::edt_gip2, "cms.example.com");
    forms.setText(SettingsBox::edt_port2, " 7000");
    forms.setText(SettingsBox::Edit1, "BC12");
    forms.setTick(1, 1, true);
    forms.setTick(1, 3, true);
    for (int k = 1; k <= 8; ++k)
        forms.setTick(2, k, true);
    forms.setTick(4, 8, true);
    forms.setProtocolIndex(-1);

    auto entry = [&](int e, BytesView partition, BytesView zones, BytesView message) {
        const AreaPosition at = areaPosition(e);
        forms.setCell(at.column, at.row, partition);
        forms.setCell(at.column + 1, at.row, zones);
        forms.setCell(at.column + 2, at.row, message);
    };
    entry(0, "12", "123", "Front door");
    entry(1, "B", "C0f", "<Tom & Jerry's \"den\">");
    entry(24, "A1", "x", "  spaced  ");
    entry(25, "01", "002", "\xC7\xB0\xC3\xC5\xB1\xA8\xBE\xAF");  // GBK "front door alarm"
    entry(49, "", "", "only message");
    entry(50, "99", "999",
          "\x01"
          "ctrl\x7F");
    entry(63, "FF", "FFF", "last");
    forms.setCell(9, 15, "not an entry");
    forms.setCell(0, 3, "zz");
}

// ---- a full picture of the forms ----

struct FormSnapshot {
    std::array<Bytes, kSettingsBoxCount> boxes;
    std::array<bool, 40> ticks{};
    int protocol = 0;
    std::array<Bytes, kGridColumns * kGridRows> cells;
};

FormSnapshot snapshotOf(const HeadlessForms &forms)
{
    FormSnapshot s;
    for (int b = 0; b < kSettingsBoxCount; ++b)
        s.boxes[static_cast<std::size_t>(b)] = forms.text(static_cast<SettingsBox>(b));
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            s.ticks[static_cast<std::size_t>((n - 1) * 8 + k - 1)] = forms.tick(n, k);
    }
    s.protocol = forms.protocolIndex();
    for (int r = 0; r < kGridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c)
            s.cells[static_cast<std::size_t>(r * kGridColumns + c)] = forms.cell(c, r);
    }
    return s;
}

Bytes &boxOf(FormSnapshot &s, SettingsBox box)
{
    return s.boxes[static_cast<std::size_t>(box)];
}

Bytes &cellOf(FormSnapshot &s, int column, int row)
{
    return s.cells[static_cast<std::size_t>(row * kGridColumns + column)];
}

// Every field that differs, one per line; empty when the two are the same.
std::string differences(const FormSnapshot &expected, const FormSnapshot &actual)
{
    std::string out;
    for (std::size_t b = 0; b < expected.boxes.size(); ++b) {
        if (expected.boxes[b] != actual.boxes[b])
            out += "box " + std::to_string(b) + ": expected [" + toHexDigits(expected.boxes[b]) +
                   "] got [" + toHexDigits(actual.boxes[b]) + "]\n";
    }
    for (std::size_t t = 0; t < expected.ticks.size(); ++t) {
        if (expected.ticks[t] != actual.ticks[t])
            out += "tick " + std::to_string(t / 8 + 1) + "_" + std::to_string(t % 8 + 1) + "\n";
    }
    if (expected.protocol != actual.protocol)
        out += "protocol: expected " + std::to_string(expected.protocol) + " got " +
               std::to_string(actual.protocol) + "\n";
    for (std::size_t i = 0; i < expected.cells.size(); ++i) {
        if (expected.cells[i] != actual.cells[i])
            out += "cell " + std::to_string(i % kGridColumns) + "," +
                   std::to_string(i / kGridColumns) + ": expected [" +
                   toHexDigits(expected.cells[i]) + "] got [" + toHexDigits(actual.cells[i]) +
                   "]\n";
    }
    return out;
}

// A document for load tests: the given root children between the declaration and the end tag.
Bytes document(BytesView settings, BytesView areas)
{
    return Bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MyRoot>\r\n") + Bytes(settings) +
           Bytes(areas) + "</MyRoot>\r\n";
}

// The 64 area elements, each holding `partition` and nothing else.
Bytes areasWithPartition(BytesView partition)
{
    Bytes out;
    for (int i = 1; i <= 64; ++i)
        out += "<area" + std::to_string(i) + " partition=\"" + Bytes(partition) + "\"/>\r\n";
    return out;
}

// ---- saving ----

TEST(ProfileSave, StartUpFormsGiveTheFixedFile)
{
    // The password box starts with this override when it is set.
    ::unsetenv("CIDCONF_DEVICE_PASSWORD");
    HeadlessForms forms;
    EXPECT_EQ(saveProfile(forms, forms), kStartUpProfile);
}

TEST(ProfileSave, EveryByteIsWrittenAsItStandsBesideTheFiveEntities)
{
    HeadlessForms forms;
    fillVaried(forms);
    const Bytes saved = saveProfile(forms, forms);
    EXPECT_EQ(saved, kVariedProfile);
    // On a mismatch, the first differing offset is easier to read than two long dumps.
    const auto mismatch =
        std::mismatch(saved.begin(), saved.end(), kVariedProfile.begin(), kVariedProfile.end());
    EXPECT_EQ(mismatch.first, saved.end())
        << "first difference at offset " << (mismatch.first - saved.begin());
}

TEST(ProfileSave, ProtocolIndexIsWrittenAsItsNumber)
{
    for (const auto &[index, line] : std::vector<std::pair<int, Bytes>>{
             {0, "        <ptltype>0</ptltype>\r\n"},
             {1, "        <ptltype>1</ptltype>\r\n"},
             {-1, "        <ptltype>-1</ptltype>\r\n"},
         }) {
        HeadlessForms forms;
        forms.setProtocolIndex(index);
        EXPECT_NE(saveProfile(forms, forms).find(line), Bytes::npos) << index;
    }
}

// ---- event flag bytes ----

TEST(ProfileAlarmByte, ColumnKIsBitKMinusOneOfItsOwnNumberOnly)
{
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k) {
            HeadlessForms ticked;
            ticked.setTick(n, k, true);
            for (int m = 1; m <= 5; ++m)
                EXPECT_EQ(xmlalarmbyte(ticked, m), m == n ? 1u << (k - 1) : 0u)
                    << "tick " << n << "_" << k << ", number " << m;

            HeadlessForms gained;
            xmlgainalarm(gained, n, static_cast<std::uint8_t>(1u << (k - 1)));
            for (int m = 1; m <= 5; ++m) {
                for (int j = 1; j <= 8; ++j)
                    EXPECT_EQ(gained.tick(m, j), m == n && j == k)
                        << "bit " << k - 1 << " of number " << n << " ticked " << m << "_" << j;
            }
        }
    }
}

TEST(ProfileAlarmByte, GainOnlyAddsTicks)
{
    HeadlessForms forms;
    forms.setTick(3, 2, true);
    forms.setTick(3, 7, true);
    xmlgainalarm(forms, 3, 0x81);
    EXPECT_EQ(xmlalarmbyte(forms, 3), 0xC3);
    xmlgainalarm(forms, 3, 0x00);
    EXPECT_EQ(xmlalarmbyte(forms, 3), 0xC3);
}

// ---- loading ----

TEST(ProfileLoad, RoundTripRestoresEverythingButTheNewPin)
{
    HeadlessForms source;
    fillVaried(source);
    HeadlessForms target;
    target.setText(SettingsBox::edt_newpin, "7777");
    target.setText(SettingsBox::Edit1, "F");
    target.setProtocolIndex(1);

    FormSnapshot expected = snapshotOf(target);
    const FormSnapshot saved = snapshotOf(source);
    for (SettingsBox box :
         {SettingsBox::edt_g_usr, SettingsBox::edt_g_pwd, SettingsBox::edt_alrno1,
          SettingsBox::edt_alrno3, SettingsBox::edt_alrno4, SettingsBox::edt_alrno5,
          SettingsBox::edt_passcode, SettingsBox::edt_oldpin, SettingsBox::edt_rname1,
          SettingsBox::edt_rname2, SettingsBox::edt_gip1, SettingsBox::edt_port1,
          SettingsBox::edt_gip2})
        boxOf(expected, box) = source.text(box);
    // Texts lose blanks and control bytes at their ends on the way through the file.
    boxOf(expected, SettingsBox::edt_g_apn) = "cmnet";
    boxOf(expected, SettingsBox::edt_alrno2) = "+86 139";
    boxOf(expected, SettingsBox::edt_port2) = "7000";
    expected.ticks = saved.ticks;
    expected.protocol = -1;
    // Only the 64 entries travel: headings, SN labels and cells outside the entries stay.
    for (int e = 0; e < 64; ++e) {
        const AreaPosition at = areaPosition(e);
        for (int c = 0; c < 3; ++c)
            cellOf(expected, at.column + c, at.row) = source.cell(at.column + c, at.row);
    }

    const LoadResult result = loadProfile(saveProfile(source, source), target, target);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(differences(expected, snapshotOf(target)), "");
}

TEST(ProfileLoad, TicksTheFileDoesNotSetStayTicked)
{
    HeadlessForms source;
    source.setTick(1, 1, true);
    source.setTick(1, 3, true);
    HeadlessForms target;
    target.setTick(1, 2, true);
    target.setTick(5, 8, true);

    ASSERT_TRUE(loadProfile(saveProfile(source, source), target, target).ok);
    EXPECT_EQ(xmlalarmbyte(target, 1), 0x07);
    EXPECT_EQ(xmlalarmbyte(target, 5), 0x80);
    for (int n = 2; n <= 4; ++n)
        EXPECT_EQ(xmlalarmbyte(target, n), 0) << n;
}

// A file edited by hand: other names for the root, the settings element and the areas, names
// in other cases, a repeated element, a text in pieces, comments and processing instructions
// between the parts, attributes in another order, and a part too many.
TEST(ProfileLoad, HandEditedFileIsReadByPositionAndNameRegardlessOfCase)
{
    Bytes areas;
    for (int i = 1; i <= 64; ++i) {
        areas += "<!-- entry " + std::to_string(i - 1) + " --><?note x?>\r\n";
        areas += "<X" + std::to_string(100 - i) + " MESSAGES=\"m" + std::to_string(i) +
                 "\" Zones=\"z\" PARTITION=\"p\" partition=\"second\"/>\r\n";
    }
    const Bytes file =
        "<?xml version=\"1.0\"?>\r\n<!-- hand made -->\r\n<Profile>\r\n"
        "<!-- settings first --><Settings>\r\n"
        "<GPRSAPN>internet</GPRSAPN>\r\n"
        "<gprsusr>first</gprsusr><GprsUsr>second</GprsUsr>\r\n"
        "<gprspwd>ab<!--c-->cd<![CDATA[&e<]]>f&amp;</gprspwd>\r\n"
        "<Edt_Port1>4000</Edt_Port1>\r\n"
        "<ALARMTYPE3>6</ALARMTYPE3><PtlType>1</PtlType>\r\n"
        "<edt_rname1><inner>nested text is not the element's</inner></edt_rname1>\r\n"
        "</Settings>\r\n" +
        areas + "<extra partition=\"ignored\"/>\r\n</Profile>\r\n";

    HeadlessForms forms;
    forms.setText(SettingsBox::edt_rname1, "before");
    const LoadResult result = loadProfile(file, forms, forms);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(forms.text(SettingsBox::edt_g_apn), "internet");
    EXPECT_EQ(forms.text(SettingsBox::edt_g_usr), "first");
    EXPECT_EQ(forms.text(SettingsBox::edt_g_pwd), "abcd&e<f&");
    EXPECT_EQ(forms.text(SettingsBox::edt_port1), "4000");
    EXPECT_EQ(forms.text(SettingsBox::edt_rname1), "");
    EXPECT_EQ(xmlalarmbyte(forms, 3), 6);
    EXPECT_EQ(forms.protocolIndex(), 1);
    for (int e = 0; e < 64; ++e) {
        const AreaPosition at = areaPosition(e);
        EXPECT_EQ(forms.cell(at.column, at.row), "p") << e;
        EXPECT_EQ(forms.cell(at.column + 1, at.row), "z") << e;
        EXPECT_EQ(forms.cell(at.column + 2, at.row), "m" + std::to_string(e + 1)) << e;
    }
}

TEST(ProfileLoad, TextsAreTrimmedAndAttributesAreNot)
{
    Bytes areas = "<area1 partition=\" 1 \" zones=\"\t2\" messages=\"  msg\t\r\n\"/>\r\n";
    for (int i = 2; i <= 64; ++i)
        areas += "<area" + std::to_string(i) + "/>\r\n";
    const Bytes file = document(
        "<systeminf>\r\n"
        "<gprsapn>\x01\t apn \r\n\x1f</gprsapn>\r\n"
        "<gprsusr>a\rb\r\nc\td\x01"
        "e</gprsusr>\r\n"
        "<alarmtype1>\r\n  3\t</alarmtype1>\r\n"
        "</systeminf>\r\n",
        areas);
    HeadlessForms forms;
    ASSERT_TRUE(loadProfile(file, forms, forms).ok);
    EXPECT_EQ(forms.text(SettingsBox::edt_g_apn), "apn");
    // Inside a text nothing is normalised, not even line ends.
    EXPECT_EQ(forms.text(SettingsBox::edt_g_usr),
              "a\rb\r\nc\td\x01"
              "e");
    EXPECT_EQ(xmlalarmbyte(forms, 1), 3);
    EXPECT_EQ(forms.cell(1, 1), " 1 ");
    EXPECT_EQ(forms.cell(2, 1), "\t2");
    EXPECT_EQ(forms.cell(3, 1), "  msg\t\r\n");
}

TEST(ProfileLoad, BytesThatAreNotUtf8ComeBackUnchangedWhateverTheDeclarationSays)
{
    Bytes high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char>(b);
    const Bytes gbk = "\xD6\xD0\xCE\xC4\xB6\xCC\xD0\xC5";  // GBK "Chinese SMS"

    for (const char *declaration :
         {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\" encoding=\"GBK\"?>",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", ""}) {
        Bytes file = Bytes(declaration) + "\r\n<MyRoot><systeminf><gprsapn>" + gbk +
                     "</gprsapn><edt_alrno1>" + high + "</edt_alrno1></systeminf>\r\n";
        file += "<area1 partition=\"" + high + "\" messages=\"" + gbk + "\"/>\r\n";
        for (int i = 2; i <= 64; ++i)
            file += "<area" + std::to_string(i) + "/>\r\n";
        file += "</MyRoot>\r\n";

        HeadlessForms forms;
        const LoadResult result = loadProfile(file, forms, forms);
        ASSERT_TRUE(result.ok) << declaration << ": " << result.error;
        EXPECT_EQ(toHexDigits(forms.text(SettingsBox::edt_g_apn)), toHexDigits(gbk)) << declaration;
        EXPECT_EQ(toHexDigits(forms.text(SettingsBox::edt_alrno1)), toHexDigits(high))
            << declaration;
        EXPECT_EQ(toHexDigits(forms.cell(1, 1)), toHexDigits(high)) << declaration;
        EXPECT_EQ(toHexDigits(forms.cell(3, 1)), toHexDigits(gbk)) << declaration;
    }
}

TEST(ProfileLoad, MissingElementsAndAttributesEmptyWhatTheyFill)
{
    HeadlessForms forms;
    fillVaried(forms);
    forms.setProtocolIndex(1);
    FormSnapshot expected = snapshotOf(forms);

    Bytes areas;
    for (int i = 1; i <= 64; ++i)
        areas += "<area" + std::to_string(i) + "/>";
    ASSERT_TRUE(loadProfile(document("<NotSettings/>", areas), forms, forms).ok);

    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto box = static_cast<SettingsBox>(b);
        if (box != SettingsBox::edt_newpin && box != SettingsBox::Edit1)
            boxOf(expected, box).clear();
    }
    expected.protocol = 0;
    for (int e = 0; e < 64; ++e) {
        const AreaPosition at = areaPosition(e);
        for (int c = 0; c < 3; ++c)
            cellOf(expected, at.column + c, at.row).clear();
    }
    EXPECT_EQ(differences(expected, snapshotOf(forms)), "");
}

TEST(ProfileLoad, NumbersAreWholeDecimalTextsOrZero)
{
    struct Case {
        const char *element;  // nullptr: the element is missing
        std::uint8_t flags;   // what alarmtype1 with this text ticks
        int protocol;         // what ptltype with this text selects
    };
    const Case cases[] = {
        {"5", 5, -1},           // no item 5
        {"1", 1, 1},            //
        {"0", 0, 0},            //
        {"-1", 255, -1},        // low 8 bits of -1; -1 selects nothing
        {"300", 44, -1},        // 300 & 0xFF
        {"+7", 7, -1},          //
        {"0017", 17, -1},       //
        {"5x", 0, 0},           // not a number
        {"x5", 0, 0},           //
        {"1 2", 0, 0},          //
        {"0x10", 0, 0},         //
        {"+-1", 0, 0},          //
        {"", 0, 0},             // empty element
        {"99999999999", 0, 0},  // does not fit
        {nullptr, 0, 0},        //
    };
    for (const Case &c : cases) {
        const Bytes settings = c.element == nullptr
                                   ? Bytes("<systeminf/>")
                                   : "<systeminf><alarmtype1>" + Bytes(c.element) +
                                         "</alarmtype1><ptltype>" + Bytes(c.element) +
                                         "</ptltype></systeminf>";
        HeadlessForms forms;
        forms.setProtocolIndex(1);
        ASSERT_TRUE(loadProfile(document(settings, areasWithPartition("")), forms, forms).ok);
        const char *label = c.element == nullptr ? "(missing)" : c.element;
        EXPECT_EQ(xmlalarmbyte(forms, 1), c.flags) << label;
        EXPECT_EQ(forms.protocolIndex(), c.protocol) << label;
    }
}

TEST(ProfileLoad, DeepNestingInsideAPartIsHarmless)
{
    constexpr int kDepth = 200000;
    Bytes deep;
    deep.reserve(kDepth * 9);
    for (int i = 0; i < kDepth; ++i)
        deep += "<a>";
    deep += "x";
    for (int i = 0; i < kDepth; ++i)
        deep += "</a>";
    const Bytes file =
        document("<systeminf><gprsapn>apn</gprsapn><junk>" + deep + "</junk></systeminf>",
                 areasWithPartition("7"));
    HeadlessForms forms;
    const LoadResult result = loadProfile(file, forms, forms);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(forms.text(SettingsBox::edt_g_apn), "apn");
    EXPECT_EQ(forms.cell(9, 14), "7");
}

TEST(ProfileLoad, RefusedFilesChangeNothing)
{
    HeadlessForms other;
    fillVaried(other);
    const Bytes good = saveProfile(other, other);
    const std::size_t lastArea = good.find("    <area64");

    Bytes deepUnclosed = "<MyRoot>";
    for (int i = 0; i < 200000; ++i)
        deepUnclosed += "<a>";

    Bytes commentsMakeUpTheCount = good;
    commentsMakeUpTheCount.replace(lastArea, good.find("</MyRoot>") - lastArea,
                                   "<!-- c --><?pi x?>text<![CDATA[cdata]]>\r\n");

    struct Case {
        const char *name;
        Bytes content;
        const char *reason;  // part of the message
    };
    const std::vector<Case> cases = {
        {"empty file", "", "holds no XML element"},
        {"blanks only", " \r\n\t", "holds no XML element"},
        {"comment only", "<?xml version=\"1.0\"?><!-- nothing -->", "holds no XML element"},
        {"truncated", good.substr(0, good.size() / 2), "not a well-formed XML file"},
        {"last byte missing", good.substr(0, good.size() - 4), "not a well-formed XML file"},
        {"mismatched tags", "<MyRoot><systeminf></gprsapn></MyRoot>",
         "not a well-formed XML file: Start-end tags mismatch at offset 21"},
        {"attribute without value", "<MyRoot><area1 partition/></MyRoot>",
         "not a well-formed XML file"},
        {"two root elements", good + "<MyRoot/>", "more than one root element"},
        {"0x00 in a text", Bytes(good).replace(good.find("cmnet"), 1, 1, '\0'),
         "a 0x00 byte at offset 86"},
        {"0x00 after the root", good + Bytes(1, '\0') + "<junk", "a 0x00 byte at offset"},
        {"root with 64 children", good.substr(0, lastArea) + "</MyRoot>\r\n",
         "the profile has only 64 of its 65 parts"},
        {"64 children and other nodes", commentsMakeUpTheCount,
         "the profile has only 64 of its 65 parts"},
        {"root without children", "<MyRoot/>", "the profile has only 0 of its 65 parts"},
        {"deep unclosed nesting", deepUnclosed, "not a well-formed XML file"},
    };

    for (const Case &c : cases) {
        HeadlessForms forms;
        forms.setText(SettingsBox::edt_g_apn, "kept");
        forms.setText(SettingsBox::Edit1, "B1");
        forms.setTick(2, 2, true);
        forms.setProtocolIndex(1);
        forms.setCell(1, 1, "34");
        forms.setCell(11, 14, "kept message");
        const FormSnapshot before = snapshotOf(forms);

        const LoadResult result = loadProfile(c.content, forms, forms);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << ": " << result.error;
        EXPECT_EQ(differences(before, snapshotOf(forms)), "") << c.name;
    }
}

// ---- file name ----

TEST(ProfileFileName, LocalDateAndTimeInFourteenDigits)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char *name;
    };
    for (const Case &c : {
             Case{2024, 1, 31, 15, 45, 1, "configfile20240131154501.xml"},
             Case{2009, 2, 3, 4, 5, 6, "configfile20090203040506.xml"},
             Case{1999, 12, 31, 23, 59, 59, "configfile19991231235959.xml"},
             Case{2030, 10, 10, 0, 0, 0, "configfile20301010000000.xml"},
         }) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        local.tm_isdst = -1;
        EXPECT_EQ(proposedFileName(std::mktime(&local)), c.name);
    }
}

// ---- reading and writing files ----

// A fresh folder per test, removed afterwards.
class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "cidconf-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }

    std::set<std::string> names() const { return namesIn(m_dir); }

    static std::set<std::string> namesIn(const fs::path &folder)
    {
        std::set<std::string> out;
        for (const auto &entry : fs::directory_iterator(folder))
            out.insert(entry.path().filename().string());
        return out;
    }

    std::string pathOf(const std::string &name) const { return (m_dir / name).string(); }

    static mode_t modeOf(const std::string &path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    static Bytes contentOf(const std::string &path)
    {
        Bytes content;
        std::string error;
        EXPECT_TRUE(readFile(path, content, error)) << error;
        return content;
    }

    fs::path m_dir;
};

Bytes allByteValues()
{
    Bytes bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST_F(ProfileFile, WriteThenReadGivesTheSameBytes)
{
    const std::string path = pathOf("p.xml");
    for (const Bytes &content : {allByteValues(), Bytes(300000, 'x'), Bytes()}) {
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, content, error)) << error;
        EXPECT_EQ(contentOf(path), content);
        EXPECT_EQ(names(), std::set<std::string>{"p.xml"});
    }
}

TEST_F(ProfileFile, NewFileIsForItsOwnerOnly)
{
    // Whatever the umask would let through, the file holds a password and a PIN.
    const mode_t saved = ::umask(0);
    std::string error;
    const bool written = writeFileAtomically(pathOf("new.xml"), "secret", error);
    ::umask(saved);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(modeOf(pathOf("new.xml")), 0600u);
}

TEST_F(ProfileFile, ReplacedFileKeepsItsMode)
{
    // Under the usual umask 022 a kept 0666 shows the mode is set, not left to creation.
    const mode_t saved = ::umask(022);
    for (const mode_t mode : {0640u, 0666u, 0604u, 0400u}) {
        const std::string path = pathOf("kept.xml");
        fs::remove(path);
        {
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "old", 3), 3);
            ::close(fd);
        }
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::string error;
        EXPECT_TRUE(writeFileAtomically(path, "new", error)) << error;
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(contentOf(path), "new");
        EXPECT_EQ(names(), std::set<std::string>{"kept.xml"});
    }
    ::umask(saved);
}

TEST_F(ProfileFile, WriteFailingHalfWayKeepsTheOldFileAndLeavesNoTemporary)
{
    // A file size limit makes the write fail part way, for root too.
    const std::string path = pathOf("p.xml");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "old content", error)) << error;

    rlimit savedLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = savedLimit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeFileAtomically(path, Bytes(100000, 'n'), error);
    ::setrlimit(RLIMIT_FSIZE, &savedLimit);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_EQ(contentOf(path), "old content");
    EXPECT_EQ(names(), std::set<std::string>{"p.xml"});
}

TEST_F(ProfileFile, FailedRenameLeavesNoTemporary)
{
    fs::create_directory(m_dir / "folder.xml");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(pathOf("folder.xml"), "data", error));
    EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
    EXPECT_EQ(names(), std::set<std::string>{"folder.xml"});
    EXPECT_TRUE(fs::is_empty(m_dir / "folder.xml"));
}

TEST_F(ProfileFile, MissingFolderIsReportedAndNothingIsCreated)
{
    const std::string path = pathOf("missing/p.xml");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(path, "data", error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_TRUE(names().empty());
}

TEST_F(ProfileFile, ReadFailuresNameThePathAndTheReason)
{
    struct Case {
        std::string path;
        int err;
    };
    for (const Case &c : {Case{pathOf("none.xml"), ENOENT}, Case{m_dir.string(), EISDIR}}) {
        Bytes content = "untouched";
        std::string error;
        EXPECT_FALSE(readFile(c.path, content, error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
        EXPECT_EQ(content, "untouched");
    }
}

TEST_F(ProfileFile, SavedProfileLoadsBackFromDisk)
{
    HeadlessForms source;
    fillVaried(source);
    const std::string path = pathOf(proposedFileName(0));
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, saveProfile(source, source), error)) << error;
    Bytes content;
    ASSERT_TRUE(readFile(path, content, error)) << error;
    EXPECT_EQ(content, kVariedProfile);
}

// ---- saving under faults, in child processes ----

// What a forked child reports back: the lines its body returned, and whether it got as far as
// exiting normally (a crash or a signal loses the report).
struct ChildReport {
    bool exitedCleanly = false;
    int status = 0;
    std::vector<std::string> lines;
};

bool writeAllTo(int fd, BytesView bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Runs `body` in a forked child, for what may not happen in the test process: giving up root, a
// mount namespace of its own, a system call filter. The child never returns into the framework.
ChildReport runInChild(const std::function<std::vector<std::string>()> &body)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        int code = 0;
        try {
            std::string text;
            for (const std::string &line : body())
                text += line + '\n';
            if (!writeAllTo(fds[1], text))
                code = 3;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    ChildReport report;
    while (::waitpid(pid, &report.status, 0) < 0 && errno == EINTR) {
    }
    report.exitedCleanly = WIFEXITED(report.status) && WEXITSTATUS(report.status) == 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        report.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return report;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &line : lines)
        out += "[" + line + "] ";
    return out;
}

std::string joined(const std::set<std::string> &names)
{
    return joined(std::vector<std::string>(names.begin(), names.end()));
}

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;
#endif
#ifdef __NR_open
constexpr std::uint32_t kOpenCall = __NR_open;
#else
constexpr std::uint32_t kOpenCall = __NR_openat;
#endif

// From here on, in the calling process only, every open with O_TMPFILE fails with EOPNOTSUPP,
// as on a file system without unnamed files, so that the named way is taken. False where the
// filter cannot be installed or does not take. Call it in a child only: it cannot be undone.
bool refuseUnnamedFiles()
{
    if (kAuditArch == 0)
        return false;
    // The flags' low word; O_TMPFILE is its own bit plus O_DIRECTORY, and only the bit is asked
    // about so that folders still open.
    constexpr std::uint32_t tmpFileBit = O_TMPFILE & ~O_DIRECTORY;
    constexpr std::uint32_t argument1 = offsetof(seccomp_data, args) + 1 * sizeof(std::uint64_t);
    constexpr std::uint32_t argument2 = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 7),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument2),
        BPF_STMT(BPF_JMP | BPF_JA, 2),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpenCall, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument1),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpFileBit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
    };
    sock_fprog filter{};
    filter.len = static_cast<unsigned short>(sizeof program / sizeof program[0]);
    filter.filter = program;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        return false;
    const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EOPNOTSUPP;
}

// The two ways a save can take: a file without a name where the file system has them, and a
// named temporary where it has not.
struct SaveWay {
    const char *name;
    bool withoutUnnamedFiles;
};
constexpr SaveWay kSaveWays[] = {{"unnamed file", false}, {"named temporary", true}};

// Content that differs from `other` in its first byte and at every length.
Bytes patterned(char first, std::size_t size)
{
    Bytes out;
    out.reserve(size);
    for (std::size_t i = 0; out.size() < size; ++i)
        out += Bytes(1, first) + std::to_string(i) + ";";
    out.resize(size);
    return out;
}

TEST_F(ProfileFile, KillAtAnyMomentLeavesAWholeVersionAndTheNextSaveLeavesNoTemporary)
{
    // A child saves two profiles in turn until it is killed at a random moment. Whatever the
    // moment, the target is one whole version with its kept mode, and a temporary the kill left
    // is gone as soon as another save has run.
    constexpr int kRounds = 300;
    const Bytes initial = kVariedProfile;
    const Bytes a = patterned('A', 200 * 1024);
    const Bytes b = patterned('B', 150 * 1024);
    const char *given = std::getenv("CIDCONF_KILL_SEED");
    const std::uint32_t seed = given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10))
                                     : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with CIDCONF_KILL_SEED)");
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 5000);

    for (const SaveWay &way : kSaveWays) {
        SCOPED_TRACE(way.name);
        const fs::path folder = m_dir / (way.withoutUnnamedFiles ? "named" : "unnamed");
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string path = (folder / "p.xml").string();
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, initial, error)) << error;
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

        std::set<pid_t> earlier;
        int roundsLeavingATemporary = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            int saved[2];
            ASSERT_EQ(::pipe2(saved, O_CLOEXEC), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(saved[0]);
                if (way.withoutUnnamedFiles && !refuseUnnamedFiles())
                    ::_exit(3);
                // Tells the parent once a whole save (with its clean-up) has run.
                for (bool first = true;; first = false) {
                    if (!writeFileAtomically(path, a, error))
                        ::_exit(4);
                    if (first && !writeAllTo(saved[1], "s"))
                        ::_exit(5);
                    if (!writeFileAtomically(path, b, error))
                        ::_exit(4);
                }
            }
            ::close(saved[1]);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            ASSERT_EQ(::kill(child, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            char byte = 0;
            const bool savedOnce = ::read(saved[0], &byte, 1) == 1;
            ::close(saved[0]);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "the child stopped by itself with exit code " << WEXITSTATUS(status)
                << " (3: no filter, 4: a save failed)";

            const Bytes now = contentOf(path);
            ASSERT_TRUE(now == initial || now == a || now == b)
                << now.size() << " bytes starting " << now.substr(0, 16);
            ASSERT_EQ(modeOf(path), 0640u);
            const std::string ofThisChild = ".p.xml." + std::to_string(child) + ".";
            for (const std::string &name : namesIn(folder)) {
                if (name == "p.xml")
                    continue;
                if (name.starts_with(ofThisChild) && name.ends_with(".tmp")) {
                    ++roundsLeavingATemporary;
                    continue;
                }
                const bool ofAnEarlierChild =
                    std::any_of(earlier.begin(), earlier.end(), [&](pid_t pid) {
                        return name.starts_with(".p.xml." + std::to_string(pid) + ".");
                    });
                ASSERT_TRUE(ofAnEarlierChild) << "a stray file: " << name;
                ASSERT_FALSE(savedOnce) << name << " survived a later save";
            }
            earlier.insert(child);
        }
        RecordProperty(
            std::string(way.withoutUnnamedFiles ? "named" : "unnamed") + "RoundsLeavingATemporary",
            roundsLeavingATemporary);

        ASSERT_TRUE(writeFileAtomically(path, initial, error)) << error;
        EXPECT_EQ(contentOf(path), initial);
        EXPECT_EQ(modeOf(path), 0640u);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"p.xml"});
    }
}

// The id of a child that has exited and been reaped: no process holds it now.
pid_t goneProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return child;
}

TEST_F(ProfileFile, ASaveRemovesOnlyTheTemporariesOfItsTargetWhoseProcessIsGone)
{
    const pid_t goneId = goneProcessId();
    ASSERT_GT(goneId, 0);
    ASSERT_NE(::kill(goneId, 0), 0);
    ASSERT_EQ(errno, ESRCH);
    const std::string gone = std::to_string(goneId);
    const std::string live = std::to_string(::getpid());

    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {".p.xml." + gone + ".0123abcd.tmp", true},
        {".p.xml." + gone + ".ffffffff.tmp", true},
        // Its process may be saving right now.
        {".p.xml." + live + ".0123abcd.tmp", false},
        {".p.xml.1.0123abcd.tmp", false},
        // Other targets' temporaries, one of them a target whose name starts with ours.
        {".q.xml." + gone + ".0123abcd.tmp", false},
        {".p.xml.1." + gone + ".0123abcd.tmp", false},
        {".p.xm." + gone + ".0123abcd.tmp", false},
        // Files we never make: no dot, other tokens, other endings, no process id.
        {"p.xml." + gone + ".0123abcd.tmp", false},
        {".p.xml." + gone + ".0123ABCD.tmp", false},
        {".p.xml." + gone + ".0123abc.tmp", false},
        {".p.xml." + gone + ".0123abcd.tmp~", false},
        {".p.xml.0" + gone + ".0123abcd.tmp", false},
        {".p.xml.0123abcd.tmp", false},
        {".p.xml.aB3xYz", false},
    };
    const std::string path = pathOf("p.xml");
    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, "old", error)) << error;
    std::set<std::string> kept{"p.xml"};
    for (const Case &c : cases) {
        const int fd = ::open(pathOf(c.name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << c.name;
        ::close(fd);
        if (!c.removed)
            kept.insert(c.name);
    }

    ASSERT_TRUE(writeFileAtomically(path, kVariedProfile, error)) << error;
    EXPECT_EQ(contentOf(path), kVariedProfile);
    EXPECT_EQ(names(), kept) << joined(names());
}

TEST_F(ProfileFile, ReadOnlyFolderKeepsTheOldFile)
{
    // Root writes into any folder: the save runs in a child that has given root up.
    constexpr uid_t kNobody = 65534;
    const std::string path = pathOf("p.xml");
    for (const SaveWay &way : kSaveWays) {
        SCOPED_TRACE(way.name);
        std::string error;
        fs::permissions(m_dir, fs::perms::owner_all);
        ASSERT_TRUE(writeFileAtomically(path, kVariedProfile, error)) << error;
        fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);

        const ChildReport report = runInChild([&]() -> std::vector<std::string> {
            if (::geteuid() == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0)
                    return {"failed", std::string("cannot give up root: ") + std::strerror(errno)};
                // Giving up root makes /proc/self ours no more, and the unnamed way needs it.
                ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
            }
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                return {"skip", "the folder's parents are closed to uid 65534: " + path};
            if (way.withoutUnnamedFiles && !refuseUnnamedFiles())
                return {"failed", "cannot refuse O_TMPFILE here"};
            std::string childError;
            const bool written = writeFileAtomically(path, "new content", childError);
            return {written ? "written" : "refused", childError};
        });
        ASSERT_TRUE(report.exitedCleanly) << "status " << report.status;
        ASSERT_EQ(report.lines.size(), 2u) << joined(report.lines);
        if (report.lines[0] == "skip")
            GTEST_SKIP() << report.lines[1];
        ASSERT_EQ(report.lines[0], "refused") << report.lines[1];
        EXPECT_NE(report.lines[1].find(path), std::string::npos) << report.lines[1];
        EXPECT_NE(report.lines[1].find(std::strerror(EACCES)), std::string::npos)
            << report.lines[1];
        EXPECT_EQ(contentOf(path), kVariedProfile);
        EXPECT_EQ(names(), std::set<std::string>{"p.xml"});
    }
}

// In the calling child: a mount namespace of its own (a user namespace too, without root), with
// a tmpfs of `size` on `folder`. An empty string when it worked, else why not.
std::string mountSmallDisk(const fs::path &folder, const char *size)
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
        // Files can only be made by an id the namespace maps.
        const auto put = [](const char *file, const std::string &text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool done = fd >= 0 && writeAllTo(fd, text);
            if (fd >= 0)
                ::close(fd);
            return done;
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return std::string("cannot map the user: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    const std::string options = std::string("size=") + size + ",mode=0700";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return {};
}

TEST_F(ProfileFile, FullDiskKeepsTheOldFileAndFreesWhatTheFailedSaveTook)
{
    const fs::path disk = m_dir / "disk";
    ASSERT_TRUE(fs::create_directory(disk));
    const std::string path = (disk / "p.xml").string();
    const Bytes bigger(256 * 1024, 'n');
    // Fits beside the old file only when the failed save has given its space back.
    const Bytes medium = patterned('M', 40 * 1024);

    for (const SaveWay &way : kSaveWays) {
        SCOPED_TRACE(way.name);
        const ChildReport report = runInChild([&]() -> std::vector<std::string> {
            const std::string why = mountSmallDisk(disk, "64k");
            if (!why.empty())
                return {"skip", why};
            if (way.withoutUnnamedFiles && !refuseUnnamedFiles())
                return {"failed", "cannot refuse O_TMPFILE here"};
            std::string error;
            if (!writeFileAtomically(path, kVariedProfile, error))
                return {"failed", "the old profile: " + error};
            const bool written = writeFileAtomically(path, bigger, error);
            Bytes afterFailure;
            std::string readError;
            readFile(path, afterFailure, readError);
            std::string names;
            for (const auto &entry : fs::directory_iterator(disk))
                names += entry.path().filename().string() + "/";
            std::string retryError;
            const bool retried = writeFileAtomically(path, medium, retryError);
            Bytes afterRetry;
            readFile(path, afterRetry, readError);
            return {written ? "written" : "refused", error,
                    afterFailure == kVariedProfile ? "old whole" : "old damaged", names,
                    retried ? (afterRetry == medium ? "retried" : "retry damaged") : retryError};
        });
        ASSERT_TRUE(report.exitedCleanly) << "status " << report.status;
        ASSERT_GE(report.lines.size(), 2u) << joined(report.lines);
        if (report.lines[0] == "skip")
            GTEST_SKIP() << report.lines[1];
        ASSERT_EQ(report.lines.size(), 5u) << joined(report.lines);
        const std::string &error = report.lines[1];
        EXPECT_EQ(report.lines[0], "refused");
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_EQ(report.lines[2], "old whole");
        EXPECT_EQ(report.lines[3], "p.xml/") << "nothing beside the target";
        EXPECT_EQ(report.lines[4], "retried");
    }
}

}  // namespace
}  // namespace cid::profile
