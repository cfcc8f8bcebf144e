/*
 * Holds the width and value kind of each settings box, and checks the settings page and the 64 SMS
 * entries against them. boxLimit finds a box's row in kLimits. boxMayBecome, boxFits and
 * boxAccepts each check a box's text in their own way, and boxCaptionText and boxRuleText give the
 * words for a problem. checkSettingsBoxes and checkSmsCells go through the boxes in page order and
 * the entries 00 to 63. They skip any text that is accepted, or that equals the matching value in
 * returned, and collect an InputProblem for the rest.
 */
#include "base/unitlimits.h"

#include <algorithm>

#include "base/smsentry.h"
#include "base/translate.h"

namespace cid {

namespace {

// boxLimit indexes this array by the box's enum value, so the rows must stay in the enum's numeric
// order. Width is a byte count.
constexpr std::array<BoxLimit, kSettingsBoxCount> kLimits{{
    {SettingsBox::edt_passcode, 4, ValueKind::Password},
    {SettingsBox::edt_oldpin, 6, ValueKind::Pin},
    {SettingsBox::edt_newpin, 6, ValueKind::Pin},
    {SettingsBox::edt_gip1, 32, ValueKind::Host},
    {SettingsBox::edt_port1, 5, ValueKind::Port},
    {SettingsBox::edt_gip2, 32, ValueKind::Host},
    {SettingsBox::edt_port2, 5, ValueKind::Port},
    {SettingsBox::edt_g_apn, 16, ValueKind::Text},
    {SettingsBox::edt_g_usr, 16, ValueKind::Text},
    {SettingsBox::edt_g_pwd, 16, ValueKind::Text},
    {SettingsBox::edt_alrno1, 22, ValueKind::Telephone},
    {SettingsBox::edt_alrno2, 22, ValueKind::Telephone},
    {SettingsBox::edt_alrno3, 22, ValueKind::Telephone},
    {SettingsBox::edt_alrno4, 22, ValueKind::Telephone},
    {SettingsBox::edt_alrno5, 22, ValueKind::Telephone},
    {SettingsBox::edt_rname1, 60, ValueKind::Text},
    {SettingsBox::edt_rname2, 60, ValueKind::Text},
    {SettingsBox::Edit1, 4, ValueKind::Account},
}};

// The page's order: GPRS, telephone numbers, access, outputs, servers.
constexpr SettingsBox kPageOrder[] = {
    SettingsBox::edt_g_apn,   SettingsBox::edt_g_usr,   SettingsBox::edt_g_pwd,
    SettingsBox::edt_alrno1,  SettingsBox::edt_alrno2,  SettingsBox::edt_alrno3,
    SettingsBox::edt_alrno4,  SettingsBox::edt_alrno5,  SettingsBox::edt_passcode,
    SettingsBox::Edit1,       SettingsBox::edt_oldpin,  SettingsBox::edt_newpin,
    SettingsBox::edt_rname1,  SettingsBox::edt_rname2,  SettingsBox::edt_gip1,
    SettingsBox::edt_port1,   SettingsBox::edt_gip2,    SettingsBox::edt_port2,
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The same control test as the SMS check: bytes below 0x20, and 0x7F.
bool isControl(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

bool isHostCharacter(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

// Empty text passes.
bool allOf(BytesView text, bool (*pred)(char))
{
    return std::all_of(text.begin(), text.end(), pred);
}

// Goes through unsigned char so a byte above 0x7F becomes a code point from 0x80 to 0xFF, not a
// sign-extended value; neither passes.
bool isCodeCharacter(char c)
{
    return isSmsCodeCharacter(static_cast<unsigned char>(c));
}

// A host name as a unit's modem resolves it, or a dotted IPv4 address.
bool isHost(BytesView text)
{
    // Empty is accepted, matching the rule text "empty, or ...".
    if (text.empty())
        return true;
    if (!allOf(text, isHostCharacter))
        return false;
    // Ruling these out first means every label and part below is non-empty, so front(), back() and
    // stoi always have something to read.
    if (text.front() == '.' || text.back() == '.' || text.find("..") != BytesView::npos)
        return false;
    // Each label begins and ends with a letter or a digit.
    for (std::size_t start = 0; start <= text.size();) {
        // The last label ends at text.size(); start then goes past the size and the loop ends.
        // "a-b.c" gives the labels "a-b" and "c"; "-a.c" is refused.
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const BytesView label = text.substr(start, dot - start);
        if (label.front() == '-' || label.back() == '-')
            return false;
        start = dot + 1;
    }
    // Digits and dots alone: an address, four numbers of at most 255.
    if (std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '.'; })) {
        int parts = 0;
        for (std::size_t start = 0; start <= text.size(); ++parts) {
            const std::size_t dot = std::min(text.find('.', start), text.size());
            const BytesView part = text.substr(start, dot - start);
            if (part.size() > 3 || std::stoi(std::string(part)) > 255)
                return false;
            start = dot + 1;
        }
        return parts == 4;
    }
    return true;
}

std::optional<unsigned> portNumber(BytesView text)
{
    // At most five digits, so stoul cannot overflow. A value such as "70000" still comes through
    // here; the callers check the 65535 limit.
    if (text.empty() || text.size() > 5 || !allOf(text, isDigit))
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(std::string(text)));
}

bool fits(const BoxLimit &limit, BytesView text)
{
    // A count of bytes, so a two-byte character uses two of the width.
    return text.size() <= limit.width;
}

Bytes trimmedText(BytesView text)
{
    return Bytes(trimControl(text));
}

}  // namespace

const std::array<BoxLimit, kSettingsBoxCount> &boxLimits()
{
    return kLimits;
}

const BoxLimit &boxLimit(SettingsBox box)
{
    return kLimits[static_cast<std::size_t>(box)];
}

std::string boxCaptionText(SettingsBox box, const Words &words)
{
    switch (box) {
        case SettingsBox::edt_passcode:
            return words.translate("cid::InputRules", "Nexo Password");
        case SettingsBox::edt_oldpin:
            return words.translate("cid::InputRules", "Simcard PIN Code");
        case SettingsBox::edt_newpin:
            return words.translate("cid::InputRules", "Newpin");
        case SettingsBox::edt_gip1:
            return words.translate("cid::InputRules", "CMS Server 1 IP/DNS");
        case SettingsBox::edt_port1:
            return words.translate("cid::InputRules", "CMS Server 1 Port");
        case SettingsBox::edt_gip2:
            return words.translate("cid::InputRules", "CMS Server 2 IP/DNS");
        case SettingsBox::edt_port2:
            return words.translate("cid::InputRules", "CMS Server 2 Port");
        case SettingsBox::edt_g_apn:
            return words.translate("cid::InputRules", "APN");
        case SettingsBox::edt_g_usr:
            return words.translate("cid::InputRules", "User Name");
        case SettingsBox::edt_g_pwd:
            return words.translate("cid::InputRules", "User Password");
        case SettingsBox::edt_alrno1:
        case SettingsBox::edt_alrno2:
        case SettingsBox::edt_alrno3:
        case SettingsBox::edt_alrno4:
        case SettingsBox::edt_alrno5:
            // The number comes from the box's distance from edt_alrno1, so edt_alrno3 gives "Tel
            // No.3". This needs the five boxes to be consecutive in the enum.
            return fillArguments(words.translate("cid::InputRules", "Tel No.%1"),
                                 {std::to_string(static_cast<int>(box) -
                                                 static_cast<int>(SettingsBox::edt_alrno1) + 1)});
        case SettingsBox::edt_rname1:
            return words.translate("cid::InputRules", "Output Name 1");
        case SettingsBox::edt_rname2:
            return words.translate("cid::InputRules", "Output Name 2");
        case SettingsBox::Edit1:
            return words.translate("cid::InputRules", "Account Number");
    }
    return {};
}

std::string boxRuleText(SettingsBox box)
{
    const BoxLimit &limit = boxLimit(box);
    switch (limit.kind) {
        case ValueKind::Text:
            // Only Text reads its width from kLimits; the other kinds' rule texts state their
            // numbers themselves.
            return fillArguments(translate("cid::InputRules",
                                           "at most %1 bytes (a Chinese character counts 2), "
                                           "no control characters"),
                                 {std::to_string(limit.width)});
        case ValueKind::Password:
            return translate("cid::InputRules", "exactly 4 digits");
        case ValueKind::Pin:
            return translate("cid::InputRules", "empty, or 4 to 6 digits");
        case ValueKind::Telephone:
            return translate("cid::InputRules",
                             "empty, or at most 22 characters: digits, and \"+\" in front");
        case ValueKind::Host:
            return translate("cid::InputRules",
                             "empty, or an IP address or host name of at most 32 characters: "
                             "letters, digits, \"-\" and \".\"");
        case ValueKind::Port:
            return translate("cid::InputRules", "a whole number from 1 to 65535");
        case ValueKind::Account:
            return translate("cid::InputRules",
                             "empty (the panel's own account number), or 1 to 4 of 0-9, B-F");
    }
    return {};
}

// Checks width and, for Port and Account, the value's shape only. "0" fits a port box here, but
// boxAccepts refuses it.
bool boxFits(SettingsBox box, BytesView text)
{
    const BoxLimit &limit = boxLimit(box);
    if (!fits(limit, text))
        return false;
    if (limit.kind == ValueKind::Port) {
        const auto port = portNumber(text);
        return port && *port <= 65535;
    }
    if (limit.kind == ValueKind::Account)
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return hexDigitValue(c) >= 0; });
    return true;
}

