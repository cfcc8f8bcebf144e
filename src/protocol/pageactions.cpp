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

void PageActions::readSmsTable()
{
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
    cleardisplay(m_cells);
    m_engine.areaclearstart();
    m_engine.sendcommand(proto::kAreaClearStart);
}

void PageActions::factoryReset()
{
    m_engine.sendcommand(proto::kFactoryReset);
    if (m_connection.iscomopen())
        emptyinterface(m_settings, m_cells);
}

}  // namespace cid
