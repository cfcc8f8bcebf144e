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
    if (holdsControl(trimControl(message)))
        return 'M';
    return 0;
}

char smsMissingCell(BytesView partition, BytesView zone, BytesView message)
{
    if (!trimControl(partition).empty()) {
        if (trimControl(zone).empty())
            return 'Z';
        return trimControl(message).empty() ? 'M' : 0;
    }
    return trimControl(zone).empty() && trimControl(message).empty() ? 0 : 'P';
}

bool isSmsCodeCharacter(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'B' && c <= U'F') || (c >= U'b' && c <= U'f');
}

std::string smsControlByteMessage(int entry, char cell)
{
    const char digits[] = {static_cast<char>('0' + entry / 10 % 10),
                           static_cast<char>('0' + entry % 10)};
    return fillArguments(translate("cid::Engine", "防区%1含有控制字符，请删除:%2"),
                         {std::string_view(digits, 2), std::string_view(&cell, 1)});
}

}  // namespace cid