// Lets through values that are not finished yet. For example, password "12" passes here but fails
// boxAccepts, which needs four digits.
bool boxMayBecome(SettingsBox box, BytesView text)
{
    const BoxLimit &limit = boxLimit(box);
    if (!fits(limit, text))
        return false;
    switch (limit.kind) {
        case ValueKind::Text:
            return std::none_of(text.begin(), text.end(), isControl);
        case ValueKind::Password:
        case ValueKind::Pin:
            return allOf(text, isDigit);
        case ValueKind::Telephone:
            // A lone "+" passes here because what follows it is empty; boxAccepts refuses it.
            return allOf(text.starts_with('+') ? text.substr(1) : text, isDigit);
        case ValueKind::Host:
            return allOf(text, isHostCharacter);
        case ValueKind::Port:
            // Empty passes here; boxAccepts needs a number.
            return text.empty() || (portNumber(text) && *portNumber(text) <= 65535);
        case ValueKind::Account:
            return allOf(text, isCodeCharacter);
    }
    return false;
}

bool boxAccepts(SettingsBox box, BytesView text)
{
    if (!boxMayBecome(box, text))
        return false;
    switch (boxLimit(box).kind) {
        case ValueKind::Text:
        case ValueKind::Account:
            return true;
        case ValueKind::Password:
            return text.size() == 4;
        case ValueKind::Pin:
            // Width already caps a PIN at 6, so "123" is refused, while "1234" and "" are
            // accepted.
            return text.empty() || text.size() >= 4;
        case ValueKind::Telephone:
            // "+" alone is refused; "+1" and "1" are accepted.
            return text.empty() || text.size() > (text.starts_with('+') ? 1u : 0u);
        case ValueKind::Host:
            return isHost(text);
        case ValueKind::Port: {
            const auto port = portNumber(text);
            // Empty text gives no number and is refused, and so is 0.
            return port && *port >= 1;
        }
    }
    return false;
}

