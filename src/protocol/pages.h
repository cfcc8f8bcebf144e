#pragma once

// What the window's buttons and menu items do to the forms and the engine, shared by the
// window and cidctl so both behave the same.

#include "base/forms.h"
#include "link/tcomtest.h"
#include "protocol/engine.h"

namespace cid {

// Writes the grid's headings and the entry numbers of the SN columns.
void sheet3plan(AreaCells &cells);
// "Clear Display": empties rows 1..25 except the SN columns 0, 4 and 8.
void cleardisplay(AreaCells &cells);
// After a factory reset: empties the settings boxes (all but the password and the account
// number), clears the 40 ticks and the grid's data cells.
void emptyinterface(SettingsForm &settings, AreaCells &cells);

class FormActions {
public:
    FormActions(tmonitor &engine, DeviceConnection &connection, SettingsForm &settings,
                AreaCells &cells, MonitorView &monitor)
        : m_engine(engine),
          m_connection(connection),
          m_settings(settings),
          m_cells(cells),
          m_monitor(monitor)
    {
    }

    // "Open Com" / "Close Com": opens or closes, and reads the version after an open.
    void btn_opencomClick(Tcomtest &com, BytesView portText);
    void btn_rmacClick();
    void btn1Click() { m_engine.sendcommand(proto::kSettingsRead); }
    void btn2Click() { m_engine.sendcommand(proto::kSettingsWrite); }
    void btn_area_rClick();
    void btn_area_wClick();
    void btn_area_allclrClick();
    void btn_clearmmoClick() { cleardisplay(m_cells); }
    void N3Click();
    void btn_monitorClick() { m_engine.debugtoggle(); }
    void btn_c_rClick() { m_monitor.clearReceived(); }
    void btn_c_sClick() { m_monitor.clearSent(); }

private:
    tmonitor &m_engine;
    DeviceConnection &m_connection;
    SettingsForm &m_settings;
    AreaCells &m_cells;
    MonitorView &m_monitor;
};

}  // namespace cid
