#pragma once

#include <QString>

#include "base/seams.h"

class QWidget;

namespace cid::ui {

// The message box seam as a modal QMessageBox: its nested event loop keeps ticks and received
// bytes flowing while the user reads it, as the engine expects.
class QtMessageBox : public MessageBox {
public:
    explicit QtMessageBox(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    void show(const std::string &utf8Text) override;
    bool confirm(const std::string &utf8Question) override;

private:
    QWidget *m_parent;
};

}  // namespace cid::ui
