#pragma once

// Two configurations side by side, field by field: a unit read into forms and a profile loaded
// into forms. Only what a profile holds is compared (not the account number, not the new SIM
// PIN), and each field as the device will hold it once written: a text as the settings record
// cuts and pads it and as a profile keeps it (no blanks at its ends), a port as the number it
// becomes, an SMS entry as its write request carries it. So a unit read and saved as a profile
// compares equal to that unit.
//
// Each difference names its field by the window's English caption and carries both values as
// UTF-8; the values of the secret boxes are replaced by a fixed mask that tells nothing, not
// even the length.

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/codec.h"
#include "base/forms.h"

namespace cid {

// What a difference is in, so that a window can mark the control.
enum class FieldKind { Box, Tick, Protocol, SmsPartition, SmsZone, SmsText };

struct Difference {
    FieldKind kind = FieldKind::Box;
    SettingsBox box = SettingsBox::Edit1;  // Box
    int number = 0;                        // Tick: telephone number 1..5
    int column = 0;                        // Tick: event column 1..8
    int entry = -1;                        // Sms*: entry 0..63
    std::string field;                     // "Tel No.3", "Tel No.2 / Trouble", "SMS 17 zone"
    std::string unit;                      // the unit's value, UTF-8 (masked when secret)
    std::string profile;                   // the profile's value, UTF-8 (masked when secret)
    bool secret = false;
    bool operator==(const Difference &) const = default;
};

// Stands for a secret's value, whatever it is.
inline constexpr char kSecretMask[] = "****";

// Which halves of the configuration to compare.
struct CompareScope {
    bool settings = true;
    bool sms = true;
};

// Every field that differs, in the order the page shows them (each telephone number followed by
// its ticks), then the SMS entries 00..63 (partition, zone, text).
std::vector<Difference> compareConfigurations(const SettingsForm &unitSettings,
                                              const AreaCells &unitCells,
                                              const SettingsForm &profileSettings,
                                              const AreaCells &profileCells, const Codec &codec,
                                              CompareScope scope = {});

// The window's English caption of a box, without its colon ("APN", "CMS Server 1 Port").
std::string boxCaption(SettingsBox box);
// The heading of tick column 1..8 ("Trouble").
std::string tickColumnCaption(int column);
// The protocol item's English text; "none" for -1.
std::string protocolCaption(int index);

// A box's text as the unit will hold it after this text is written and read back, as a profile
// keeps it.
Bytes deviceText(SettingsBox box, BytesView text);
// An SMS entry (partition, zone, text) as the unit will hold it: all three empty when the
// write empties it.
struct SmsCells {
    Bytes partition, zone, text;
    bool operator==(const SmsCells &) const = default;
};
SmsCells deviceEntry(int entry, BytesView partition, BytesView zone, BytesView text);

}  // namespace cid
