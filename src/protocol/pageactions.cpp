#include "protocol/pageactions.h"

#include "link/tcomtest.h"

namespace cid {

void PageActions::openOrClosePort(Tcomtest &com, BytesView portText)
{
    com.togglecom(portText);
    if (com.iscomopen())
        readVersion();
}

void PageActions::readVersion()
{
    m_engine.setRetrycount(0);
    m_engine.sendcommand(proto::kVersionRead);
}

// With the port closed the command is refused as "not open" and the grid stays as it was.
void PageActions::readSmsTable()
{
    if (m_connection.iscomopen())
        cleardisplay(m_cells);
    m_engine.setRetrycount(0);
    m_engine.areastart();
    m_engine.sendcommand(proto::kAreaReadStart);
}

void PageActions::writeSmsTable()
{
    if (!m_engine.areacheck())
        return;
    m_engine.areastart();
    m_engine.sendcommand(proto::kAreaWriteStart);
}

void PageActions::clearSmsTable()
{
    if (m_connection.iscomopen())
        cleardisplay(m_cells);
    m_engine.areaclearstart();
    m_engine.sendcommand(proto::kAreaClearStart);
}

void PageActions::factoryReset()
{
    m_engine.sendcommand(proto::kFactoryReset);
}

}  // namespace cid
