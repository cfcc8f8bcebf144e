#pragma once

// Which bytes an SMS entry may hold on its way to the device.
//
// The device takes one request per line and reads no length: a line break inside an entry's
// write request ends that request early and makes the rest a request of its own, so a message
// "hi", CR LF, "#REFA" would write "hi" and then restore the factory defaults. An entry that
// would carry a control byte (below 0x20, or 0x7F) onto the wire is therefore refused before
// anything is sent, wherever it comes from: the grid, a profile, a script. The write request
// trims bytes 0x00..0x20 from both ends of the message, so control bytes there never reach the
// wire and are allowed; the partition and the zone go out as they stand and may hold none.

#include <string>

#include "base/bytes.h"

namespace cid {

// The cell of an entry that holds a control byte the entry's write request would carry: 'P'
// (partition), 'Z' (zone) or 'M' (message), the first in that order; 0 when none does.
char smsControlByteCell(BytesView partition, BytesView zone, BytesView message);

// The entry's cell that the device cannot do without, by the grid's completeness rule: an entry
// with a partition needs a zone ('Z') and a text ('M'); one without a partition may hold nothing
// else ('P'). Cells are taken without blanks and control bytes at their ends; 0 when the entry
// is complete or empty.
char smsMissingCell(BytesView partition, BytesView zone, BytesView message);

// Whether a partition or zone may hold the character: the panel's digits 0 to 9 and B to F in
// either case (not A).
bool isSmsCodeCharacter(char32_t c);

// The user's messages for such an entry (00..63, as the grid numbers it) and its cell ('P', 'Z'
// or 'M'), in the user's language (UTF-8): "SMS entry 06: the zone is missing".
std::string smsControlByteMessage(int entry, char cell);
std::string smsMissingMessage(int entry, char cell);

}  // namespace cid
