#include "ui/mnemonics.h"

namespace cid::ui {

namespace {

// Where the caption marks its access key: the index of the marking '&', or -1. "&&" stands for
// an ampersand of the text and marks nothing.
qsizetype markAt(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return i;
        ++i;
    }
    return -1;
}

bool isWordStart(const QString &text, qsizetype i)
{
    return i == 0 || !text[i - 1].isLetterOrNumber();
}

}  // namespace

QString withMnemonic(const QString &caption, char letter)
{
    if (markAt(caption) >= 0)
        return caption;
    const QChar wanted = QChar::fromLatin1(letter).toUpper();
    // The letter where it begins a word reads best; else its first place in the text.
    qsizetype first = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i].toUpper() != wanted)
            continue;
        if (isWordStart(caption, i)) {
            first = i;
            break;
        }
        if (first < 0)
            first = i;
    }
    if (first >= 0)
        return QString(caption).insert(first, QLatin1Char('&'));
    // Trailing dots stay at the end: "导入…(&I)" would read as if the bracket were cut off.
    qsizetype end = caption.size();
    while (end > 0 && (caption[end - 1] == QChar(0x2026) || caption[end - 1] == QLatin1Char('.')))
        --end;
    return caption.left(end) + QStringLiteral("(&") + wanted + QLatin1Char(')') + caption.mid(end);
}

QString withoutMnemonic(const QString &caption)
{
    const qsizetype at = markAt(caption);
    QString text = caption;
    if (at >= 0) {
        // "(&R)" goes whole; a mark inside a word goes alone.
        if (at > 0 && caption[at - 1] == QLatin1Char('(') && at + 2 < caption.size() &&
            caption[at + 2] == QLatin1Char(')'))
            text.remove(at - 1, 4);
        else
            text.remove(at, 1);
    }
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QChar mnemonicOf(const QString &caption)
{
    const qsizetype at = markAt(caption);
    return at >= 0 ? caption[at + 1].toUpper() : QChar();
}

}  // namespace cid::ui
