#pragma once

// What a line edit lets the user type or paste, judged by what the unit can hold.

#include <QString>
#include <QValidator>

#include <functional>

#include "base/bytes.h"
#include "base/codec.h"

class QLineEdit;

namespace cid::ui {

// Judges each edit of one line edit by the bytes it would send: the whole text after the edit is
// encoded with the device's code page and put to a rule of base/unitlimits.h. So a width counts
// code-page bytes (a GBK character two), and an edit that would not fit is refused whole: a
// paste is never cut, and a character never split.
//
// A text the edit was given from outside (a read from the unit, a profile, the grid's own rule)
// is taken as it stands, even where it breaks the rule: it is checked when it is sent, and a
// value the unit returned goes back unchanged. Qt takes every edit of a text it once judged
// invalid, so a given text is never called Invalid here: that keeps the rule on for the next
// edit. From such a text the user may always delete, since a deletion adds nothing the unit
// could not take; whatever he adds must make a text the rule lets through. (Deletions have to
// pass anyway: a masked box cannot take back anything but typing, so a deletion refused there
// would stay in the box without a word to anyone listening for changes.)
class UnitTextValidator : public QValidator {
public:
    // The rule: Acceptable, Intermediate (typing more may make it acceptable) or Invalid for the
    // bytes. `given`: what a text from outside, or one deleted from it, counts as; a grid
    // cell's editor needs Acceptable there, or Return would not close it.
    using Rule = std::function<State(BytesView bytes)>;
    UnitTextValidator(QLineEdit &edit, const Codec &codec, Rule rule, State given);

    State validate(QString &input, int &pos) const override;

private:
    QLineEdit &m_edit;
    const Codec &m_codec;
    Rule m_rule;
    State m_given;
    // The edit's text before the edit being judged: Qt has already put the new text in place
    // when it asks.
    QString m_held;
};

}  // namespace cid::ui
