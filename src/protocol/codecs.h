#pragma once

// Pure codecs of the device protocol: bytes in, values or bytes out. No I/O, no forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/forms.h"
#include "protocol/constants.h"

namespace cid::proto {

// ---- numbers ----

// The integer conversion the settings write uses: optional leading blanks, an optional sign,
// decimal digits, or hexadecimal after "$" or "0x"; nothing may follow. Decimal values must fit
// 32 bits; hexadecimal ones may use all 32 bits and wrap to negative.
std::optional<std::int32_t> toInteger(BytesView text);

// The conversion failure as the user sees it.
std::string notAnIntegerMessage(const std::string &utf8Text);

// ---- settings record ----

// The settings page as the record sees it.
struct SettingsValues {
    std::array<Bytes, kSettingsBoxCount> boxes;  // by SettingsBox
    std::array<std::uint8_t, 5> flags{};         // event flag byte of telephone numbers 1..5
    int protocolIndex = 0;                       // -1: no item selected
    const Bytes &box(SettingsBox b) const { return boxes[static_cast<std::size_t>(b)]; }
    Bytes &box(SettingsBox b) { return boxes[static_cast<std::size_t>(b)]; }
};

// The text a conversion failed on: a port box's text, or "$" and two account characters; and
// the box it came from.
struct ConversionFailure {
    Bytes text;
    SettingsBox box = SettingsBox::Edit1;
};

// Cut to `width` bytes, or pad to it with 0xFF.
Bytes padfield(BytesView text, std::size_t width);

// The 10-byte event flag block: 0x00 and the flag byte, for each telephone number.
Bytes alarmBlock(const std::array<std::uint8_t, 5> &flags);
// The five flag bytes of a 10-byte block (the 0x00 bytes between them are not looked at).
std::array<std::uint8_t, 5> flagsOfBlock(BytesView block);

std::uint8_t xorChecksum(BytesView bytes);

// The 376-byte record built from the page, or the text whose conversion failed first.
std::variant<Bytes, ConversionFailure> buildSettingsRecord(const SettingsValues &page);
// "#WSYS", the record, its checksum, CR LF.
Bytes settingsWriteFrame(BytesView record);
inline const Bytes kSettingsReadRequest = "#RSYS\r\n";

// What a read reply puts into the page.
struct SettingsReply {
    SettingsValues values;         // every box but Edit1, flags to tick, protocolIndex
    std::optional<Bytes> account;  // Edit1's new text; empty when the record says "FFFF"
};
// Takes the reply's first 376 bytes as the record. A reply shorter than that reads as if zero
// bytes followed, except the account field, which then reads as unset (the box is left alone).
// A text field reads up to its first 0x00 byte, less the 0xFF padding at its end; telephone
// numbers are trimmed of blanks and control bytes at both ends besides.
SettingsReply parseSettingsReply(BytesView reply);

// Bytes that begin with a settings record, with the bytes of its secret fields (the device
// password, both SIM PINs and the GPRS password) replaced by '*'; every other byte, and those
// past the record, as they are. For showing a reply where the page masks those boxes.
Bytes maskSettingsSecrets(BytesView bytes);
// The bytes with every line exactly as long as a settings record (a copy of one, the unit's
// previous answer again, say) masked as one.
Bytes maskRecordLines(BytesView bytes);
// The texts of a record's secret fields (as a read shows them in their boxes), in record order.
std::vector<Bytes> settingsSecrets(BytesView record);

// ---- version ----

inline const Bytes kVersionRequest = "#RMAC\r\n";
inline const Bytes kFactoryRequest = "#REFA\r\n";

struct VersionFields {
    Bytes model;    // 12 bytes at 6
    Bytes version;  // 13 bytes at 28
    Bytes imei;     // 15 bytes at 48
};
// Each byte of the three ranges is one character; 0x00, 0xFF and bytes past the reply's end
// show as spaces. Nothing is trimmed.
VersionFields parseVersionReply(BytesView reply);

// ---- SMS table ----

Bytes areaReadRequest(int entry);
// The write request for an entry with its three cells as they stand. Any empty cell gives the
// request without payload.
Bytes areaWriteRequest(int entry, BytesView partition, BytesView zone, BytesView message);
// The request without payload, which empties the entry on the device.
Bytes areaClearRequest(int entry);

// What a read reply sets; a field that is absent leaves its cell alone.
struct AreaReadFields {
    std::optional<Bytes> partition;
    std::optional<Bytes> zone;
    std::optional<Bytes> message;
};
// The reply is taken apart in an 80-byte working copy. The text runs up to the reply's CR LF,
// or to the end of the copy when the CR LF lies beyond it (bytes 8 to 79 at most).
AreaReadFields parseAreaReadReply(BytesView reply);

// ---- monitor ----

inline const Bytes kReceivedTag = "RecGprs=";
inline const Bytes kSentTag = "SendGprs=";
// The first line of the tag in the buffer: the colon and up to N bytes after it. Nothing when
// the tag is absent, has no colon at one of the three places after "=", or its length is not
// decimal.
std::optional<Bytes> findDebugLine(BytesView buffer, BytesView tag);

// Where a debug line lies in a run of received bytes: from its tag to the end of its payload and
// the CR LF after it, if that follows. A line the bytes end inside of (its tag, length, colon or
// payload not all there yet, or a CR without its LF) is unfinished and reaches to the end.
struct DebugLineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool finished = true;
    bool operator==(const DebugLineSpan &) const = default;
};
// Every debug line in the bytes, in order. A tag starts a line only when 1 to 3 decimal digits
// and a colon follow it; tags inside a line's payload are payload. The bytes may also end in the
// first characters of a tag ("RecG"): that is reported as an unfinished line, since the rest
// may follow.
std::vector<DebugLineSpan> debugLineSpans(BytesView bytes);

// The bytes with every finished debug line taken out, and with an unfinished one at the end
// left off. Bytes before `from` are context only (a line that began before them): none of them
// is kept.
Bytes withoutDebugLines(BytesView bytes, std::size_t from = 0);
// The unfinished debug line the bytes end in, or nothing.
BytesView unfinishedDebugLine(BytesView bytes);

// Exactly "setok", nothing before or after.
bool isSetok(BytesView reply);

}  // namespace cid::proto
