#include "profile/profile.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "base/boxnames.h"
#include "base/files.h"
#include "base/smsentry.h"

namespace cid::profile {

namespace {

// The root holds the settings element and then one element per SMS entry.
constexpr int kAreaCount = 64;
constexpr int kRootParts = 1 + kAreaCount;

struct TextTag {
    SettingsBox box;
    const char *name;
};

// The edit boxes kept in the file, in the order the file lists them.
constexpr std::array<TextTag, 17> kTextTags{{
    {box::Apn, "gprsapn"},
    {box::GprsUser, "gprsusr"},
    {box::GprsPassword, "gprspwd"},
    {box::TelNo1, "edt_alrno1"},
    {box::TelNo2, "edt_alrno2"},
    {box::TelNo3, "edt_alrno3"},
    {box::TelNo4, "edt_alrno4"},
    {box::TelNo5, "edt_alrno5"},
    {box::DevicePassword, "edt_passcode"},
    {box::SimPin, "edt_oldpin"},
    {box::NewSimPin, "edt_newpin"},
    {box::OutputName1, "edt_rname1"},
    {box::OutputName2, "edt_rname2"},
    {box::Server1Address, "edt_gip1"},
    {box::Server1Port, "edt_port1"},
    {box::Server2Address, "edt_gip2"},
    {box::Server2Port, "edt_port2"},
}};

constexpr std::array<const char *, 5> kAlarmTags{"alarmtype1", "alarmtype2", "alarmtype3",
                                                 "alarmtype4", "alarmtype5"};
constexpr const char *kProtocolTag = "ptltype";
constexpr std::array<const char *, 3> kAreaAttributes{"partition", "zones", "messages"};

// ---- writing ----

// The five markup characters as their entities, and the control bytes 0x00..0x1F and 0x7F as
// decimal character references ("&#13;"), so that a reader's line-end and whitespace handling
// cannot change them and a 0x00 byte never stands in the file. Every other byte is written as
// it stands: texts are the code page's bytes.
void appendEscaped(Bytes &out, BytesView text)
{
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                if (b < 0x20 || b == 0x7F)
                    out += "&#" + std::to_string(b) + ';';
                else
                    out += c;
        }
    }
}

void appendLine(Bytes &out, int level, BytesView line)
{
    out.append(static_cast<std::size_t>(level) * 4, ' ');
    out += line;
    out += "\r\n";
}

// One child of the settings element: an empty value closes its own tag.
void appendTextElement(Bytes &out, const char *name, BytesView value)
{
    out.append(8, ' ');
    out += '<';
    out += name;
    if (value.empty()) {
        out += "/>\r\n";
        return;
    }
    out += '>';
    appendEscaped(out, value);
    out += "</";
    out += name;
    out += ">\r\n";
}

// ---- reading ----

bool sameNameIgnoringCase(const char *name, std::string_view wanted)
{
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i == wanted.size())
            return false;
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(name[i]) != lower(wanted[i]))
            return false;
    }
    return i == wanted.size();
}

pugi::xml_node childElement(pugi::xml_node parent, std::string_view name)
{
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && sameNameIgnoringCase(child.name(), name))
            return child;
    }
    return {};
}

// Text as the file's bytes stand for it, with, for each byte, whether it stood in the file as
// it is (true) or came from a character reference or an entity (false).
struct DecodedText {
    Bytes bytes;
    std::vector<bool> literal;
    void add(char c, bool asItStands)
    {
        bytes.push_back(c);
        literal.push_back(asItStands);
    }
};

