#pragma once

// The SMS grid's cells as the page tests compare them.

#include <QStringList>

#include "ui/smspage.h"

namespace cid::ui {

// Every cell of the SMS grid as it shows it, headings included.
inline QStringList gridOf(const SmsPage &page)
{
    QStringList cells;
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column)
            cells << page.cellText(column, row);
    }
    return cells;
}

}  // namespace cid::ui
