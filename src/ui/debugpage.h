#pragma once

// The "GPRS Debug" page (ts3): what the device received from and sent to the monitoring
// server, in two memos that keep a bounded tail.

#include <QWidget>

#include <memory>

#include "base/codec.h"
#include "base/forms.h"
#include "ui/tailmemo.h"

namespace cid::ui {

class DebugPage : public QWidget, public MonitorView {
    Q_OBJECT
public:
    DebugPage(const Codec &codec, QWidget *parent = nullptr);
    ~DebugPage() override;

    // MonitorView
    void appendReceived(BytesView line) override;
    void appendSent(BytesView line) override;
    void clearReceived() override;
    void clearSent() override;
    void setMonitorCaption(const std::string &utf8) override;

    // Whether there is anything the monitor button could stop: a port is open. Until then the
    // button reads "Start Debug" and cannot be pressed; then it shows the engine's caption.
    void setMonitorAvailable(bool available);

    // Room the window has beyond its drawn size: it goes to the two memos, half each.
    void setExtraRoom(QSize more);

    TailMemo *receivedMemo() const;  // mmo1
    TailMemo *sentMemo() const;      // mmo2
    // Where both memos take the time each line came from (the wall clock unless a test says).
    void setClock(const std::function<QDateTime()> &clock);

signals:
    void clearReceivedClicked();  // btn_c_r
    void clearSentClicked();      // btn_c_s
    void monitorClicked();        // btn_monitor
    void guardClicked();          // btn_guard (hidden)

private:
    struct Widgets;
    std::unique_ptr<Widgets> m;
};

}  // namespace cid::ui
