#include "profile/profile.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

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
    {SettingsBox::edt_g_apn, "gprsapn"},
    {SettingsBox::edt_g_usr, "gprsusr"},
    {SettingsBox::edt_g_pwd, "gprspwd"},
    {SettingsBox::edt_alrno1, "edt_alrno1"},
    {SettingsBox::edt_alrno2, "edt_alrno2"},
    {SettingsBox::edt_alrno3, "edt_alrno3"},
    {SettingsBox::edt_alrno4, "edt_alrno4"},
    {SettingsBox::edt_alrno5, "edt_alrno5"},
    {SettingsBox::edt_passcode, "edt_passcode"},
    {SettingsBox::edt_oldpin, "edt_oldpin"},
    {SettingsBox::edt_newpin, "edt_newpin"},
    {SettingsBox::edt_rname1, "edt_rname1"},
    {SettingsBox::edt_rname2, "edt_rname2"},
    {SettingsBox::edt_gip1, "edt_gip1"},
    {SettingsBox::edt_port1, "edt_port1"},
    {SettingsBox::edt_gip2, "edt_gip2"},
    {SettingsBox::edt_port2, "edt_port2"},
}};

constexpr std::array<const char *, 5> kAlarmTags{"alarmtype1", "alarmtype2", "alarmtype3",
                                                 "alarmtype4", "alarmtype5"};
constexpr const char *kProtocolTag = "ptltype";
constexpr std::array<const char *, 3> kAreaAttributes{"partition", "zones", "messages"};

// ---- writing ----

void appendEscaped(Bytes &out, BytesView text)
{
    for (char c : text) {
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

// The element's own text: its text and CDATA pieces in order (a comment between them is not
// kept by the parser, so "a<!--x-->b" reads as "ab"), trimmed of blanks and control bytes at
// both ends. Text inside nested elements is not the element's own.
Bytes elementText(pugi::xml_node settings, std::string_view name)
{
    const pugi::xml_node element = childElement(settings, name);
    Bytes text;
    for (pugi::xml_node piece : element.children()) {
        if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
            text += piece.value();
    }
    return trimControl(text);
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
            return attribute.value();
    }
    return {};
}

// Everything a load will put into the forms, gathered before the first control changes.
struct ProfileValues {
    std::array<Bytes, kTextTags.size()> texts;
    std::array<std::uint8_t, 5> flags{};
    int protocolIndex = 0;
    std::array<std::array<Bytes, 3>, kAreaCount> areas;
};

// Parsing keeps every byte as it stands: the declaration says utf-8 but the texts are the code
// page's bytes, so no encoding is detected or converted, and neither line ends nor whitespace
// in attribute values are normalised (a CR or tab inside a text comes back as it was saved).
// Comments, processing instructions and the DOCTYPE are skipped by the parser and so take no
// position among the root's children; entities are not expanded beyond the five and numeric
// references.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes;

std::optional<std::string> readValues(BytesView content, ProfileValues &values)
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
    for (std::size_t i = 0; i < kTextTags.size(); ++i)
        values.texts[i] = elementText(settings, kTextTags[i].name);
    for (std::size_t n = 0; n < kAlarmTags.size(); ++n) {
        const int number = decimal(elementText(settings, kAlarmTags[n])).value_or(0);
        values.flags[n] = static_cast<std::uint8_t>(static_cast<unsigned>(number) & 0xFFu);
    }
    values.protocolIndex = decimal(elementText(settings, kProtocolTag)).value_or(0);
    for (int entry = 0; entry < kAreaCount; ++entry) {
        const pugi::xml_node area = parts[static_cast<std::size_t>(entry) + 1];
        for (std::size_t a = 0; a < kAreaAttributes.size(); ++a)
            values.areas[static_cast<std::size_t>(entry)][a] =
                attributeValue(area, kAreaAttributes[a]);
    }
    return std::nullopt;
}

}  // namespace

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

LoadResult loadProfile(BytesView content, SettingsForm &settings, AreaCells &cells)
{
    ProfileValues values;
    if (std::optional<std::string> refusal = readValues(content, values))
        return {false, std::move(*refusal)};

    for (std::size_t i = 0; i < kTextTags.size(); ++i) {
        // The new PIN is written for the record's sake but never taken back from a file.
        if (kTextTags[i].box != SettingsBox::edt_newpin)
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
    return {true, {}};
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

std::string proposedFileName(std::time_t when)
{
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr)
        return "configfile.xml";
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string("configfile") + stamp + ".xml";
}

}  // namespace cid::profile