std::string debugLookRuleText()
{
    return translate("cid::InputRules",
                     "nothing that reads as one of the unit's GPRS debug lines (RecGprs= or "
                     "SendGprs=, a length and a colon): its answer could not be told from them");
}

std::string smsCellRuleText(SmsCell cell)
{
    switch (cell) {
        case SmsCell::Partition:
            return translate("cid::InputRules", "1 or 2 of 0-9, B-F");
        case SmsCell::Zone:
            return translate("cid::InputRules", "1 to 3 of 0-9, B-F");
        case SmsCell::Text:
            return translate("cid::InputRules",
                             "at most 72 bytes (a Chinese character counts 2; 59 characters "
                             "advised), no control characters");
    }
    return {};
}

// Examples: "RecGprs=12:" and "xSendGprs=7:ok" match. "RecGprs=1234:", "RecGprs=:" and
// "RecGprs=12" do not.
bool readsAsDebugLine(BytesView text)
{
    for (BytesView tag : {BytesView("RecGprs="), BytesView("SendGprs=")}) {
        // Every place the tag occurs is checked, not only the first.
        for (std::size_t at = text.find(tag); at != BytesView::npos; at = text.find(tag, at + 1)) {
            std::size_t digits = 0;
            std::size_t i = at + tag.size();
            // Counting stops at a fourth digit, so four or more digits before the colon are not
            // mistaken for three.
            while (i < text.size() && digits < 4 && text[i] >= '0' && text[i] <= '9') {
                ++digits;
                ++i;
            }
            if (digits >= 1 && digits <= 3 && i < text.size() && text[i] == ':')
                return true;
        }
    }
    return false;
}

bool smsCellAccepts(SmsCell cell, BytesView text)
{
    switch (cell) {
        case SmsCell::Partition:
        case SmsCell::Zone: {
            // The write request carries the cell as it stands: a blank would go out as a blank.
            if (trimControl(text).empty())
                return true;
            const std::size_t max = cell == SmsCell::Partition ? kSmsPartitionMax : kSmsZoneMax;
            // The length is taken before trimming, so blanks around the value count toward the
            // maximum.
            return text.size() <= max && allOf(text, isCodeCharacter);
        }
        case SmsCell::Text: {
            // Only what the write request sends is checked: the text with its ends trimmed. A
            // control byte at either end is allowed; one inside is refused.
            const Bytes sent = trimmedText(text);
            return sent.size() <= kSmsTextMax &&
                   std::none_of(sent.begin(), sent.end(), isControl) && !readsAsDebugLine(sent);
        }
    }
    return false;
}

