/*
 * Turns the settings page into the device's fixed-size settings record and back, builds the
 * area-entry read, write and clear requests and splits their replies, reads the version reply, and
 * finds debug lines in received bytes. The kTextFields table drives the settings record:
 * buildSettingsRecord, parseSettingsReply, maskSettingsSecrets and settingsSecrets all walk it in
 * record order, and the binary fields (ports, flags, protocol, account) sit at the fixed offsets
 * between and after those text fields. debugLineSpans is the single scanner behind
 * withoutDebugLines and unfinishedDebugLine, so both agree on where a debug line starts and ends.
 */
#include "protocol/codecs.h"

#include "base/translate.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace cid::proto {

namespace {

// Only the last two decimal digits are kept: 7 gives "07" and 123 gives "23".
Bytes twoDigits(int n)
{
    return Bytes{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// High nibble first, so 0xA5 gives "A5".
Bytes upperHex(std::uint8_t b)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return Bytes{digits[b >> 4], digits[b & 0x0F]};
}

// The byte at `i`, or 0 past the end.
std::uint8_t at(BytesView bytes, std::size_t i)
{
    return i < bytes.size() ? byteAt(bytes, i) : 0;
}

// A field's text: its bytes up to the first 0x00, without the run of 0xFF bytes at the end. The
// write pads every text field with 0xFF, so that run is padding, not text; taken into a box it
// would fill the field, and writing it back would cut off whatever is typed after it. A field
// with no 0xFF at its end (a full one) keeps every byte, and 0xFF bytes inside it stay.
Bytes fieldText(BytesView field)
{
    const BytesView text = field.substr(0, field.find('\0'));
    const std::size_t last = text.find_last_not_of('\xFF');
    return Bytes(text.substr(0, last == BytesView::npos ? 0 : last + 1));
}

// A telephone number's text: as fieldText(), trimmed of blanks and control bytes at both ends,
// before the cut (so a number after leading 0x00 bytes is found) and after the padding is gone
// (so blanks that stood before the padding go too).
Bytes telephoneText(BytesView field)
{
    return trimControl(fieldText(trimControl(field)));
}

// A text field's box on the page, its first byte in the record and its width in bytes.
struct Field {
    SettingsBox box;
    std::size_t offset;
    std::size_t width;
};

// The text fields of the record, in record order.
constexpr Field kTextFields[] = {
    {SettingsBox::edt_passcode, 0, 4},  {SettingsBox::edt_oldpin, 4, 6},
    {SettingsBox::edt_newpin, 10, 6},   {SettingsBox::edt_gip1, 16, 32},
    {SettingsBox::edt_gip2, 50, 32},    {SettingsBox::edt_g_apn, 84, 16},
    {SettingsBox::edt_g_usr, 100, 16},  {SettingsBox::edt_g_pwd, 116, 16},
    {SettingsBox::edt_alrno1, 132, 22}, {SettingsBox::edt_alrno2, 154, 22},
    {SettingsBox::edt_alrno3, 176, 22}, {SettingsBox::edt_alrno4, 198, 22},
    {SettingsBox::edt_alrno5, 220, 22}, {SettingsBox::edt_rname1, 252, 60},
    {SettingsBox::edt_rname2, 312, 60},
};
// The ports are two bytes each, low byte first, and fill the gaps after gip1 (16 + 32 = 48) and
// gip2 (50 + 32 = 82). The flags block follows alrno5 (220 + 22 = 242), the protocol byte follows
// rname2 (312 + 60 = 372), and the account takes two bytes from 374.
constexpr std::size_t kPort1 = 48;
constexpr std::size_t kPort2 = 82;
constexpr std::size_t kFlags = 242;
constexpr std::size_t kProtocol = 372;
constexpr std::size_t kFixed = 373;
constexpr std::size_t kAccount = 374;

// Any box whose enum value lies between edt_alrno1 and edt_alrno5 counts as a telephone box.
bool isTelephone(SettingsBox box)
{
    return box >= SettingsBox::edt_alrno1 && box <= SettingsBox::edt_alrno5;
}

}  // namespace

// Reads optional leading spaces, a sign, an optional "$" or "0x" hex prefix, then digits to the
// end, so trailing blanks are refused. A decimal value must fit int32 ("-2147483648" passes). A
// hex value may take all 32 bits and wraps, so "$FFFFFFFF" gives -1 and "-$1" gives -1 as well.
std::optional<std::int32_t> toInteger(BytesView text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the sign or prefix, as in "", "-" or "$", is not a number.
    if (i == text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hexDigitValue(text[i]);
        // A decimal text refuses 'A' through 'F' here, because their value of 10 or more is not
        // below the base.
        if (d < 0 || d >= base)
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked at every digit, so a long run of digits is refused before the value can overflow
        // 64 bits.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 10) {
        if (value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
            return std::nullopt;
        // The negation is done in 64 bits so that a magnitude of 2^31 does not overflow.
        const auto magnitude = static_cast<std::int64_t>(value);
        return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    }
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(wrapped)) : wrapped;
}

std::string notAnIntegerMessage(const std::string &utf8Text)
{
    return fillArguments(translate("cid::Engine", "'%1' is not a valid integer value"), {utf8Text});
}

// Cuts the text to the width or pads it with 0xFF, so "AB" at width 4 becomes "AB\xFF\xFF".
// fieldText strips that padding again.
Bytes padfield(BytesView text, std::size_t width)
{
    if (text.size() >= width)
        return Bytes(text.substr(0, width));
    Bytes out(text);
    out.resize(width, '\xFF');
    return out;
}

// Ten bytes, each flag preceded by a zero byte. flagsOfBlock reads the odd positions back, and
// bytes past a short block read as 0.
Bytes alarmBlock(const std::array<std::uint8_t, 5> &flags)
{
    Bytes block;
    for (std::uint8_t f : flags) {
        block.push_back('\0');
        block.push_back(static_cast<char>(f));
    }
    return block;
}

std::array<std::uint8_t, 5> flagsOfBlock(BytesView block)
{
    std::array<std::uint8_t, 5> flags{};
    for (std::size_t n = 0; n < 5; ++n)
        flags[n] = at(block, 2 * n + 1);
    return flags;
}

std::uint8_t xorChecksum(BytesView bytes)
{
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

// The record starts as all zero bytes, so any byte no field writes stays 0. A port is stored low
// byte first, so 8080 becomes 0x90 then 0x1F, and a port that toInteger refuses returns a failure
// that names its box.
std::variant<Bytes, ConversionFailure> buildSettingsRecord(const SettingsValues &page)
{
    Bytes record(kRecordSize, '\0');
    for (const Field &f : kTextFields)
        record.replace(f.offset, f.width, padfield(page.box(f.box), f.width));

    for (auto [box, offset] :
         {std::pair{SettingsBox::edt_port1, kPort1}, std::pair{SettingsBox::edt_port2, kPort2}}) {
        const auto number = toInteger(page.box(box));
        if (!number)
            return ConversionFailure{page.box(box), box};
        record[offset] = static_cast<char>(*number & 0xFF);
        record[offset + 1] = static_cast<char>((*number / 256) & 0xFF);
    }
    record.replace(kFlags, 10, alarmBlock(page.flags));
    // A negative protocol index is written as 0xFF.
    record[kProtocol] =
        static_cast<char>(page.protocolIndex < 0 ? 0xFF : page.protocolIndex & 0xFF);
    record[kFixed] = '0';

    // The account is hex digits, two per byte. An empty account becomes 0xFFFF, which
    // parseSettingsReply reads back as no account. A short one is zero-filled on the left ("12"
    // becomes "0012", giving low $12 and high $00). The high byte comes from the first two
    // characters and the low byte from the last two.
    Bytes account = page.box(SettingsBox::Edit1);
    if (account.empty())
        account = "ffff";
    else if (account.size() < 4)
        account.insert(0, 4 - account.size(), '0');
    const Bytes low = "$" + account.substr(account.size() - 2);
    const Bytes high = "$" + account.substr(0, 2);
    const auto lowValue = toInteger(low);
    if (!lowValue)
        return ConversionFailure{low, SettingsBox::Edit1};
    const auto highValue = toInteger(high);
    if (!highValue)
        return ConversionFailure{high, SettingsBox::Edit1};
    record[kAccount] = static_cast<char>(*lowValue & 0xFF);
    record[kAccount + 1] = static_cast<char>(*highValue & 0xFF);
    return record;
}

// The checksum covers the record only, not the "#WSYS" prefix, and comes before CR LF.
Bytes settingsWriteFrame(BytesView record)
{
    Bytes frame = "#WSYS";
    frame += record;
    frame.push_back(static_cast<char>(xorChecksum(record)));
    frame += "\r\n";
    return frame;
}

// A short reply is zero-filled to a full record so every field can be read. The account is read
// only from a reply of full length, is shown high byte first, and "FFFF" leaves it unset.
SettingsReply parseSettingsReply(BytesView reply)
{
    Bytes record(reply.substr(0, kRecordSize));
    const bool accountPresent = reply.size() >= kRecordSize;
    record.resize(kRecordSize, '\0');

    SettingsReply out;
    for (const Field &f : kTextFields) {
        const BytesView field = BytesView(record).substr(f.offset, f.width);
        out.values.box(f.box) = isTelephone(f.box) ? telephoneText(field) : fieldText(field);
    }
    for (auto [box, offset] :
         {std::pair{SettingsBox::edt_port1, kPort1}, std::pair{SettingsBox::edt_port2, kPort2}}) {
        const unsigned port = at(record, offset) | (at(record, offset + 1) << 8);
        out.values.box(box) = std::to_string(port);
    }
    out.values.flags = flagsOfBlock(BytesView(record).substr(kFlags, 10));
    out.values.protocolIndex = at(record, kProtocol);
    if (accountPresent) {
        const Bytes text = upperHex(at(record, kAccount + 1)) + upperHex(at(record, kAccount));
        if (text != "FFFF")
            out.account = text;
    }
    return out;
}

// Each secret field is overwritten with '*' at its own length, so offsets stay in place. A field
// cut off by the end of the bytes is masked only as far as the bytes go.
Bytes maskSettingsSecrets(BytesView bytes)
{
    Bytes out(bytes);
    for (const Field &f : kTextFields) {
        if (!isSecretBox(f.box) || f.offset >= out.size())
            continue;
        const std::size_t shown = std::min(f.width, out.size() - f.offset);
        out.replace(f.offset, shown, shown, '*');
    }
    return out;
}

// Only a line whose length between CR LF pairs is exactly one record is taken for a record and
// masked. The length does not change, so the search goes on from the same positions.
Bytes maskRecordLines(BytesView bytes)
{
    Bytes out(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = out.find("\r\n", start)) != Bytes::npos; start = end + 2) {
        if (end - start == kRecordSize)
            out.replace(start, kRecordSize,
                        maskSettingsSecrets(BytesView(out).substr(start, kRecordSize)));
    }
    return out;
}

// The secret fields' texts in record order, read as fieldText reads them. A field that starts past
// the end of the record is left out.
std::vector<Bytes> settingsSecrets(BytesView record)
{
    std::vector<Bytes> texts;
    for (const Field &f : kTextFields) {
        if (isSecretBox(f.box) && f.offset < record.size())
            texts.push_back(fieldText(record.substr(f.offset, f.width)));
    }
    return texts;
}

// Bytes past the end of a short reply read as 0, so each range has its full length before
// blankedPadding. The ranges are bytes 6 to 17, 28 to 40 and 48 to 62.
VersionFields parseVersionReply(BytesView reply)
{
    const auto range = [reply](std::size_t offset, std::size_t length) {
        Bytes out;
        for (std::size_t i = offset; i < offset + length; ++i)
            out.push_back(static_cast<char>(at(reply, i)));
        return blankedPadding(out);
    };
    return {range(6, 12), range(28, 13), range(48, 15)};
}

// Entry 7 gives "#RD07\r\n".
Bytes areaReadRequest(int entry)
{
    return "#RD" + twoDigits(entry) + "\r\n";
}

Bytes areaClearRequest(int entry)
{
    return "#WD" + twoDigits(entry) + "\r\n";
}

// If the partition, zone or text is empty, the entry is cleared instead. Otherwise the partition
// is cut to two characters and the zone to three, each zero-filled on the left, and the text is
// trimmed of control bytes. Entry 3 with "1", "2" and "Fire" gives "#WD0301002Fire\r\n".
Bytes areaWriteRequest(int entry, BytesView partition, BytesView zone, BytesView message)
{
    if (partition.empty() || zone.empty() || message.empty())
        return areaClearRequest(entry);
    Bytes p(partition.substr(0, 2));
    p.insert(0, 2 - p.size(), '0');
    Bytes z(zone.substr(0, 3));
    z.insert(0, 3 - z.size(), '0');
    return "#WD" + twoDigits(entry) + p + z + trimControl(message) + "\r\n";
}

// The reply's first three bytes are skipped. The partition is taken from bytes 3 and 4, the zone
// from bytes 5 to 7, and the text from byte 8 up to the last two bytes. A reply too short for a
// field leaves that field empty.
AreaReadFields parseAreaReadReply(BytesView reply)
{
    const std::size_t length = reply.size();
    const BytesView copy = reply.substr(0, kAreaReplyCopy);
    AreaReadFields out;
    if (length <= 3)
        return out;
    out.partition = blankedPadding(copy.substr(3, 2));
    if (length > 5)
        out.zone = blankedPadding(copy.substr(5, 3));
    if (length > 8) {
        // The text runs to the terminator, or to the end of the working copy when the terminator
        // lies beyond it.
        const std::size_t end = std::min(length - 2, kAreaReplyCopy);
        out.message = end > 8 ? Bytes(copy.substr(8, end - 8)) : Bytes();
    }
    return out;
}

// Between one and three digits after the tag must be followed by a colon. The result runs from the
// colon through n payload bytes, so after the tag, "5:hello" gives ":hello". It is shorter when
// the buffer ends first.
std::optional<Bytes> findDebugLine(BytesView buffer, BytesView tag)
{
    const std::size_t start = buffer.find(tag);
    if (start == BytesView::npos)
        return std::nullopt;
    const std::size_t d = start + tag.size();
    std::size_t colon = BytesView::npos;
    for (std::size_t digits = 1; digits <= 3; ++digits) {
        if (d + digits < buffer.size() && buffer[d + digits] == ':') {
            colon = d + digits;
            break;
        }
    }
    if (colon == BytesView::npos)
        return std::nullopt;
    std::size_t n = 0;
    for (std::size_t i = d; i < colon; ++i) {
        if (buffer[i] < '0' || buffer[i] > '9')
            return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(buffer[i] - '0');
    }
    return Bytes(buffer.substr(colon, n + 1));
}

// Returns the spans of complete debug lines (tag, one to three digits, colon, payload, and an
// optional CR LF), plus at most one final unfinished span. A span is unfinished when the bytes
// stop inside its tag, length, payload, or right after its CR.
std::vector<DebugLineSpan> debugLineSpans(BytesView bytes)
{
    std::vector<DebugLineSpan> spans;
    const std::size_t size = bytes.size();
    std::size_t from = 0;
    // Where each tag next stands; searched again only once passed, so a flood of one kind of
    // line does not rescan the rest of the bytes for the other kind at every line.
    const std::array<BytesView, 2> tags{BytesView(kReceivedTag), BytesView(kSentTag)};
    std::array<std::size_t, 2> next{0, 0};
    std::array<bool, 2> searched{false, false};
    while (from < size) {
        // The earliest tag from here on.
        std::size_t start = BytesView::npos;
        BytesView tag;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // A tag that was not found stays not found, since it cannot appear later in the same
            // bytes.
            if (!searched[i] || (next[i] != BytesView::npos && next[i] < from)) {
                next[i] = bytes.find(tags[i], from);
                searched[i] = true;
            }
            if (next[i] < start) {
                start = next[i];
                tag = tags[i];
            }
        }
        if (start == BytesView::npos) {
            // The bytes may stop in the middle of a tag.
            for (std::size_t at = std::max(
                     from, size >= kSentTag.size() ? size - kSentTag.size() + 1 : std::size_t{0});
                 at < size; ++at) {
                const BytesView rest = bytes.substr(at);
                if (BytesView(kReceivedTag).starts_with(rest) ||
                    BytesView(kSentTag).starts_with(rest)) {
                    spans.push_back({at, size, false});
                    break;
                }
            }
            break;
        }
        const std::size_t d = start + tag.size();
        std::size_t n = 0;
        std::size_t at = d;
        // At most three digits are read. A fourth digit then stands where the colon belongs, and
        // the tag is passed over.
        while (at < size && at - d < 3 && bytes[at] >= '0' && bytes[at] <= '9')
            n = n * 10 + static_cast<std::size_t>(bytes[at++] - '0');
        if (at == size) {
            spans.push_back({start, size, false});  // the length or its colon is still to come
            break;
        }
        if (at == d || bytes[at] != ':') {
            from = start + 1;  // not a debug line after all
            continue;
        }
        // For example, "12:" is followed by 12 payload bytes.
        const std::size_t payloadEnd = at + 1 + n;
        if (payloadEnd > size) {
            spans.push_back({start, size, false});
            break;
        }
        std::size_t end = payloadEnd;
        // A CR LF right after the payload belongs to the line. A CR followed by anything else is
        // left to the bytes that follow.
        if (end < size && bytes[end] == '\r') {
            if (end + 1 == size) {
                spans.push_back({start, size, false});  // its LF may follow
                break;
            }
            if (bytes[end + 1] == '\n')
                end += 2;
        }
        spans.push_back({start, end, true});
        from = end;
    }
    return spans;
}

// Keeps the bytes outside every span, finished or not, that lie at or after `from`.
Bytes withoutDebugLines(BytesView bytes, std::size_t from)
{
    Bytes out;
    std::size_t at = 0;
    const auto keep = [&](std::size_t begin, std::size_t end) {
        begin = std::max(begin, from);
        if (begin < end)
            out.append(bytes.substr(begin, end - begin));
    };
    for (const DebugLineSpan &span : debugLineSpans(bytes)) {
        keep(at, span.begin);
        at = span.end;
    }
    keep(at, bytes.size());
    return out;
}

// The tail that starts at the last span when that span is unfinished, and empty otherwise.
BytesView unfinishedDebugLine(BytesView bytes)
{
    const std::vector<DebugLineSpan> spans = debugLineSpans(bytes);
    if (spans.empty() || spans.back().finished)
        return {};
    return bytes.substr(spans.back().begin);
}

// An exact match, with no terminator or blanks allowed.
bool isSetok(BytesView reply)
{
    return reply == "setok";
}

}  // namespace cid::proto
