#include "protocol/engine.h"

#include "protocol/statusbar.h"

namespace cid {

using namespace proto;

namespace {

constexpr SettingsBox kAllBoxes[] = {
    SettingsBox::edt_passcode, SettingsBox::edt_oldpin, SettingsBox::edt_newpin,
    SettingsBox::edt_gip1,     SettingsBox::edt_port1,  SettingsBox::edt_gip2,
    SettingsBox::edt_port2,    SettingsBox::edt_g_apn,  SettingsBox::edt_g_usr,
    SettingsBox::edt_g_pwd,    SettingsBox::edt_alrno1, SettingsBox::edt_alrno2,
    SettingsBox::edt_alrno3,   SettingsBox::edt_alrno4, SettingsBox::edt_alrno5,
    SettingsBox::edt_rname1,   SettingsBox::edt_rname2, SettingsBox::Edit1,
};

Bytes twoDigits(int n)
{
    return Bytes{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

// ---- tgradualwork ----

void tgradualwork::sendcommand(std::uint8_t code)
{
    if (!m_seams.connection.iscomopen()) {
        message("not open");
        return;
    }
    m_pendingcode = code;
    // On, then 500 ms: a timer that was off or collecting now counts 500 ms from here; one
    // already waiting at 500 ms for another command keeps its countdown.
    m_seams.timer.setEnabled(true);
    m_seams.timer.setInterval(kReplyWaitMs);
    m_seams.statusbar.showprogress();

    switch (m_pendingcode) {
        case kSettingsRead:
            m_seams.connection.senddevice(sysinfreadrequest());
            break;
        case kSettingsWrite:
            if (auto frame = sysinfwriterequest())
                m_seams.connection.senddevice(*frame);
            break;
        case kVersionRead:
            m_seams.connection.senddevice(versionrequest());
            break;
        case kAreaRead:
            m_seams.connection.senddevice(areareadrequest());
            break;
        case kAreaWrite:
            m_seams.connection.senddevice(areawriterequest());
            break;
        case kAreaReadStart:
            arearead();
            break;
        case kAreaWriteStart:
        case kAreaClearStart:
            areawrite();
            break;
        case kFactoryReset:
            m_seams.connection.senddevice(kFactoryRequest);
            break;
        default:
            break;  // stored and timed, nothing sent
    }
}

void tgradualwork::checkreply()
{
    m_seams.statusbar.showprogress();
    if (!m_seams.recdata.received().empty()) {
        // Handlers get their own copy: a nested tick (a message box keeps the loop running)
        // may clear the buffer underneath them.
        const Bytes reply = m_seams.recdata.received();
        switch (m_pendingcode) {
            case kSettingsRead:
                sysinfreadreply(reply);
                break;
            case kSettingsWrite:
                sysinfwritereply(reply);
                break;
            case kVersionRead:
                versionreply(reply);
                break;
            case kAreaRead:
                areareadreply(reply);
                break;
            case kAreaWrite:
                areawritereply(reply);
                break;
            case kFactoryReset:
                factoryreply(reply);
                break;
            default:
                break;
        }
        // The monitor sees the buffer as it is after the handler.
        const Bytes after = m_seams.recdata.received();
        monitorreply(after);
        if (m_pendingcode != kAreaRead && m_pendingcode != kAreaWrite)
            m_pendingcode = kNone;
        return;
    }
    if (m_retrycount < kMaxResends) {
        ++m_retrycount;
        sendcommand(m_pendingcode);
        return;
    }
    m_pendingcode = kNone;
    m_retrycount = 0;
    message("No Response");
}

SettingsValues tgradualwork::pageValues() const
{
    SettingsValues v;
    for (SettingsBox b : kAllBoxes)
        v.box(b) = m_seams.settings.text(b);
    const Bytes block = alarmbytes();
    v.flags = flagsOfBlock(block);
    v.protocolIndex = m_seams.settings.protocolIndex();
    return v;
}

std::optional<Bytes> tgradualwork::sysinfwriterequest()
{
    auto record = buildSettingsRecord(pageValues());
    if (auto *failure = std::get_if<ConversionFailure>(&record)) {
        message(notAnIntegerMessage(Codec::toUtf8(m_seams.codec.decode(failure->text))));
        return std::nullopt;
    }
    return settingsWriteFrame(std::get<Bytes>(record));
}

void tgradualwork::sysinfreadreply(BytesView reply)
{
    const SettingsReply parsed = parseSettingsReply(reply.substr(0, kRecordReplyBlock));
    for (SettingsBox b : kAllBoxes) {
        if (b != SettingsBox::Edit1)
            m_seams.settings.setText(b, parsed.values.box(b));
    }
    setalarmticks(alarmBlock(parsed.values.flags));
    m_seams.settings.setProtocolIndex(parsed.values.protocolIndex);
    if (parsed.account)
        m_seams.settings.setText(SettingsBox::Edit1, *parsed.account);
    m_pendingcode = kNone;
    message("sysinf read receive completes");
}

void tgradualwork::sysinfwritereply(BytesView)
{
    m_pendingcode = kNone;
    message("sysinf write completes");
}

Bytes tgradualwork::alarmbytes() const
{
    std::array<std::uint8_t, 5> flags{};
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k) {
            if (m_seams.settings.tick(n, k))
                flags[static_cast<std::size_t>(n - 1)] |= static_cast<std::uint8_t>(1u << (k - 1));
        }
    }
    return alarmBlock(flags);
}

void tgradualwork::setalarmticks(BytesView block)
{
    const auto flags = flagsOfBlock(block);
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k) {
            // Reading only ever ticks: a 0 bit leaves a box as the user left it.
            if (flags[static_cast<std::size_t>(n - 1)] & (1u << (k - 1)))
                m_seams.settings.setTick(n, k, true);
        }
    }
}

