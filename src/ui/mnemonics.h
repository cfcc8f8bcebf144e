#pragma once

// Access keys (Alt + letter) for captions in either language. An English caption marks the
// letter where it stands ("&Read Settings"); a caption without that letter, as every Chinese one,
// carries it after the text in brackets ("读取设置(&R)"), the way Chinese programs show theirs.

#include <QChar>
#include <QString>

namespace cid::ui {

// The caption with `letter` as its access key. A caption that already has one keeps it.
QString withMnemonic(const QString &caption, char letter);

// The caption as it reads, without its access key's mark or bracket.
QString withoutMnemonic(const QString &caption);

// The caption's access key, upper case; a null character when it has none.
QChar mnemonicOf(const QString &caption);

}  // namespace cid::ui
