/*
 * Checks an SMS entry's partition, zone and message, and builds the user's error sentences for
 * them. The two check functions return 'P', 'Z', 'M' or 0. The two message functions take that
 * letter and the entry number and build the translated sentence.
 */
#include "base/smsentry.h"

#include "base/translate.h"

namespace cid {

namespace {

bool isControl(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

bool holdsControl(BytesView bytes)
{
    for (char c : bytes) {
        if (isControl(c))
            return true;
    }
    return false;
}

}  // namespace

char smsControlByteCell(BytesView partition, BytesView zone, BytesView message)
{
    if (holdsControl(partition))
        return 'P';
    if (holdsControl(zone))
        return 'Z';
    // Only the message is trimmed first, because the write request trims its ends; the partition
    // and zone go out whole.
    if (holdsControl(trimControl(message)))
        return 'M';
    return 0;
}

char smsMissingCell(BytesView partition, BytesView zone, BytesView message)
{
    // Examples: partition "1", zone "" gives 'Z'; partition "1", zone "5", message "" gives 'M';
    // partition "", zone "5" gives 'P'; all three empty gives 0.
    if (!trimControl(partition).empty()) {
        if (trimControl(zone).empty())
            return 'Z';
        return trimControl(message).empty() ? 'M' : 0;
    }
    return trimControl(zone).empty() && trimControl(message).empty() ? 0 : 'P';
}

bool isSmsCodeCharacter(char32_t c)
{
    // 'A' and 'a' are left out on purpose of the rule.
    return (c >= U'0' && c <= U'9') || (c >= U'B' && c <= U'F') || (c >= U'b' && c <= U'f');
}

namespace {

// The entry's number as the grid shows it: two digits.
std::string entryNumber(int entry)
{
    // Entry 6 gives "06". A number above 99 keeps only its last two digits.
    return {static_cast<char>('0' + entry / 10 % 10), static_cast<char>('0' + entry % 10)};
}

}  // namespace

// One whole sentence per cell, so that each language words it in its own order.
std::string smsControlByteMessage(int entry, char cell)
{
    const std::string text =
        cell == 'P'   ? translate("cid::Engine",
                                  "SMS entry %1: the partition holds a control character; delete it")
        : cell == 'Z' ? translate("cid::Engine",
                                  "SMS entry %1: the zone holds a control character; delete it")
                      : translate("cid::Engine",
                                  "SMS entry %1: the SMS text message holds a "
                                  "control character; delete it");
    return fillArguments(text, {entryNumber(entry)});
}

std::string smsMissingMessage(int entry, char cell)
{
    const std::string text =
        cell == 'P'   ? translate("cid::Engine", "SMS entry %1: the partition is missing")
        : cell == 'Z' ? translate("cid::Engine", "SMS entry %1: the zone is missing")
                      : translate("cid::Engine", "SMS entry %1: the SMS text message is missing");
    return fillArguments(text, {entryNumber(entry)});
}

}  // namespace cid
