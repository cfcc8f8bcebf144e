#include "ui/qtmessagebox.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "ui/textcodec.h"

namespace cid::ui {

namespace {

// The text itself was translated by whoever made it; only the fallback title is ours. Texts
// may quote what the user typed or the device sent, so they are never read as markup.
void prepare(QMessageBox &box, const QWidget *parent, const std::string &utf8Text)
{
    box.setWindowTitle(parent ? parent->windowTitle()
                              : QCoreApplication::translate("cid::ui::QtMessageBox", "cidconf"));
    box.setTextFormat(Qt::PlainText);
    box.setText(utf8(utf8Text));
}

}  // namespace

void QtMessageBox::show(const std::string &utf8Text)
{
    QMessageBox box(m_parent);
    prepare(box, m_parent, utf8Text);
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtMessageBox::confirm(const std::string &utf8Question)
{
    QMessageBox box(m_parent);
    prepare(box, m_parent, utf8Question);
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace cid::ui
