#pragma once

// What the unit can hold: one table, the source of every check on what goes to it.
//
// Each settings box has a field in the settings record with a width in bytes of the device's
// code page (a GBK character counts two) and a kind of value; each SMS cell has its limits. A
// value that does not fit or does not belong is refused by name before anything is sent,
// whichever road it came by (a box, a grid cell, a profile, a CSV, an option): the record would
// otherwise cut it, wrap it or pad it into something else without a word.
//
// One exception keeps read -> write working: a value the unit itself returned for a box or an
// SMS cell is written back unchanged, even where it breaks the box's kind (a password "12ab"
// set by another tool, a port 0). Its width always fits, since it came out of the field.
//
// Values are byte strings in the device's code page, as they cross the seams; whoever turns
// typed text into bytes counts the bytes with the codec, and never cuts a character in two.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/forms.h"
#include "base/translate.h"

namespace cid {

// The kinds of value a settings box takes.
enum class ValueKind {
    Text,       // any text without control characters
    Password,   // exactly 4 digits
    Pin,        // empty, or 4 to 6 digits
    Telephone,  // empty, or digits with an optional leading "+"
    Host,       // empty, or an IPv4 address or a host name (letters, digits, "-" and ".")
    Port,       // a whole number from 1 to 65535
    Account,    // empty (no account number set), or 1 to 4 hexadecimal characters
};

struct BoxLimit {
    SettingsBox box;
    std::size_t width;  // bytes in the settings record
    ValueKind kind;
};

// The table, one row per box, in SettingsBox order.
const std::array<BoxLimit, kSettingsBoxCount> &boxLimits();
const BoxLimit &boxLimit(SettingsBox box);

// The SMS entry's cells. The partition and zone go out as 2 and 3 characters of the panel's
// code (0-9, B-F); the text is read back through an 80-byte working copy that holds 3 + 2 + 3
// bytes before it, so 72 bytes is the longest text that comes back whole. The grid's heading
// advises 59 characters; that is advice, the 72 bytes are the limit.
inline constexpr std::size_t kSmsPartitionMax = 2;
inline constexpr std::size_t kSmsZoneMax = 3;
inline constexpr std::size_t kSmsTextMax = 72;
inline constexpr std::size_t kSmsTextAdvised = 59;

// The three cells of an SMS entry, named as the refusals name them.
enum class SmsCell { Partition = 'P', Zone = 'Z', Text = 'M' };

// ---- single values ----

// The box's caption in the reader's language, without its colon ("CMS Server 1 Port"): the
// window's in the user's, cidctl's and the comparison's field names in English.
std::string boxCaptionText(SettingsBox box, const Words &words = Words::usersLanguage());
// The box's rule in the user's language, as its tooltip and its refusal say it: "a whole number
// from 1 to 65535", "at most 32 bytes (a Chinese character counts 2): letters, digits, - and .".
std::string boxRuleText(SettingsBox box);
// Whether the box may hold the text: its width in bytes and its kind.
bool boxAccepts(SettingsBox box, BytesView text);
// Whether some unit could hold the text at all: it fits the field, and a port or an account
// number is one the record can carry (a unit returns nothing else). A value that fits but breaks
// only its box's kind may still be the unit's own (see ReturnedValues), so it can be refused only
// once the unit's values are known.
bool boxFits(SettingsBox box, BytesView text);
// Whether the text could still become acceptable by typing more (an empty port box, "1" in the
// password box): what a box lets the user type on the way to a value.
bool boxMayBecome(SettingsBox box, BytesView text);

// The cell's rule in the user's language ("1 or 2 of 0-9, B-F").
std::string smsCellRuleText(SmsCell cell);
// Whether one cell may hold the text, taken on its own (an empty cell is fine here; whether the
// entry is complete is smsMissingCell's question). Blanks and control bytes at the ends of a
// text are trimmed before it goes out, so they do not count.
bool smsCellAccepts(SmsCell cell, BytesView text);
// Whether a text holds what the unit's own GPRS debug lines start with ("SendGprs=2:"): an
// entry holding it could not be read back, since its answer could not be told from the unit's
// output. The rule, in words, for a text refused for that.
bool readsAsDebugLine(BytesView text);
std::string debugLookRuleText();
// Whether a unit could return the cell as it stands: a partition of at most 2 bytes, a zone of
// at most 3, a text of at most kSmsTextMax.
bool smsCellFits(SmsCell cell, BytesView text);
// The caption of an entry's cell in the user's language: "SMS entry 07, Zone".
std::string smsCellCaption(int entry, SmsCell cell);

// ---- whole forms ----

// One value that cannot go to the unit, and why.
struct InputProblem {
    std::optional<SettingsBox> box;  // a settings box, or
    bool protocol = false;           // the protocol type, or
    int tickNumber = 0;              // telephone number 1..5 of an event flag byte, or
    int smsEntry = -1;               // an SMS entry 00..63 with
    char smsCell = 0;                // its cell 'P', 'Z' or 'M'
    std::string field;               // the caption, in the user's language
    std::string rule;                // the rule it breaks, in the user's language
    bool fits = false;               // some unit could hold it: it breaks only its kind
    // "CMS Server 1 Port: a whole number from 1 to 65535".
    std::string message() const;
};

// What the unit returned, where it is known: a value equal to it is written back unchanged.
struct ReturnedValues {
    std::array<std::optional<Bytes>, kSettingsBoxCount> boxes;
    // Partition, zone and text as the unit's read put them into the grid.
    std::array<std::optional<std::array<Bytes, 3>>, 64> sms;
    void clear() { *this = ReturnedValues{}; }
};

// Every box that cannot be written as it stands, in the page's order.
std::vector<InputProblem> checkSettingsBoxes(const SettingsForm &form,
                                             const ReturnedValues *returned = nullptr);
// Every SMS cell that cannot be written as it stands, entries 00..63.
std::vector<InputProblem> checkSmsCells(const AreaCells &cells,
                                        const ReturnedValues *returned = nullptr);

}  // namespace cid