// ---- ttversion ----

void ttversion::versionreply(BytesView reply)
{
    const VersionFields fields = parseVersionReply(reply.substr(0, kVersionReplyBlock));
    seams().version.setModel(fields.model);
    seams().version.setVersion(fields.version);
    seams().version.setImei(fields.imei);
    setPendingcode(kNone);
    message("versioninf receive completes");
}

// ---- tareac ----

void tareac::step(std::uint8_t code)
{
    if (m_restartflag == 1) {
        m_restartflag = 0;
        m_areacount = 0;
    }
    ++m_areacount;
    m_areaindex = m_areacount;
    sendcommand(code);
}

void tareac::arearead()
{
    step(kAreaRead);
}

void tareac::areawrite()
{
    step(kAreaWrite);
}

void tareac::areaclear()
{
    step(kAreaWrite);
}

Bytes tareac::areareadrequest()
{
    m_areaindex = m_areacount - 1;
    return areaReadRequest(m_areaindex);
}

Bytes tareac::areawriterequest()
{
    const int k = m_areacount;
    m_areaindex = k;
    if (m_clearmode) {
        m_areaindex = k - 1;
        return areaClearRequest(m_areaindex);
    }
    const AreaPosition pos = areaPosition(k - 1);
    const Bytes partition = seams().cells.cell(pos.column, pos.row);
    const Bytes zone = seams().cells.cell(pos.column + 1, pos.row);
    const Bytes text = seams().cells.cell(pos.column + 2, pos.row);
    m_areaindex = k - 1;
    return areaWriteRequest(m_areaindex, partition, zone, text);
}

void tareac::areareadreply(BytesView reply)
{
    const AreaReadFields fields = parseAreaReadReply(reply);
    if (fields.partition) {
        ++m_areaindex;
        const AreaPosition pos = areaPosition(m_areaindex - 1);
        seams().cells.setCell(pos.column, pos.row, *fields.partition);
        if (fields.zone)
            seams().cells.setCell(pos.column + 1, pos.row, *fields.zone);
        if (fields.message)
            seams().cells.setCell(pos.column + 2, pos.row, *fields.message);
    }
    if (m_areacount == 0)
        return;
    if (m_areacount < kAreaEntries) {
        arearead();
        return;
    }
    m_areacount = 0;
    setPendingcode(kNone);
    message("areainf read receive completes");
}

void tareac::areawritereply(BytesView)
{
    if (m_areacount == 0)
        return;
    if (m_areacount >= kAreaEntries) {
        m_areacount = 0;
        m_clearmode = false;
        setPendingcode(kNone);
        message("areainf write receive completes");
        return;
    }
    if (m_clearmode)
        areaclear();
    else
        areawrite();
}

bool tareac::areacheck()
{
    for (int entry = 0; entry < kAreaEntries; ++entry) {
        const AreaPosition pos = areaPosition(entry);
        const Bytes p = trimControl(seams().cells.cell(pos.column, pos.row));
        const Bytes z = trimControl(seams().cells.cell(pos.column + 1, pos.row));
        const Bytes m = trimControl(seams().cells.cell(pos.column + 2, pos.row));
        const char *suffix = nullptr;
        if (!p.empty())
            suffix = z.empty() ? ":Z" : m.empty() ? ":M" : nullptr;
        else if (!z.empty() || !m.empty())
            suffix = ":P";
        if (suffix) {
            message("防区" + twoDigits(entry) + "未填写完，请填写完" + suffix);
            return false;
        }
    }
    return true;
}

// ---- tmonitor ----

tmonitor::tmonitor(const EngineSeams &seams) : tareac(seams)
{
    seams.statusbar.attach(this);
}

void tmonitor::monitorreply(BytesView reply)
{
    if (m_debugpaused)
        return;
    if (auto line = findDebugLine(reply, kReceivedTag))
        seams().monitor.appendReceived(*line);
    if (auto line = findDebugLine(reply, kSentTag))
        seams().monitor.appendSent(*line);
}

void tmonitor::factoryreply(BytesView reply)
{
    if (!isSetok(reply))
        return;
    setPendingcode(kNone);
    message("恢復出廠設置成功");
}

void tmonitor::debugtoggle()
{
    m_debugpaused = !m_debugpaused;
    seams().monitor.setMonitorCaption(m_debugpaused ? "Start Debug" : "Stop Debug");
}

}  // namespace cid
