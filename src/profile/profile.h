#pragma once

// The XML profile: what the settings page and the SMS grid hold, kept in a file.
//
// The file layout is fixed to the byte (92 lines, CR LF, four-space indentation, texts as the
// code page's bytes although the declaration says utf-8), because profiles move between our
// program and the installed base of older files. Within texts, the five markup characters are
// written as entities and the control bytes 0x00..0x1F and 0x7F as decimal character
// references ("&#13;"), so that no reader's line-end or whitespace handling can change them.
// Blanks at the ends of a settings text are still dropped when it is read.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/files.h"
#include "base/forms.h"

namespace cid::profile {

// The whole file for the forms as they stand.
Bytes saveProfile(const SettingsForm &settings, const AreaCells &cells);

// What a load that succeeded found wanting: settings elements the file lacks (a load empties
// their boxes, as it always has) and those whose value is out of range (an event flag byte that
// is no number from 0 to 255, a protocol type other than -1, 0 or 1; such a value is taken as 0
// or as no selection), by element name in the file's order. A window shows what it took;
// whoever writes from the file refuses it.
struct ProfileLoad {
    std::vector<std::string> missing;
    std::vector<std::string> outOfRange;
};

// The box a settings element fills, if it fills one ("edt_port1"); the telephone number 1..5 of
// an "alarmtypeN" element; whether it is the protocol type ("ptltype").
struct ProfileElement {
    std::optional<SettingsBox> box;
    int tickNumber = 0;
    bool protocol = false;
};
ProfileElement profileElement(std::string_view name);

// Where a piece of text stands in the file: an element's text or an attribute's value.
enum class XmlPlace { Text, Attribute };

// The bytes a piece of text of the file stands for: references and the five entities decoded
// ("&#N;" below 128 gives the byte N, 0 included; from 128 up the character's UTF-8 bytes),
// literal line ends and tabs normalised as XML has them for that place. The writer puts the
// control bytes 0x00..0x1F and 0x7F as references, so they come back whatever the place.
Bytes xmlUnescape(BytesView raw, XmlPlace place);

// Reads a file's content into the forms. Everything is parsed and checked before a control
// changes: a document that is not well-formed (a 0x00 byte or a second root element included),
// that has no root element, or whose root has fewer than 65 child elements, is refused and the
// forms stay as they were. So is a file with an SMS entry that would carry a control byte to
// the device (base/smsentry.h); the error then names the entry. A refusal is a Format error
// whose message (UTF-8) names the reason. Comments, processing instructions and text take no
// position among the root's children.
// `withSms` false: the SMS entries are taken as they are, unchecked, for whoever sends only the
// settings from the file.
Expected<ProfileLoad> loadProfile(BytesView content, SettingsForm &settings, AreaCells &cells,
                                  bool withSms = true);

// The event flag byte of telephone number 1..5 from its eight ticks, and back (ticks only
// added: a 0 bit leaves its box as it was).
std::uint8_t xmlalarmbyte(const SettingsForm &settings, int number);
void xmlgainalarm(SettingsForm &settings, int number, std::uint8_t flags);

// Profiles are read and written whole (see base/files.h).
using ::cid::readFile;
using ::cid::writeFileAtomically;

// The largest profile read. One as we write it is a few kB; the limit leaves room for any file an
// older program could have written, while keeping a wrong choice (a disk image, a log) out of
// memory.
inline constexpr std::uint64_t kProfileSizeLimit = 16 * 1024 * 1024;

// Reads a profile: a regular file of at most kProfileSizeLimit bytes, never blocking on a named
// pipe or a device (see readRegularFile). A file that is not one to read at all is an Invalid
// error.
Expected<Bytes> readProfileFile(const std::string &path);

// "configfile" + local yyyymmddhhnnss + ".xml", for a given time.
std::string proposedFileName(std::time_t when);

}  // namespace cid::profile