void appendUtf8(DecodedText &out, std::uint32_t code)
{
    const auto put = [&out](std::uint32_t b) { out.add(static_cast<char>(b), false); };
    if (code < 0x800) {
        put(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
    }
    put(0x80 | (code & 0x3F));
}

// The code of the character reference at the start of `raw` ("&#13;", "&#x0D;") and its length
// in the file; nothing when `raw` does not start with a whole one.
std::optional<std::pair<std::uint32_t, std::size_t>> characterReference(BytesView raw)
{
    if (!raw.starts_with("&#"))
        return std::nullopt;
    const bool hex = raw.size() > 2 && raw[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    const std::size_t first = i;
    std::uint32_t code = 0;
    for (; i < raw.size() && raw[i] != ';'; ++i) {
        const int digit = hexDigitValue(raw[i]);
        if (digit < 0 || (!hex && digit > 9))
            return std::nullopt;
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (code > 0x10FFFF)
            return std::nullopt;
    }
    if (i == first || i == raw.size())
        return std::nullopt;
    return std::pair{code, i + 1};
}

constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{{
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&quot;", '"'},
    {"&apos;", '\''},
}};

// Decodes a piece of text as it stands in the file. A character reference below 0x80 gives
// that byte (0x00 and the control bytes included: this is how the writer keeps them); one from
// 0x80 up gives the character's UTF-8 bytes, as files have always been read; the five entities
// give their characters; an '&' that starts none of these stays as it is. Literal line ends
// and tabs are normalised as XML has them, so that hand-made and older files read as they
// always have: in an attribute value CR LF, CR, LF and TAB become one space each (CR LF
// counting as one); in an element's text CR LF and a lone CR become LF.
void decodeInto(DecodedText &out, BytesView raw, XmlPlace place)
{
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '&') {
            if (auto reference = characterReference(raw.substr(i))) {
                const auto [code, length] = *reference;
                if (code < 0x80)
                    out.add(static_cast<char>(code), false);
                else
                    appendUtf8(out, code);
                i += length;
                continue;
            }
            bool entity = false;
            for (const auto &[name, value] : kEntities) {
                if (raw.substr(i).starts_with(name)) {
                    out.add(value, false);
                    i += name.size();
                    entity = true;
                    break;
                }
            }
            if (entity)
                continue;
        }
        const bool crLf = c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n';
        if (place == XmlPlace::Attribute && (c == '\r' || c == '\n' || c == '\t'))
            out.add(' ', true);
        else if (place == XmlPlace::Text && c == '\r')
            out.add('\n', true);
        else
            out.add(c, true);
        i += crLf ? 2 : 1;
    }
}

// The element's own text: its text and CDATA pieces in order (a comment between them is not
// kept by the parser, so "a<!--x-->b" reads as "ab"). Text inside nested elements is not the
// element's own. Blanks at both ends go, however they are written, and so do control bytes
// that stand in the file as they are (the line breaks and indentation of a hand-made file);
// a control byte written as a reference, as this program writes it, is part of the text.
Bytes elementText(pugi::xml_node settings, std::string_view name)
{
    const pugi::xml_node element = childElement(settings, name);
    DecodedText text;
    for (pugi::xml_node piece : element.children()) {
        if (piece.type() == pugi::node_pcdata) {
            decodeInto(text, piece.value(), XmlPlace::Text);
        } else if (piece.type() == pugi::node_cdata) {
            // Markup is not recognised inside CDATA; line ends are normalised all the same.
            const BytesView raw = piece.value();
            for (std::size_t i = 0; i < raw.size(); ++i) {
                const bool crLf = raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n';
                text.add(raw[i] == '\r' ? '\n' : raw[i], true);
                i += crLf ? 1 : 0;
            }
        }
    }
    const auto trimmed = [&text](std::size_t i) {
        const std::uint8_t b = byteAt(text.bytes, i);
        return b == 0x20 || (b < 0x20 && text.literal[i]);
    };
    std::size_t begin = 0;
    std::size_t end = text.bytes.size();
    while (begin < end && trimmed(begin))
        ++begin;
    while (end > begin && trimmed(end - 1))
        --end;
    return text.bytes.substr(begin, end - begin);
}

