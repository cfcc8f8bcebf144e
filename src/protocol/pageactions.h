#pragma once

// What the window's buttons and menu items do to the forms and the engine, shared by the
// window and cidctl so both behave the same. The window's click handlers are one-line forwards
// to these.

#include "base/bytes.h"
#include "base/forms.h"
#include "link/deviceconnection.h"
#include "protocol/engine.h"
#include "protocol/grid.h"

namespace cid {

class Tcomtest;

class PageActions {
public:
    PageActions(tmonitor &engine, DeviceConnection &connection, AreaCells &cells,
                MonitorView &monitor)
        : m_engine(engine), m_connection(connection), m_cells(cells), m_monitor(monitor)
    {
    }

    // Opens the port named by the text, or closes the open one; reads the version after an
    // open.
    void openOrClosePort(Tcomtest &com, BytesView portText);
    // The resend budget starts afresh.
    void readVersion();
    void readSettings() { m_engine.sendcommand(proto::kSettingsRead); }
    void writeSettings() { m_engine.sendcommand(proto::kSettingsWrite); }
    // Empties the grid first when the port is open; the resend budget starts afresh.
    void readSmsTable();
    // Only a table whose every entry is whole or empty is written.
    void writeSmsTable();
    // Empties every entry on the device, and the grid first when the port is open.
    void clearSmsTable();
    // Empties the grid's data cells; nothing is sent.
    void clearSmsDisplay() { cleardisplay(m_cells); }
    // Sends the reset; the pages are emptied once the unit confirms it (tmonitor).
    void factoryReset();
    void toggleMonitor() { m_engine.debugtoggle(); }
    void clearReceivedLog() { m_monitor.clearReceived(); }
    void clearSentLog() { m_monitor.clearSent(); }

private:
    tmonitor &m_engine;
    DeviceConnection &m_connection;
    AreaCells &m_cells;
    MonitorView &m_monitor;
};

}  // namespace cid