bool smsCellFits(SmsCell cell, BytesView text)
{
    switch (cell) {
        case SmsCell::Partition:
            return text.size() <= kSmsPartitionMax;
        case SmsCell::Zone:
            return text.size() <= kSmsZoneMax;
        case SmsCell::Text:
            // Only the text is measured after trimming, as in smsCellAccepts.
            return trimmedText(text).size() <= kSmsTextMax;
    }
    return false;
}

std::string smsCellCaption(int entry, SmsCell cell)
{
    // Two digits, as in the SMS messages: entry 6 gives "06".
    const std::string number{static_cast<char>('0' + entry / 10 % 10),
                             static_cast<char>('0' + entry % 10)};
    switch (cell) {
        case SmsCell::Partition:
            return fillArguments(translate("cid::InputRules", "SMS entry %1, Partition"), {number});
        case SmsCell::Zone:
            return fillArguments(translate("cid::InputRules", "SMS entry %1, Zone"), {number});
        case SmsCell::Text:
            return fillArguments(translate("cid::InputRules", "SMS entry %1, SMS Text Message"),
                                 {number});
    }
    return {};
}

std::string InputProblem::message() const
{
    // The separator goes through translation too, so a language can use its own punctuation.
    return fillArguments(translate("cid::InputRules", "%1: %2"), {field, rule});
}

std::vector<InputProblem> checkSettingsBoxes(const SettingsForm &form,
                                             const ReturnedValues *returned)
{
    std::vector<InputProblem> problems;
    // The problems come out in page order, not enum order.
    for (SettingsBox box : kPageOrder) {
        const Bytes text = form.text(box);
        if (boxAccepts(box, text))
            continue;
        const auto &fromUnit = returned ? returned->boxes[static_cast<std::size_t>(box)]
                                        : std::optional<Bytes>();
        // A text equal to the value in returned for this box is passed over, even when the rules
        // would refuse it.
        if (fromUnit && *fromUnit == text)
            continue;
        InputProblem p;
        p.box = box;
        p.field = boxCaptionText(box);
        p.rule = boxRuleText(box);
        // fits tells the caller whether the text is only malformed, or also too long or out of
        // range.
        p.fits = boxFits(box, text);
        problems.push_back(std::move(p));
    }
    return problems;
}

std::vector<InputProblem> checkSmsCells(const AreaCells &cells, const ReturnedValues *returned)
{
    std::vector<InputProblem> problems;
    for (int entry = 0; entry < 64; ++entry) {
        const AreaPosition pos = areaPosition(entry);
        // An entry's three cells are side by side in one row, starting at pos.column.
        const std::array<Bytes, 3> values{cells.cell(pos.column, pos.row),
                                          cells.cell(pos.column + 1, pos.row),
                                          cells.cell(pos.column + 2, pos.row)};
        const auto &fromUnit = returned ? returned->sms[static_cast<std::size_t>(entry)]
                                        : std::optional<std::array<Bytes, 3>>();
        for (int i = 0; i < 3; ++i) {
            // The SmsCell values are made from the characters 'P', 'Z' and 'M'. p.smsCell turns
            // the value back into that character.
            const auto cell = static_cast<SmsCell>("PZM"[i]);
            const Bytes &text = values[static_cast<std::size_t>(i)];
            if (smsCellAccepts(cell, text))
                continue;
            if (fromUnit && (*fromUnit)[static_cast<std::size_t>(i)] == text)
                continue;
            InputProblem p;
            p.smsEntry = entry;
            p.smsCell = static_cast<char>(cell);
            p.field = smsCellCaption(entry, cell);
            p.rule = smsCellRuleText(cell);
            p.fits = smsCellFits(cell, text);
            // Refused only for its debug line's look: say so rather than the usual rule.
            if (const Bytes sent = trimmedText(text);
                cell == SmsCell::Text && readsAsDebugLine(sent) && sent.size() <= kSmsTextMax &&
                std::none_of(sent.begin(), sent.end(), isControl))
                p.rule = debugLookRuleText();
            problems.push_back(std::move(p));
        }
    }
    return problems;
}

}  // namespace cid
