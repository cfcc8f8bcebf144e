/*
 * Checks the profile XML against HeadlessForms in both directions: saveProfile turns the settings
 * boxes, event ticks, protocol index and 64 SMS entries into a file compared byte for byte with
 * fixed files under profile/data, and loadProfile reads a file back into forms and returns a
 * ProfileLoad that lists missing and out-of-range settings elements. document(),
 * areasWithPartition() and withArea() build or alter files from pieces, so load tests can feed
 * renamed, malformed or partial parts. Each test makes its own forms, and test::pictureOf with
 * test::differences compares whole forms, which is how a refused file is shown to change nothing.
 * xmlalarmbyte and xmlgainalarm convert between ticks and event flag bytes.
 */
#include "profile/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "protocol/headlessforms.h"
#include "support/expected.h"
#include "support/sampleforms.h"
#include "support/scratch.h"
#include "support/testdata.h"

namespace cid::profile {
namespace {

using namespace std::string_literals;

// ---- expected files, kept byte for byte beside this test ----

// The forms as the program starts: password, both ports, first protocol item, no ticks, an
// empty grid apart from headings and entry numbers (which the file does not hold).
const Bytes &startUpProfile()
{
    // A function-local static reads the file on the first call only, and the returned reference
    // stays valid for every later test.
    static const Bytes profile = test::testData("profile/data/startup.xml");
    return profile;
}

// The forms of test::fillVaried().
const Bytes &variedProfile()
{
    // Read once like the start-up file; fillVaried must produce exactly these bytes or both save
    // tests fail.
    static const Bytes profile = test::testData("profile/data/varied.xml");
    return profile;
}

// A document for load tests: the given root children between the declaration and the end tag.
Bytes document(BytesView settings, BytesView areas)
{
    // The parts are pasted in as given, so a test can pass a settings part under another name or
    // areas lacking attributes; the CR LF ends match the ones the save writes.
    return Bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<MyRoot>\r\n") + Bytes(settings) +
           Bytes(areas) + "</MyRoot>\r\n";
}

// The 64 area elements, each holding `partition` and nothing else.
Bytes areasWithPartition(BytesView partition)
{
    Bytes out;
    // Numbering starts at 1 because the elements are named area1 to area64.
    for (int i = 1; i <= 64; ++i)
        out += "<area" + std::to_string(i) + " partition=\"" + Bytes(partition) + "\"/>\r\n";
    return out;
}

// `profile` with the attributes of area element `number` (1..64) replaced by `attributes`.
Bytes withArea(const Bytes &profile, int number, BytesView attributes)
{
    // The trailing space keeps "<area1 " from matching "<area10 " or "<area12 ", so number 1 picks
    // only the first area.
    const Bytes start = "<area" + std::to_string(number) + " ";
    const std::size_t at = profile.find(start);
    // The search for "/>" starts at the area's tag, so it finds the end of that same element; the
    // area is assumed present and self-closing, as the save writes it.
    const std::size_t end = profile.find("/>", at);
    // The tag name and its space are kept, everything up to "/>" is swapped for the new
    // attributes, and the rest of the file follows unchanged.
    return profile.substr(0, at + start.size()) + Bytes(attributes) + profile.substr(end);
}

// ---- saving ----

TEST(ProfileSave, StartUpFormsGiveTheFixedFile)
{
    // The password box starts with this override when it is set.
    ::unsetenv("CIDCONF_DEVICE_PASSWORD");
    // Every test passes the one HeadlessForms object for both form arguments of saveProfile and
    // loadProfile.
    HeadlessForms forms;
    EXPECT_EQ(saveProfile(forms, forms), startUpProfile());
}

TEST(ProfileSave, VariedFormsGiveTheFixedFile)
{
    HeadlessForms forms;
    test::fillVaried(forms, forms);
    const Bytes saved = saveProfile(forms, forms);
    EXPECT_EQ(saved, variedProfile());
    // On a mismatch, the first differing offset is easier to read than two long dumps.
    const auto mismatch =
        std::mismatch(saved.begin(), saved.end(), variedProfile().begin(), variedProfile().end());
    // mismatch.first reaches saved.end() when saved is a prefix of the expected file, so a short
    // file passes this check and only the EXPECT_EQ above reports it.
    EXPECT_EQ(mismatch.first, saved.end())
        << "first difference at offset " << (mismatch.first - saved.begin());
}

// Beside the five entities, the control bytes are the only ones not written as they stand: as
// decimal references, so that no reader's line-end or whitespace handling can touch them and a
// 0x00 byte never stands in the file.
TEST(ProfileSave, ControlBytesAreWrittenAsReferencesAndOtherBytesAsTheyStand)
{
    struct Case {
        Bytes text;
        Bytes written;
    };
    // Each text goes into both a settings box and an SMS message cell, so both the element-text
    // and the attribute writers are checked on the same bytes.
    const Case cases[] = {
        {"a\0b"s, "a&#0;b"},
        {"\r\n", "&#13;&#10;"},
        {"\t \x01\x1F", "&#9; &#1;&#31;"},
        {"x\x7F", "x&#127;"},
        {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
        {"&#13;", "&amp;#13;"},
        {" \x20~\x80\xB7\xC0\xFF", " \x20~\x80\xB7\xC0\xFF"},
    };
    for (const Case &c : cases) {
        HeadlessForms forms;
        forms.setText(SettingsBox::edt_rname1, c.text);
        // Cell (11, 14) is the message of entry 63, which is why the second check looks at area64.
        forms.setCell(11, 14, c.text);  // the message of entry 63
        const Bytes saved = saveProfile(forms, forms);
        // Settings elements are indented eight spaces and areas four, each line ending in CR LF.
        EXPECT_NE(saved.find("        <edt_rname1>" + c.written + "</edt_rname1>\r\n"), Bytes::npos)
            << toHexDigits(c.text);
        // Partition and zones are empty because fresh forms hold nothing in entry 63's other
        // cells.
        EXPECT_NE(saved.find("    <area64 partition=\"\" zones=\"\" messages=\"" + c.written +
                             "\"/>\r\n"),
                  Bytes::npos)
            << toHexDigits(c.text);
    }
}

TEST(ProfileSave, ProtocolIndexIsWrittenAsItsNumber)
{
    // -1, no item selected, is written as its number like the others rather than left out.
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
    // Each of the 40 single ticks is checked against all five bytes; for example tick 3_2 gives 1
    // << 1 = 0x02 in number 3's byte and 0 in the other four.
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k) {
            HeadlessForms ticked;
            ticked.setTick(n, k, true);
            for (int m = 1; m <= 5; ++m)
                EXPECT_EQ(xmlalarmbyte(ticked, m), m == n ? 1u << (k - 1) : 0u)
                    << "tick " << n << "_" << k << ", number " << m;

            // The reverse direction: setting only bit k-1 of number n's byte must tick column k of
            // number n and nothing else among the 40 ticks.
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

// Ticks 3_2 and 3_7 make 0x02 | 0x40 = 0x42; gaining 0x81 adds columns 1 and 8 to give 0xC3, and
// gaining 0x00 leaves all four ticks set.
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
    test::fillVaried(source, source);
    HeadlessForms target;
    // These target values show what the load must leave alone: the new PIN and Edit1 stay, while
    // the protocol index 1 is replaced by the file's.
    target.setText(SettingsBox::edt_newpin, "7777");
    target.setText(SettingsBox::Edit1, "F");
    target.setProtocolIndex(1);

    // Starting from the target's picture means anything not overwritten below is expected to keep
    // the target's value after the load.
    test::FormsPicture expected = test::pictureOf(target, target);
    const test::FormsPicture saved = test::pictureOf(source, source);
    // These boxes come back exactly as the source holds them.
    for (SettingsBox box :
         {SettingsBox::edt_g_usr, SettingsBox::edt_g_pwd, SettingsBox::edt_alrno1,
          SettingsBox::edt_alrno3, SettingsBox::edt_alrno4, SettingsBox::edt_alrno5,
          SettingsBox::edt_passcode, SettingsBox::edt_oldpin, SettingsBox::edt_rname1,
          SettingsBox::edt_rname2, SettingsBox::edt_gip1, SettingsBox::edt_port1,
          SettingsBox::edt_gip2})
        expected.box(box) = source.text(box);
    // Texts lose blanks at their ends on the way through the file; control bytes there, written
    // as references, stay.
    expected.box(SettingsBox::edt_g_apn) = "cmnet";
    expected.box(SettingsBox::edt_alrno2) = "\t+86 139\x01";
    expected.box(SettingsBox::edt_port2) = "7000";
    // The file's flag bytes replace the target's ticks; the target starts with none, so the
    // source's ticks are what remains.
    expected.ticks = saved.ticks;
    expected.protocol = -1;
    // Only the 64 entries travel: headings, SN labels and cells outside the entries stay.
    for (int e = 0; e < 64; ++e) {
        // areaPosition gives the column and row of an entry's first cell; its partition, zones and
        // message sit in that column and the next two.
        const AreaPosition at = areaPosition(e);
        for (int c = 0; c < 3; ++c)
            expected.cell(at.column + c, at.row) = source.cell(at.column + c, at.row);
    }

    // The source is saved and the bytes loaded straight into the target, with no file on disk.
    const Expected<ProfileLoad> result = loadProfile(saveProfile(source, source), target, target);
    ASSERT_TRUE(test::succeeded(result));
    // differences gives an empty text when the two pictures match, and otherwise names what
    // differs.
    EXPECT_EQ(test::differences(expected, test::pictureOf(target, target)), "");
}

// Loading ORs each file byte into the ticks: number 1 becomes 0x01 | 0x04 from the file plus 0x02
// already ticked, 0x07, and number 5's 0x80 stays because the file's byte for it is 0.
TEST(ProfileLoad, TicksTheFileDoesNotSetStayTicked)
{
    HeadlessForms source;
    source.setTick(1, 1, true);
    source.setTick(1, 3, true);
    HeadlessForms target;
    target.setTick(1, 2, true);
    target.setTick(5, 8, true);

    ASSERT_TRUE(test::succeeded(loadProfile(saveProfile(source, source), target, target)));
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
        // Comments and processing instructions between areas must not count as entries.
        areas += "<!-- entry " + std::to_string(i - 1) + " --><?note x?>\r\n";
        // Names X99 down to X36 show areas are taken by position; the expected "p" shows the first
        // of the two partition attributes is the one used.
        areas += "<X" + std::to_string(100 - i) + " MESSAGES=\"m" + std::to_string(i) +
                 "\" Zones=\"z\" PARTITION=\"p\" partition=\"second\"/>\r\n";
    }
    // The first gprsusr wins over the repeated one; gprspwd joins its text pieces, skips the
    // comment, takes the CDATA as it stands and decodes &amp;, giving "abcd&e<f&".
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
    // Set beforehand so the empty result shows the element was read and its nested text ignored,
    // not that the box was left alone.
    forms.setText(SettingsBox::edt_rname1, "before");
    const Expected<ProfileLoad> result = loadProfile(file, forms, forms);
    ASSERT_TRUE(test::succeeded(result));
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
    // Each text here holds literal whitespace and control bytes at its ends and inside.
    const Bytes file = document(
        "<systeminf>\r\n"
        "<gprsapn>\x01\t apn \r\n\x1f</gprsapn>\r\n"
        "<gprsusr>a\rb\r\nc\td\x01"
        "e</gprsusr>\r\n"
        "<alarmtype1>\r\n  3\t</alarmtype1>\r\n"
        "</systeminf>\r\n",
        areas);
    HeadlessForms forms;
    ASSERT_TRUE(test::succeeded(loadProfile(file, forms, forms)));
    // The literal 0x01 and 0x1F at the ends are trimmed with the blanks, unlike the same bytes
    // written as references.
    EXPECT_EQ(forms.text(SettingsBox::edt_g_apn), "apn");
    // Inside a text, line ends written as they are read as XML has them: CR LF and a lone CR
    // as LF. Other bytes stay.
    EXPECT_EQ(forms.text(SettingsBox::edt_g_usr),
              "a\nb\nc\td\x01"
              "e");
    // "\r\n  3\t" is trimmed to "3" before it is read as a number.
    EXPECT_EQ(xmlalarmbyte(forms, 1), 3);
    // In an attribute, a tab or a line end written as it is reads as one space.
    EXPECT_EQ(forms.cell(1, 1), " 1 ");
    EXPECT_EQ(forms.cell(2, 1), " 2");
    // "  msg\t\r\n" gives "  msg  ": the tab becomes one space and the CR LF pair one more.
    EXPECT_EQ(forms.cell(3, 1), "  msg  ");
}

// References and entities, and literal whitespace, in both places a text stands.
TEST(ProfileLoad, ReferencesGiveTheirBytesAndLiteralWhitespaceIsNormalised)
{
    struct Case {
        Bytes raw;
        Bytes text;       // as an element's text
        Bytes attribute;  // as an attribute's value
    };
    // Each raw text is decoded once as element text and once as an attribute; the two differ only
    // in how literal whitespace is treated.
    const Case cases[] = {
        {"&#0;", "\0"s, "\0"s},
        {"a&#13;&#10;b", "a\r\nb", "a\r\nb"},
        {"&#9;&#x9;&#x0D;&#127;&#31;", "\t\t\r\x7F\x1F", "\t\t\r\x7F\x1F"},
        {"&#65;&#x42;&#32;", "AB ", "AB "},
        // From 128 up a reference gives the character's UTF-8 bytes, as files were always read.
        {"&#128;&#20013;&#x1F600;", "\xC2\x80\xE4\xB8\xAD\xF0\x9F\x98\x80",
         "\xC2\x80\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'", "&<>\"'"},
        {"&amp;#13;", "&#13;", "&#13;"},
        // Whatever is no whole reference or known entity stays as it stands.
        {"&#;&#x;&#12a;&#13&nbsp;&AMP;&", "&#;&#x;&#12a;&#13&nbsp;&AMP;&",
         "&#;&#x;&#12a;&#13&nbsp;&AMP;&"},
        {"&#1114112;&#x110000;", "&#1114112;&#x110000;", "&#1114112;&#x110000;"},
        // Literal whitespace.
        {"a\r\nb\rc\nd\te", "a\nb\nc\nd\te", "a b c d e"},
        {"\r\n\r\n", "\n\n", "  "},
        {"\r\r\n", "\n\n", "  "},
        {"\x01\x7F\xFF", "\x01\x7F\xFF", "\x01\x7F\xFF"},
    };
    for (const Case &c : cases) {
        // Compared as hex digits so a 0x00 or other control byte shows in a failure message.
        EXPECT_EQ(toHexDigits(xmlUnescape(c.raw, XmlPlace::Text)), toHexDigits(c.text)) << c.raw;
        EXPECT_EQ(toHexDigits(xmlUnescape(c.raw, XmlPlace::Attribute)), toHexDigits(c.attribute))
            << c.raw;
    }
}

// What the older program wrote: control bytes, line breaks and tabs as they stand, non-ASCII
// text both as code-page bytes and as references.
TEST(ProfileLoad, AnOlderFileReadsAsItAlwaysHas)
{
    // Area 2 mixes a reference, an entity and raw code-page bytes in one message.
    Bytes areas =
        "<area1 partition=\"1\" zones=\"2\" messages=\"Front\r\ndoor\topen\"/>\r\n"
        "<area2 partition=\"01\" zones=\"002\" messages=\"&#20013;&amp;\xD6\xD0\"/>\r\n";
    for (int i = 3; i <= 64; ++i)
        areas += "<area" + std::to_string(i) + " partition=\"\" zones=\"\" messages=\"\"/>\r\n";
    const Bytes file = document(
        "<systeminf>\r\n"
        "<gprsapn>\tcmnet\r\n</gprsapn>\r\n"
        "<edt_rname1>Arm\r\nDisarm</edt_rname1>\r\n"
        "<edt_rname2>\x01"
        "Exit\x7F</edt_rname2>\r\n"
        "<alarmtype2>\r\n7\r\n</alarmtype2>\r\n"
        "</systeminf>\r\n",
        areas);
    HeadlessForms forms;
    const Expected<ProfileLoad> result = loadProfile(file, forms, forms);
    ASSERT_TRUE(test::succeeded(result));
    EXPECT_EQ(forms.text(SettingsBox::edt_g_apn), "cmnet");
    EXPECT_EQ(forms.text(SettingsBox::edt_rname1), "Arm\nDisarm");
    // The leading literal 0x01 is trimmed but the trailing 0x7F stays.
    EXPECT_EQ(forms.text(SettingsBox::edt_rname2), "Exit\x7F");
    EXPECT_EQ(xmlalarmbyte(forms, 2), 7);
    // A line break or tab in an SMS text was always read as a space: such a file still loads.
    EXPECT_EQ(forms.cell(3, 1), "Front door open");
    // The reference becomes its UTF-8 bytes while the raw code-page bytes pass through unchanged,
    // so one cell can hold both.
    EXPECT_EQ(forms.cell(3, 2), "\xE4\xB8\xAD&\xD6\xD0");
}

// Whatever the forms hold, within what an SMS entry may hold, the file brings back byte for
// byte; blanks at the ends of a settings text are the one thing it does not keep.
TEST(ProfileRoundTrip, EveryByteInEveryTextComesBack)
{
    const std::vector<SettingsBox> loaded = {
        SettingsBox::edt_passcode, SettingsBox::edt_oldpin, SettingsBox::edt_gip1,
        SettingsBox::edt_port1,    SettingsBox::edt_gip2,   SettingsBox::edt_port2,
        SettingsBox::edt_g_apn,    SettingsBox::edt_g_usr,  SettingsBox::edt_g_pwd,
        SettingsBox::edt_alrno1,   SettingsBox::edt_alrno2, SettingsBox::edt_alrno3,
        SettingsBox::edt_alrno4,   SettingsBox::edt_alrno5, SettingsBox::edt_rname1,
        SettingsBox::edt_rname2,
    };
    // All 256 byte values go through save and load, each in its own forms.
    for (int value = 0; value <= 0xFF; ++value) {
        const Bytes b(1, static_cast<char>(value));
        const bool control = value < 0x20 || value == 0x7F;
        HeadlessForms source;
        // At both ends, doubled in the middle, alone.
        for (SettingsBox box : loaded)
            source.setText(box, b + "x" + b + b + "y" + b);
        // The old PIN holds the byte alone, so for a space it comes back empty.
        source.setText(SettingsBox::edt_oldpin, b);
        for (int entry = 0; entry < 64; ++entry) {
            const AreaPosition at = areaPosition(entry);
            if (control) {
                // Only at the message's ends, where the write trims them.
                source.setCell(at.column, at.row, "12");
                source.setCell(at.column + 1, at.row, "345");
                source.setCell(at.column + 2, at.row, value == 0x7F ? "m" : b + b + "m" + b);
            } else {
                source.setCell(at.column, at.row, b + b);
                source.setCell(at.column + 1, at.row, b + "1" + b);
                source.setCell(at.column + 2, at.row, b + "m" + b + b + "z" + b);
            }
        }
        test::FormsPicture expected = test::pictureOf(source, source);
        // Only a space is lost, and only at the ends of settings texts: " x  y " comes back "x
        // y"; the SMS cells keep theirs because attributes are not trimmed.
        if (value == ' ') {
            for (SettingsBox box : loaded)
                expected.box(box) = "x  y";
            expected.box(SettingsBox::edt_oldpin) = "";
        }

        const Bytes saved = saveProfile(source, source);
        // Even for value 0 the saved file holds no 0x00 byte, since it is written as a reference.
        EXPECT_EQ(saved.find('\0'), Bytes::npos) << value;
        HeadlessForms target;
        // The file does not carry the new PIN or Edit1, so the target is given the source's values
        // to make the pictures comparable.
        target.setText(SettingsBox::edt_newpin, source.text(SettingsBox::edt_newpin));
        target.setText(SettingsBox::Edit1, source.text(SettingsBox::Edit1));
        const Expected<ProfileLoad> result = loadProfile(saved, target, target);
        ASSERT_TRUE(test::succeeded(result)) << value;
        EXPECT_EQ(test::differences(expected, test::pictureOf(target, target)), "") << value;
        // Saved again, the file is the same.
        if (value != ' ') {
            EXPECT_EQ(saveProfile(target, target), saved) << value;
        }
    }
}

TEST(ProfileLoad, BytesThatAreNotUtf8ComeBackUnchangedWhateverTheDeclarationSays)
{
    Bytes high;
    // Every byte from 0x80 to 0xFF once, most of which form no valid UTF-8 sequence in this order.
    for (int b = 0x80; b <= 0xFF; ++b)
        high += static_cast<char>(b);
    const Bytes gbk = "\xD6\xD0\xCE\xC4\xB6\xCC\xD0\xC5";  // GBK "Chinese SMS"

    // The same content under a UTF-8 declaration, two others and none at all must load to the same
    // bytes.
    for (const char *declaration :
         {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\" encoding=\"GBK\"?>",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", ""}) {
        // Areas 2 to 64 carry no attributes; only area 1's cells are checked.
        Bytes file = Bytes(declaration) + "\r\n<MyRoot><systeminf><gprsapn>" + gbk +
                     "</gprsapn><edt_alrno1>" + high + "</edt_alrno1></systeminf>\r\n";
        file += "<area1 partition=\"" + high + "\" messages=\"" + gbk + "\"/>\r\n";
        for (int i = 2; i <= 64; ++i)
            file += "<area" + std::to_string(i) + "/>\r\n";
        file += "</MyRoot>\r\n";

        HeadlessForms forms;
        const Expected<ProfileLoad> result = loadProfile(file, forms, forms);
        ASSERT_TRUE(test::succeeded(result)) << declaration;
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
    test::fillVaried(forms, forms);
    forms.setProtocolIndex(1);
    test::FormsPicture expected = test::pictureOf(forms, forms);

    Bytes areas;
    for (int i = 1; i <= 64; ++i)
        areas += "<area" + std::to_string(i) + "/>";
    // The settings part is taken by position, so an element of another name holding nothing reads
    // as a settings part lacking every element.
    ASSERT_TRUE(test::succeeded(loadProfile(document("<NotSettings/>", areas), forms, forms)));

    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto box = static_cast<SettingsBox>(b);
        // The new PIN and Edit1 are the only boxes the load never touches.
        if (box != SettingsBox::edt_newpin && box != SettingsBox::Edit1)
            expected.box(box).clear();
    }
    // With no ptltype element the protocol index becomes 0, not the 1 set before nor -1.
    expected.protocol = 0;
    for (int e = 0; e < 64; ++e) {
        const AreaPosition at = areaPosition(e);
        for (int c = 0; c < 3; ++c)
            expected.cell(at.column + c, at.row).clear();
    }
    EXPECT_EQ(test::differences(expected, test::pictureOf(forms, forms)), "");
}

TEST(ProfileLoad, NumbersAreWholeDecimalTextsOrZeroAndWhatIsOutOfRangeIsListed)
{
    struct Case {
        const char *element;  // nullptr: the element is missing
        std::uint8_t flags;   // what alarmtype1 with this text ticks
        int protocol;         // what ptltype with this text selects
        const char *listed;   // the elements listed out of range ("m": both listed missing)
    };
    // For example "300" gives 300 & 0xFF = 44 ticks and no protocol item, and "+7" is accepted as
    // 7 while "+-1" is not a number.
    const Case cases[] = {
        {"5", 5, -1, "ptltype"},                   // no item 5
        {"1", 1, 1, ""},                           //
        {"0", 0, 0, ""},                           //
        {"-1", 255, -1, "alarmtype1"},             // low 8 bits of -1; -1 selects nothing
        {"300", 44, -1, "alarmtype1 ptltype"},     // 300 & 0xFF
        {"255", 255, -1, "ptltype"},               //
        {"+7", 7, -1, "ptltype"},                  //
        {"0017", 17, -1, "ptltype"},               //
        {"5x", 0, 0, "alarmtype1 ptltype"},        // not a number
        {"x5", 0, 0, "alarmtype1 ptltype"},        //
        {"all", 0, 0, "alarmtype1 ptltype"},       //
        {"1 2", 0, 0, "alarmtype1 ptltype"},       //
        {"0x10", 0, 0, "alarmtype1 ptltype"},      //
        {"+-1", 0, 0, "alarmtype1 ptltype"},       //
        {"", 0, 0, "alarmtype1 ptltype"},          // empty element
        {"99999999999", 0, 0, "alarmtype1 ptltype"},  // does not fit
        {nullptr, 0, 0, "m"},                      // missing
    };
    // The names are joined with single spaces in the order the load lists them, alarmtype1 before
    // ptltype.
    const auto joined = [](const std::vector<std::string> &names) {
        std::string out;
        for (const std::string &n : names)
            out += (out.empty() ? "" : " ") + n;
        return out;
    };
    for (const Case &c : cases) {
        // The same text goes into both elements, so one case covers the flag byte and the protocol
        // index.
        const Bytes settings = c.element == nullptr
                                   ? Bytes("<systeminf/>")
                                   : "<systeminf><alarmtype1>" + Bytes(c.element) +
                                         "</alarmtype1><ptltype>" + Bytes(c.element) +
                                         "</ptltype></systeminf>";
        HeadlessForms forms;
        // Set to 1 beforehand so a result of 0 shows the load wrote the index.
        forms.setProtocolIndex(1);
        const Expected<ProfileLoad> loaded =
            loadProfile(document(settings, areasWithPartition("")), forms, forms);
        ASSERT_TRUE(test::succeeded(loaded));
        const char *label = c.element == nullptr ? "(missing)" : c.element;
        EXPECT_EQ(xmlalarmbyte(forms, 1), c.flags) << label;
        EXPECT_EQ(forms.protocolIndex(), c.protocol) << label;
        // A missing element is listed as missing, never as out of range.
        if (std::string(c.listed) == "m") {
            EXPECT_TRUE(loaded->outOfRange.empty()) << label;
            EXPECT_NE(std::find(loaded->missing.begin(), loaded->missing.end(), "ptltype"),
                      loaded->missing.end());
        } else {
            EXPECT_EQ(joined(loaded->outOfRange), c.listed) << label;
        }
    }
}

// Only three settings elements are given; the rest must be listed in a fixed order, and the new
// PIN never, since the file does not hold it.
TEST(ProfileLoad, ListsTheSettingsElementsTheFileLacksButNeverTheNewPin)
{
    HeadlessForms forms;
    const Expected<ProfileLoad> loaded =
        loadProfile(document("<systeminf><gprsapn>net</gprsapn><edt_port1>1</edt_port1>"
                             "<alarmtype2>0</alarmtype2></systeminf>",
                             areasWithPartition("")),
                    forms, forms);
    ASSERT_TRUE(test::succeeded(loaded));
    const std::vector<std::string> expected = {
        "gprsusr",    "gprspwd",    "edt_alrno1", "edt_alrno2", "edt_alrno3", "edt_alrno4",
        "edt_alrno5", "edt_passcode", "edt_oldpin", "edt_rname1", "edt_rname2", "edt_gip1",
        "edt_gip2",   "edt_port2",  "alarmtype1", "alarmtype3", "alarmtype4", "alarmtype5",
        "ptltype"};
    EXPECT_EQ(loaded->missing, expected);
    // profileElement looks up an element name and tells what it fills: a box, a tick number, or
    // the protocol index.
    EXPECT_EQ(profileElement("edt_port2").box, SettingsBox::edt_port2);
    EXPECT_EQ(profileElement("alarmtype3").tickNumber, 3);
    EXPECT_TRUE(profileElement("ptltype").protocol);
    // An unknown name gives a result whose box tests false.
    EXPECT_FALSE(profileElement("nothing").box);
}

TEST(ProfileLoad, DeepNestingInsideAPartIsHarmless)
{
    constexpr int kDepth = 200000;
    Bytes deep;
    // Each level adds "<a>" and "</a>", 7 bytes, so 9 per level reserves enough for the whole text
    // plus the "x".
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
    const Expected<ProfileLoad> result = loadProfile(file, forms, forms);
    ASSERT_TRUE(test::succeeded(result));
    EXPECT_EQ(forms.text(SettingsBox::edt_g_apn), "apn");
    // Cell (9, 14) is entry 63's partition, in the last area, so the load has read past the deep
    // part to the end of the file.
    EXPECT_EQ(forms.cell(9, 14), "7");
}

TEST(ProfileLoad, RefusedFilesChangeNothing)
{
    HeadlessForms other;
    test::fillVaried(other, other);
    const Bytes good = saveProfile(other, other);
    // The four-space indent matches the saved file, so this finds area64's line.
    const std::size_t lastArea = good.find("    <area64");

    // 200000 start tags that are never closed.
    Bytes deepUnclosed = "<MyRoot>";
    for (int i = 0; i < 200000; ++i)
        deepUnclosed += "<a>";

    Bytes commentsMakeUpTheCount = good;
    // The root then has 64 element children plus a comment, a processing instruction, text and
    // CDATA, none of which count as parts.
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
        // The write would carry these control bytes to the device, splitting a request.
        {"a factory reset inside an SMS text",
         withArea(good, 8, R"(partition="1" zones="2" messages="hi&#13;&#10;#REFA&#13;&#10;")"),
         "SMS entry 07: the SMS text message holds a control character; delete it"},
        {"one spread over the three cells",
         withArea(good, 64, R"(partition="&#13;&#10;" zones="#RE" messages="FA")"),
         "SMS entry 63: the partition holds a control character; delete it"},
        {"a tab in a zone", withArea(good, 30, R"(partition="1" zones="2&#9;" messages="x")"),
         "SMS entry 29: the zone holds a control character; delete it"},
        {"0x7F at the end of an SMS text",
         withArea(good, 1, "partition=\"1\" zones=\"2\" messages=\"x\x7F\""),
         "SMS entry 00: the SMS text message holds a control character; delete it"},
        {"0x00 in an SMS text", withArea(good, 1, R"(partition="1" zones="2" messages="a&#0;b")"),
         "SMS entry 00: the SMS text message holds a control character; delete it"},
    };

    // The forms hold a value in each kind of place the load fills, so the picture comparison would
    // catch any partial write before the refusal.
    for (const Case &c : cases) {
        HeadlessForms forms;
        forms.setText(SettingsBox::edt_g_apn, "kept");
        forms.setText(SettingsBox::Edit1, "B1");
        forms.setTick(2, 2, true);
        forms.setProtocolIndex(1);
        forms.setCell(1, 1, "34");
        forms.setCell(11, 14, "kept message");
        const test::FormsPicture before = test::pictureOf(forms, forms);

        const Expected<ProfileLoad> result = loadProfile(c.content, forms, forms);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error().kind, ErrorKind::Format) << c.name;
        EXPECT_NE(result.error().message.find(c.reason), std::string::npos)
            << c.name << ": " << result.error().message;
        EXPECT_EQ(test::differences(before, test::pictureOf(forms, forms)), "") << c.name;
    }
}

// ---- file name ----

TEST(ProfileFileName, LocalDateAndTimeInFourteenDigits)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char *name;
    };
    // The name is "configfile", the local date and time as YYYYMMDDhhmmss with zero padding, and
    // ".xml"; 2009-02-03 04:05:06 gives "20090203040506".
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
        // -1 lets mktime decide on daylight saving, so the fields are taken as the local
        // wall-clock time the name must show.
        local.tm_isdst = -1;
        EXPECT_EQ(proposedFileName(std::mktime(&local)), c.name);
    }
}

// ---- reading and writing files ----

TEST(ProfileFile, SavedProfileLoadsBackFromDisk)
{
    const test::ScratchFolder folder("cidconf-profile-");
    HeadlessForms source;
    test::fillVaried(source, source);
    // Time 0 gives a name that is valid whatever the local zone makes of it.
    const std::string path = folder.pathOf(proposedFileName(0));
    ASSERT_TRUE(test::succeeded(writeFileAtomically(path, saveProfile(source, source))));
    const Expected<Bytes> content = readFile(path);
    ASSERT_TRUE(test::succeeded(content));
    // The bytes read back equal the fixed file, so writing and reading pass the profile through
    // unchanged.
    EXPECT_EQ(*content, variedProfile());
}

}  // namespace
}  // namespace cid::profile
