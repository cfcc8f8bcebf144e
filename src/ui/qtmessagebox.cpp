#include "ui/qtmessagebox.h"

#include <QMessageBox>

#include "ui/textcodec.h"

namespace cid::ui {

void QtMessageBox::show(const std::string &utf8Text)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(m_parent ? m_parent->windowTitle() : QStringLiteral("cidconf"));
    box.setText(utf8(utf8Text));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace cid::ui
