#pragma once

// The command engine: one pending command at a time, sent through the port connection,
// answered on the reply timer's tick, resent on silence, reported in message boxes.
//
// The class tree is tgradualwork -> ttversion -> tareac -> tmonitor; only tmonitor is ever
// made. tgradualwork declares the eleven operations its descendants fill in, in slot order,
// and owns dispatch (sendcommand), the tick (checkreply) and the settings record.
//
// Everything runs on the main thread. A handler that shows a message box clears the pending
// code first: while the box is open the event loop keeps running, and a tick that comes then
// (bytes still arrive) must reach only the debug monitor.

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"
#include "link/deviceconnection.h"
#include "link/linkhost.h"
#include "link/trecdata.h"
#include "protocol/codecs.h"
#include "protocol/constants.h"

namespace cid {

class ttstatusbar;

// Everything the engine talks to.
struct EngineSeams {
    DeviceConnection &connection;
    const Trecdata &recdata;
    ReplyTimer &timer;
    SettingsForm &settings;
    AreaCells &cells;
    VersionView &version;
    MonitorView &monitor;
    MessageBox &box;
    ttstatusbar &statusbar;
    const Codec &codec;
};

class tgradualwork : public ReplyHandler {
public:
    explicit tgradualwork(const EngineSeams &seams) : m_seams(seams) {}
    ~tgradualwork() override = default;
    tgradualwork(const tgradualwork &) = delete;
    tgradualwork &operator=(const tgradualwork &) = delete;

    // Slots 0..10.
    virtual void arearead() = 0;
    virtual void areawrite() = 0;
    virtual void areaclear() = 0;
    virtual Bytes versionrequest() = 0;
    virtual Bytes areareadrequest() = 0;
    virtual Bytes areawriterequest() = 0;
    virtual void versionreply(BytesView reply) = 0;
    virtual void areareadreply(BytesView reply) = 0;
    virtual void areawritereply(BytesView reply) = 0;
    virtual void monitorreply(BytesView reply) = 0;
    virtual void factoryreply(BytesView reply) = 0;

    // Stores the code, arms the reply timer and sends the code's request (or starts its
    // transfer). With the link closed: "not open", and nothing changes.
    void sendcommand(std::uint8_t code);
    // The reply timer's tick: hands a reply to its handler and the monitor, or resends.
    void checkreply() override;

    std::uint8_t pendingcode() const { return m_pendingcode; }
    void setPendingcode(std::uint8_t code) { m_pendingcode = code; }
    std::uint8_t retrycount() const { return m_retrycount; }
    void setRetrycount(std::uint8_t count) { m_retrycount = count; }

    // The settings record.
    Bytes sysinfreadrequest() const { return proto::kSettingsReadRequest; }
    // The write frame from the page as it stands, or nothing after showing why a number did
    // not convert.
    std::optional<Bytes> sysinfwriterequest();
    void sysinfreadreply(BytesView reply);
    void sysinfwritereply(BytesView reply);
    Bytes alarmbytes() const;
    void setalarmticks(BytesView block);

protected:
    const EngineSeams &seams() const { return m_seams; }
    void message(const std::string &utf8) { m_seams.box.show(utf8); }

private:
    proto::SettingsValues pageValues() const;

    EngineSeams m_seams;
    std::uint8_t m_pendingcode = 0;
    std::uint8_t m_retrycount = 0;
};

// The version read.
class ttversion : public tgradualwork {
public:
    using tgradualwork::tgradualwork;
    Bytes versionrequest() override { return proto::kVersionRequest; }
    void versionreply(BytesView reply) override;
};

// The SMS table transfers: a chain of one request per entry, each sent from the previous
// entry's reply handler.
class tareac : public ttversion {
public:
    using ttversion::ttversion;

    void arearead() override;
    void areawrite() override;
    void areaclear() override;
    Bytes areareadrequest() override;
    Bytes areawriterequest() override;
    void areareadreply(BytesView reply) override;
    void areawritereply(BytesView reply) override;

    void arearestart() { m_restartflag = 1; }
    void areaclearstart()
    {
        m_clearmode = true;
        arearestart();
    }
    // Starts a read or a write. Clear mode goes off here: a clear abandoned earlier (no answer,
    // or another command given meanwhile) must not turn the next write into a clear.
    void areastart()
    {
        m_clearmode = false;
        arearestart();
    }
    // True when every entry is filled in or empty; otherwise names the first one that is
    // filled in only in part and returns false.
    bool areacheck();

    std::uint8_t areaindexLow() const { return static_cast<std::uint8_t>(m_areaindex & 0xFF); }
    std::uint8_t missingcount() const { return m_missingcount; }
    std::int32_t areacount() const { return m_areacount; }
    std::int32_t areaindex() const { return m_areaindex; }
    bool clearmode() const { return m_clearmode; }

private:
    void step(std::uint8_t code);

    std::int32_t m_areacount = 0;
    std::int32_t m_areaindex = 0;
    std::uint8_t m_missingcount = 0;
    std::int32_t m_restartflag = 0;
    bool m_clearmode = false;
};

// The GPRS debug monitor and the factory-reset answer.
class tmonitor : public tareac {
public:
    explicit tmonitor(const EngineSeams &seams);

    void monitorreply(BytesView reply) override;
    void factoryreply(BytesView reply) override;

    void debugtoggle();
    bool debugpaused() const { return m_debugpaused; }

private:
    bool m_debugpaused = false;
};

}  // namespace cid
