#pragma once

// A short help for the page in view, shipped with the program and read offline: what each box
// of the page means and what the unit takes in it, and how to read, write, compare and export.
// The rules are the very texts the boxes' tooltips and refusals use.

#include <QDialog>

class QTextBrowser;

namespace cid::ui {

class HelpWindow : public QDialog {
    Q_OBJECT

public:
    // The pages of the main window, in their order.
    enum class Page { Settings, Sms, Debug };

    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the help of the page, in the language installed now.
    void showPage(Page page);
    // The help of the page as the window shows it (rich text).
    static QString html(Page page);

private:
    QTextBrowser *m_text = nullptr;
};

}  // namespace cid::ui
