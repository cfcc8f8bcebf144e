#include "ui/unittextvalidator.h"

#include <QLineEdit>

#include <utility>

#include "ui/textcodec.h"

namespace cid::ui {

namespace {

// Whether `after` is `before` with one run of characters taken out, as Backspace, Delete and Cut
// leave it.
bool deletedFrom(const QString &before, const QString &after)
{
    if (after.size() >= before.size())
        return false;
    qsizetype prefix = 0;
    while (prefix < after.size() && after[prefix] == before[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < after.size() - prefix &&
           after[after.size() - 1 - suffix] == before[before.size() - 1 - suffix])
        ++suffix;
    return prefix + suffix == after.size();
}

}  // namespace

UnitTextValidator::UnitTextValidator(QLineEdit &edit, const Codec &codec, Rule rule, State given)
    : QValidator(&edit),
      m_edit(edit),
      m_codec(codec),
      m_rule(std::move(rule)),
      m_given(given),
      m_held(edit.text())
{
    // Emitted only for an edit that was let through, and for every text set from outside.
    connect(&edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_held = text; });
}

QValidator::State UnitTextValidator::validate(QString &input, int &) const
{
    const State judged = m_rule(fromQt(m_codec, input));
    if (judged != Invalid)
        return judged;
    // setText() starts a fresh edit history, so a text being set from outside is the only one
    // Qt asks about while the edit counts as unmodified.
    if (input == m_held || !m_edit.isModified() || deletedFrom(m_held, input))
        return m_given;
    return Invalid;
}

}  // namespace cid::ui
