#pragma once

// The page controls in memory, with the window's start values. cidctl runs the engine over
// these, and the tests read what the engine did from them.

#include <array>
#include <functional>
#include <vector>
#include <string>

#include "base/forms.h"

namespace cid {

class HeadlessForms : public SettingsForm,
                      public AreaCells,
                      public VersionView,
                      public MonitorView,
                      public StatusView {
public:
    // Start values: the default device password, both ports "1234", the first protocol item,
    // the grid's headings and entry numbers, everything else empty.
    HeadlessForms();

    // SettingsForm
    Bytes text(SettingsBox box) const override { return m_boxes[index(box)]; }
    void setText(SettingsBox box, BytesView text) override { m_boxes[index(box)] = Bytes(text); }
    bool tick(int number, int column) const override;
    void setTick(int number, int column, bool on) override;
    int protocolIndex() const override { return m_protocol; }
    void setProtocolIndex(int index) override
    {
        m_protocol = index == 0 || index == 1 ? index : -1;
    }

    // AreaCells
    Bytes cell(int column, int row) const override;
    void setCell(int column, int row, BytesView text) override;

    // VersionView
    void setModel(BytesView text) override { model = Bytes(text); }
    void setVersion(BytesView text) override { version = Bytes(text); }
    void setImei(BytesView text) override { imei = Bytes(text); }

    // MonitorView
    void appendReceived(BytesView line) override;
    void appendSent(BytesView line) override;
    void clearReceived() override { received.clear(); }
    void clearSent() override { sent.clear(); }
    void setMonitorCaption(const std::string &utf8) override { monitorCaption = utf8; }

    // StatusView
    void setProgressPanel(const std::string &utf8) override { progressPanel = utf8; }
    void setReplyPanel(BytesView text) override { replyPanel = Bytes(text); }
    void setTimeLabel(const std::string &text) override { timeLabel = text; }
    void setTrueLabel(const std::string &text) override { trueLabel = text; }

    Bytes model, version, imei;
    std::vector<Bytes> received, sent;  // the two traffic memos, a line each
    std::string monitorCaption = "Stop Debug";
    std::string progressPanel;
    Bytes replyPanel;
    std::string timeLabel, trueLabel;
    // Called with each line as the monitor adds it (true: received, false: sent).
    std::function<void(bool received, BytesView line)> onDebugLine;

private:
    static std::size_t index(SettingsBox box) { return static_cast<std::size_t>(box); }

    std::array<Bytes, kSettingsBoxCount> m_boxes;
    std::array<bool, 40> m_ticks{};
    int m_protocol = 0;
    std::array<Bytes, kGridColumns * kGridRows> m_cells;
};

}  // namespace cid
