#pragma once

// Where device bytes become widget text and back: every control text crosses here, through the
// code-page codec, so a text read from the device and saved back sends exactly the bytes it
// came with (0xFF padding and bytes that do not decode included).

#include <QString>

#include <optional>

#include "base/bytes.h"
#include "base/codec.h"

namespace cid::ui {

inline QString toQt(const Codec &codec, BytesView bytes)
{
    const std::u32string text = codec.decode(bytes);
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

inline Bytes fromQt(const Codec &codec, const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string code(ucs4.begin(), ucs4.end());
    return codec.encode(code);
}

// The first character of the text that the code page cannot hold, which fromQt would turn into
// '?'; nothing when every character is held.
inline std::optional<QString> unencodableCharacter(const Codec &codec, const QString &text)
{
    for (const char32_t ch : text.toUcs4()) {
        if (!codec.canEncode(ch))
            return QString::fromUcs4(&ch, 1);
    }
    return std::nullopt;
}

// Such a character and where the user finds it ("the box "APN"", "SMS entry 07 (Zone)").
struct Unencodable {
    QString place;
    QString character;
};

inline QString utf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace cid::ui