// Whole text as an optionally signed decimal integer that fits an int; anything else is none.
std::optional<int> decimal(BytesView text)
{
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-'))
        return std::nullopt;
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, err] = std::from_chars(text.data(), end, value, 10);
    if (err != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

Bytes attributeValue(pugi::xml_node element, std::string_view name)
{
    for (pugi::xml_attribute attribute : element.attributes()) {
        if (sameNameIgnoringCase(attribute.name(), name))
            return xmlUnescape(attribute.value(), XmlPlace::Attribute);
    }
    return {};
}

// Everything a load will put into the forms, gathered before the first control changes.
struct ProfileValues {
    std::vector<std::string> missing;
    std::vector<std::string> outOfRange;
    std::array<Bytes, kTextTags.size()> texts;
    std::array<std::uint8_t, 5> flags{};
    int protocolIndex = 0;
    std::array<std::array<Bytes, 3>, kAreaCount> areas;
};

// The parser only finds the structure: it neither decodes references and entities nor
// normalises line ends or whitespace, which decodeInto() does (the parser's own decoding ends a
// text at a "&#0;"). The declaration says utf-8 but the texts are the code page's bytes, so no
// encoding is detected or converted. Comments, processing instructions and the DOCTYPE are
// skipped by the parser and so take no position among the root's children.
constexpr unsigned kParseOptions = pugi::parse_cdata;

std::optional<std::string> readValues(BytesView content, ProfileValues &values, bool withSms)
{
    // The parser stops at a 0x00 byte, which XML forbids anyway; say so rather than let it
    // quietly ignore what follows or report a misleading tag mismatch.
    if (const std::size_t nul = content.find('\0'); nul != BytesView::npos)
        return "not a well-formed XML file: a 0x00 byte at offset " + std::to_string(nul);

    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(content.data(), content.size(), kParseOptions, pugi::encoding_utf8);
    if (parsed.status == pugi::status_no_document_element)
        return std::string("the file holds no XML element");
    if (parsed.status == pugi::status_out_of_memory)
        return std::string("not enough memory to read the file");
    if (!parsed)
        return std::string("not a well-formed XML file: ") + parsed.description() + " at offset " +
               std::to_string(parsed.offset);

    // The parser accepts several top-level elements; a document has exactly one.
    int roots = 0;
    for (pugi::xml_node node : document.children())
        roots += node.type() == pugi::node_element ? 1 : 0;
    if (roots != 1)
        return std::string("not a well-formed XML file: more than one root element");

    // Parts are the root's child elements; text directly under the root takes no position.
    std::vector<pugi::xml_node> parts;
    parts.reserve(kRootParts);
    for (pugi::xml_node child : document.document_element().children()) {
        if (child.type() == pugi::node_element && parts.size() < kRootParts)
            parts.push_back(child);
    }
    if (parts.size() < kRootParts)
        return "the profile has only " + std::to_string(parts.size()) + " of its " +
               std::to_string(kRootParts) + " parts";

    const pugi::xml_node settings = parts[0];
    const auto present = [&](const char *name) {
        if (childElement(settings, name))
            return true;
        values.missing.push_back(name);
        return false;
    };
    for (std::size_t i = 0; i < kTextTags.size(); ++i) {
        // The new PIN is never taken from a file, so a file may well lack it.
        if (kTextTags[i].box == box::NewSimPin || present(kTextTags[i].name))
            values.texts[i] = elementText(settings, kTextTags[i].name);
    }
    // Values keep the load's old reading (the low 8 bits of a number, 0 for what is none), so a
    // window shows what it always showed; what is out of range is listed besides.
    for (std::size_t n = 0; n < kAlarmTags.size(); ++n) {
        if (!present(kAlarmTags[n]))
            continue;
        const std::optional<int> number = decimal(elementText(settings, kAlarmTags[n]));
        if (!number || *number < 0 || *number > 255)
            values.outOfRange.push_back(kAlarmTags[n]);
        values.flags[n] =
            static_cast<std::uint8_t>(static_cast<unsigned>(number.value_or(0)) & 0xFFu);
    }
    if (present(kProtocolTag)) {
        const std::optional<int> index = decimal(elementText(settings, kProtocolTag));
        // -1 is what a page with nothing selected saves.
        if (!index || *index < -1 || *index > 1)
            values.outOfRange.push_back(kProtocolTag);
        values.protocolIndex = index.value_or(0);
    }
    for (int entry = 0; entry < kAreaCount; ++entry) {
        const pugi::xml_node area = parts[static_cast<std::size_t>(entry) + 1];
        for (std::size_t a = 0; a < kAreaAttributes.size(); ++a)
            values.areas[static_cast<std::size_t>(entry)][a] =
                attributeValue(area, kAreaAttributes[a]);
    }
    // An entry that could never be written is refused here, where the file is named, rather
    // than when the table is sent.
    for (int entry = 0; withSms && entry < kAreaCount; ++entry) {
        const auto &cells = values.areas[static_cast<std::size_t>(entry)];
        if (const char cell = smsControlByteCell(cells[0], cells[1], cells[2]))
            return smsControlByteMessage(entry, cell);
    }
    return std::nullopt;
}

}  // namespace

