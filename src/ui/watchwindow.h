#pragma once

// The serial watch window (TForm1): a raw console on the port, hidden for the whole run. It
// hosts the link: the serial component, the reply timer, the port connection and the receive
// buffer live in its LinkHost.

#include <QWidget>

#include <memory>

#include "base/codec.h"
#include "base/seams.h"

class QPlainTextEdit;

namespace cid::ui {

class WatchWindow : public QWidget, public WatchView {
    Q_OBJECT
public:
    WatchWindow(const Codec &codec, QWidget *parent = nullptr);
    ~WatchWindow() override;

    // WatchView
    bool hexDisplay() const override;
    void appendLog(BytesView text) override;
    void setReply(BytesView text) override;
    void setEcho(BytesView text) override;

    // The send text of edt1 as bytes, and whether "hex_format" is checked.
    Bytes sendText() const;
    bool hexFormat() const;

    QPlainTextEdit *receiveLog() const; // mmo1
    QPlainTextEdit *replyMemo() const;  // mmo2

signals:
    void copyClicked();    // btn1 "copy"
    void sendClicked();    // btn3 "send"
    void opencomClicked(); // btn2 "opencom"
    void clearClicked();   // btn4 "clear_mmo1"

private:
    struct Widgets;
    std::unique_ptr<Widgets> m;
};

} // namespace cid::ui
