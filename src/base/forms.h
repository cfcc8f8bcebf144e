#pragma once

// The page controls as the engine and the profile code see them. The controls are the only
// copy of the configuration: the engine fills them from the device and reads them to build
// requests, the profile code saves and loads them. The window implements these over its
// widgets; cidctl and the tests over plain memory (HeadlessForms).
//
// Texts are byte strings in the device's code page. Program texts (captions, panel 0 of the
// status bar) are UTF-8.

#include <string>

#include "base/bytes.h"

namespace cid {

// The eighteen edit boxes of the settings page, by their control names.
enum class SettingsBox {
    edt_passcode,
    edt_oldpin,
    edt_newpin,
    edt_gip1,
    edt_port1,
    edt_gip2,
    edt_port2,
    edt_g_apn,
    edt_g_usr,
    edt_g_pwd,
    edt_alrno1,
    edt_alrno2,
    edt_alrno3,
    edt_alrno4,
    edt_alrno5,
    edt_rname1,
    edt_rname2,
    Edit1,
};
inline constexpr int kSettingsBoxCount = 18;

// The boxes that hold secrets (the device password, both SIM PINs, the GPRS password): the page
// shows them masked except while they are edited, and whatever else shows their bytes masks
// them too.
constexpr bool isSecretBox(SettingsBox box)
{
    return box == SettingsBox::edt_passcode || box == SettingsBox::edt_oldpin ||
           box == SettingsBox::edt_newpin || box == SettingsBox::edt_g_pwd;
}

// The "Basic Information" page: the boxes, the 5 x 8 event ticks chk_delN_k and the protocol
// type combo box cbb1.
class SettingsForm {
public:
    virtual ~SettingsForm() = default;
    virtual Bytes text(SettingsBox box) const = 0;
    virtual void setText(SettingsBox box, BytesView text) = 0;
    // number 1..5 (telephone number), column 1..8 (event type)
    virtual bool tick(int number, int column) const = 0;
    virtual void setTick(int number, int column, bool on) = 0;
    // The selected item's index, -1 when none is selected.
    virtual int protocolIndex() const = 0;
    // Selects the item with that index; an index with no item leaves none selected.
    virtual void setProtocolIndex(int index) = 0;
};

// The SMS grid strngrd1: 12 columns x 26 rows of text cells, row 0 the headings.
class AreaCells {
public:
    virtual ~AreaCells() = default;
    virtual Bytes cell(int column, int row) const = 0;
    virtual void setCell(int column, int row, BytesView text) = 0;
};
inline constexpr int kGridColumns = 12;
inline constexpr int kGridRows = 26;

// Where SMS entry n (00..63) stands in the grid: entries run down three column groups of four
// columns (SN, partition, zone, message), 25 rows each. `column` is the partition cell's; the
// zone and the message follow in the next two columns of the same row.
struct AreaPosition {
    int column;
    int row;
};
constexpr AreaPosition areaPosition(int entry)
{
    const int k = entry + 1;
    if (k > 50)
        return {9, k - 50};
    if (k > 25)
        return {5, k - 25};
    return {1, k};
}

// The three value labels of the information panel.
class VersionView {
public:
    virtual ~VersionView() = default;
    virtual void setModel(BytesView text) = 0;    // lbl_v_1
    virtual void setVersion(BytesView text) = 0;  // lbl_V_2
    virtual void setImei(BytesView text) = 0;     // lbl_v_3
};

// The "GPRS Debug" page: the two traffic memos and the monitor button.
class MonitorView {
public:
    virtual ~MonitorView() = default;
    virtual void appendReceived(BytesView line) = 0;  // mmo1, as a new line
    virtual void appendSent(BytesView line) = 0;      // mmo2, as a new line
    virtual void clearReceived() = 0;
    virtual void clearSent() = 0;
    virtual void setMonitorCaption(const std::string &utf8) = 0;  // btn_monitor
};

// The status bar's two panels and the two hidden labels beside it.
class StatusView {
public:
    virtual ~StatusView() = default;
    virtual void setProgressPanel(const std::string &utf8) = 0;  // panel 0
    virtual void setReplyPanel(BytesView text) = 0;              // panel 1
    virtual void setTimeLabel(const std::string &text) = 0;      // lbl_time
    virtual void setTrueLabel(const std::string &text) = 0;      // lbl_true
};

}  // namespace cid
