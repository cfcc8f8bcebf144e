#include "ui/qtmessagebox.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "ui/textcodec.h"

namespace cid::ui {

void QtMessageBox::show(const std::string &utf8Text)
{
    QMessageBox box(m_parent);
    // The text itself was translated by whoever made it; only the fallback title is ours.
    box.setWindowTitle(m_parent ? m_parent->windowTitle()
                                : QCoreApplication::translate("cid::ui::QtMessageBox", "cidconf"));
    box.setText(utf8(utf8Text));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace cid::ui