Bytes xmlUnescape(BytesView raw, XmlPlace place)
{
    DecodedText out;
    decodeInto(out, raw, place);
    return std::move(out.bytes);
}

Bytes saveProfile(const SettingsForm &settings, const AreaCells &cells)
{
    Bytes out;
    appendLine(out, 0, R"(<?xml version="1.0" encoding="utf-8"?>)");
    appendLine(out, 0, "<MyRoot>");
    appendLine(out, 1, "<systeminf>");
    for (const TextTag &tag : kTextTags)
        appendTextElement(out, tag.name, settings.text(tag.box));
    for (int n = 1; n <= 5; ++n)
        appendTextElement(out, kAlarmTags[static_cast<std::size_t>(n - 1)],
                          std::to_string(xmlalarmbyte(settings, n)));
    appendTextElement(out, kProtocolTag, std::to_string(settings.protocolIndex()));
    appendLine(out, 1, "</systeminf>");

    for (int entry = 0; entry < kAreaCount; ++entry) {
        const AreaPosition at = areaPosition(entry);
        Bytes line = "<area" + std::to_string(entry + 1);
        for (int a = 0; a < 3; ++a) {
            line += ' ';
            line += kAreaAttributes[static_cast<std::size_t>(a)];
            line += "=\"";
            appendEscaped(line, cells.cell(at.column + a, at.row));
            line += '"';
        }
        line += "/>";
        appendLine(out, 1, line);
    }
    appendLine(out, 0, "</MyRoot>");
    return out;
}

Expected<ProfileLoad> loadProfile(BytesView content, SettingsForm &settings, AreaCells &cells,
                                  bool withSms)
{
    ProfileValues values;
    if (std::optional<std::string> refusal = readValues(content, values, withSms))
        return makeError(ErrorKind::Format, std::move(*refusal));

    for (std::size_t i = 0; i < kTextTags.size(); ++i) {
        // The new PIN is written for the record's sake but never taken back from a file.
        if (kTextTags[i].box != box::NewSimPin)
            settings.setText(kTextTags[i].box, values.texts[i]);
    }
    for (int n = 1; n <= 5; ++n)
        xmlgainalarm(settings, n, values.flags[static_cast<std::size_t>(n - 1)]);
    settings.setProtocolIndex(values.protocolIndex);
    for (int entry = 0; entry < kAreaCount; ++entry) {
        const AreaPosition at = areaPosition(entry);
        for (int a = 0; a < 3; ++a)
            cells.setCell(
                at.column + a, at.row,
                values.areas[static_cast<std::size_t>(entry)][static_cast<std::size_t>(a)]);
    }
    return ProfileLoad{std::move(values.missing), std::move(values.outOfRange)};
}

ProfileElement profileElement(std::string_view name)
{
    ProfileElement element;
    for (const TextTag &tag : kTextTags) {
        if (name == tag.name)
            element.box = tag.box;
    }
    for (std::size_t n = 0; n < kAlarmTags.size(); ++n) {
        if (name == kAlarmTags[n])
            element.tickNumber = static_cast<int>(n) + 1;
    }
    element.protocol = name == kProtocolTag;
    return element;
}

std::uint8_t xmlalarmbyte(const SettingsForm &settings, int number)
{
    if (number < 1 || number > 5)
        return 0;
    unsigned flags = 0;
    for (int column = 1; column <= 8; ++column) {
        if (settings.tick(number, column))
            flags |= 1u << (column - 1);
    }
    return static_cast<std::uint8_t>(flags);
}

void xmlgainalarm(SettingsForm &settings, int number, std::uint8_t flags)
{
    if (number < 1 || number > 5)
        return;
    for (int column = 1; column <= 8; ++column) {
        if (flags & (1u << (column - 1)))
            settings.setTick(number, column, true);
    }
}

Expected<Bytes> readProfileFile(const std::string &path)
{
    return readRegularFile(path, kProfileSizeLimit);
}

std::string proposedFileName(std::time_t when)
{
    return timestampedName("configfile", ".xml", when);
}

}  // namespace cid::profile
