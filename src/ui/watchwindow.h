#pragma once

// The serial watch window (TForm1): a raw console on the port, hidden for the whole run. It
// hosts the link: the serial component, the reply timer, the port connection and the receive
// buffer live in its LinkHost.

#include <QWidget>

#include <cstddef>
#include <memory>

#include "base/codec.h"
#include "base/seams.h"

class QPlainTextEdit;

namespace cid::ui {

class WatchWindow : public QWidget, public WatchView {
    Q_OBJECT
public:
    // The receive log reaches its widget in batches: a flush runs kLogFlushMs after the first
    // byte it will carry, or at once when kLogFlushBytes are waiting (an event loop too busy
    // for timers still sees the log move and the waiting bytes stay bounded).
    static constexpr int kLogFlushMs = 50;
    static constexpr std::size_t kLogFlushBytes = 128 * 1024;
    // Of a reply, only the last this many bytes are decoded; the memo keeps less than that.
    static constexpr std::size_t kReplyDecodeBytes = 4 * 1024 * 1024;

    WatchWindow(const Codec &codec, QWidget *parent = nullptr);
    ~WatchWindow() override;

    // WatchView
    bool hexDisplay() const override;
    // Called once per received byte: the bytes wait in memory until the next flush.
    void appendLog(BytesView text) override;
    // Shows the reply's newest text, as much as the memo keeps (see TailMemo). While the window
    // is hidden the memo is filled only when the window is shown or replyMemo() is asked for,
    // with the last reply: a reply per tick costs nothing where nobody sees it.
    void setReply(BytesView text) override;
    void setEcho(BytesView text) override;

    // The send text of edt1 as bytes, and whether "hex_format" is checked.
    Bytes sendText() const;
    bool hexFormat() const;

    // Hands the waiting log bytes to the widget now. Bytes at the very end that may still
    // combine with the next (the start of a double-byte character, a CR before its LF) wait
    // for one more flush, which the timer brings even when nothing else arrives.
    void flushLog();
    // What "clear_mmo1" does: empties the log, the bytes still waiting included.
    void clearLog();

    QPlainTextEdit *receiveLog() const;  // mmo1
    QPlainTextEdit *replyMemo() const;   // mmo2, brought up to date first

signals:
    void copyClicked();     // btn1 "copy"
    void sendClicked();     // btn3 "send"
    void opencomClicked();  // btn2 "opencom"
    void clearClicked();    // btn4 "clear_mmo1", after the window has emptied the log
    void logFlushed();      // a batch reached the receive log

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Fills the reply memo with the last reply, when it does not show it yet.
    void showReply() const;

    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
