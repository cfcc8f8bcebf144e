#pragma once

// Checks on real widgets shared by the page tests.

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace cid::ui::test {

// The caption fits inside the button's contents as the style draws them.
inline bool captionFits(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return button->fontMetrics().horizontalAdvance(button->text()) < contents.width();
}

}  // namespace cid::ui::test
