#pragma once

// Where device bytes become widget text and back: every control text crosses here, through the
// code-page codec, so a text read from the device and saved back sends exactly the bytes it
// came with (0xFF padding and bytes that do not decode included).

#include <QString>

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

inline QString utf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace cid::ui
