#include "protocol/engine.h"

#include "base/smsentry.h"
#include "base/translate.h"

#include <algorithm>
#include <utility>

#include "protocol/grid.h"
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

Outcome completed(std::string message)
{
    Outcome done;
    done.message = std::move(message);
    return done;
}

}  // namespace

// ---- operations ----

std::string_view resultName(Result result)
{
    switch (result) {
        case Result::Completed:
            return "completed";
        case Result::NoResponse:
            return "no response";
        case Result::NotOpen:
            return "not open";
        case Result::InputRefused:
            return "input refused";
        case Result::Replaced:
            return "replaced";
        case Result::DeviceRefused:
            return "device refused";
        case Result::Stopped:
            return "stopped";
        case Result::WrongAnswer:
            return "wrong answer";
        case Result::NotStored:
            return "not stored";
    }
    return "failed";
}

std::string_view operationName(Operation op)
{
    switch (op) {
        case Operation::None:
            return "no command";
        case Operation::VersionRead:
            return "version read";
        case Operation::SettingsRead:
            return "settings read";
        case Operation::SettingsWrite:
            return "settings write";
        case Operation::SmsRead:
            return "SMS table read";
        case Operation::SmsWrite:
            return "SMS table write";
        case Operation::SmsClear:
            return "SMS table clear";
        case Operation::FactoryReset:
            return "factory reset";
    }
    return "no command";
}

// ---- tgradualwork ----

void tgradualwork::removeObserver(EngineObserver *observer)
{
    std::erase(m_observers, observer);
}

Operation tgradualwork::operationOf(std::uint8_t code) const
{
    switch (code) {
        case kSettingsRead:
            return Operation::SettingsRead;
        case kSettingsWrite:
            return Operation::SettingsWrite;
        case kVersionRead:
            return Operation::VersionRead;
        case kAreaRead:
        case kAreaReadStart:
            return Operation::SmsRead;
        case kAreaWrite:
        case kAreaWriteStart:
            return Operation::SmsWrite;
        case kAreaClearStart:
            return Operation::SmsClear;
        case kFactoryReset:
            return Operation::FactoryReset;
        default:
            return Operation::None;
    }
}

template <typename Call>
void tgradualwork::notify(Call call)
{
    // A copy: an observer may remove itself while it is told.
    const auto observers = m_observers;
    for (EngineObserver *o : observers)
        call(*o);
}

void tgradualwork::begin(Operation op)
{
    // A request still out for the command being replaced may yet be answered.
    m_exchange.abandon(m_seams.clock.nowMs());
    m_heard = Unanswered::Silence;
    m_debugInsideText.clear();
    // With the window's shared budget, what an earlier command used is not this one's.
    m_inheritedResends = m_resendsPerRequest ? 0 : m_retrycount;
    m_written.reset();
    if (m_operation != Operation::None) {
        Outcome replaced;
        replaced.result = Result::Replaced;
        finish(replaced);
    }
    m_operation = op;
    m_lastStep = Step{};
    if (op != Operation::None)
        notify([op](EngineObserver &o) { o.started(op); });
}

void tgradualwork::announce(Outcome outcome)
{
    if (m_wording)
        outcome.message = m_wording(outcome);
    notify([&outcome](EngineObserver &o) { o.ended(outcome); });
    if (outcome.message.empty())
        return;
    // While the box is open the event loop runs on: a command given then is a new one, not
    // part of whatever reply handler or resend showed the box.
    const int continuingBefore = std::exchange(m_continuing, 0);
    const int resendingBefore = std::exchange(m_resending, 0);
    m_seams.box.show(outcome.message);
    m_continuing = continuingBefore;
    m_resending = resendingBefore;
}

void tgradualwork::finish(Outcome outcome)
{
    outcome.operation = m_operation;
    outcome.debugInsideText = std::exchange(m_debugInsideText, {});
    outcome.started = true;
    if (m_lastStep.operation == m_operation)
        outcome.lastStep = m_lastStep;
    m_operation = Operation::None;
    m_lastStep = Step{};
    m_secrets->commandEnded();
    m_seams.statusbar.showended();
    announce(outcome);
}

void tgradualwork::refuse(Operation op, Outcome outcome)
{
    outcome.operation = op;
    announce(outcome);
}

void tgradualwork::reportStep(int index, int count)
{
    const Step step{m_operation, index, count};
    m_lastStep = step;
    notify([&step](EngineObserver &o) { o.stepped(step); });
}

void tgradualwork::sendnext(std::uint8_t code)
{
    ++m_continuing;
    sendcommand(code);
    --m_continuing;
}

void tgradualwork::refreshStatus()
{
    ProgressState state;
    state.pendingcode = m_pendingcode;
    state.retrycount = m_retrycount;
    state.timerEnabled = m_seams.timer.enabled();
    state.received = m_seams.recdata.received();
    Bytes record;
    if (m_pendingcode == kSettingsRead) {
        // The status bar masks the record's secrets by their offsets: show it the record where
        // the page takes it from, without debug lines or an echo in front.
        record = withoutDebugLines(state.received);
        if (record.starts_with(kSettingsReadRequest))
            record.erase(0, kSettingsReadRequest.size());
        state.received = record;
    }
    fillTransferState(state);
    m_seams.statusbar.showprogress(state);
}

void tgradualwork::sendcommand(std::uint8_t code)
{
    if (!m_seams.connection.iscomopen()) {
        Outcome notOpen;
        notOpen.result = Result::NotOpen;
        notOpen.message = translate("cid::Engine", "not open");
        // A new command is refused before it starts; the command under way cannot go on.
        if (continuing()) {
            m_exchange.abandon(m_seams.clock.nowMs());
            applyWake();
            finish(notOpen);
        } else {
            refuse(operationOf(code), notOpen);
        }
        return;
    }
    if (!continuing())
        begin(operationOf(code));
    // A request of its own, not a resend: with a budget per request it starts afresh.
    if (m_resendsPerRequest && !m_resending)
        m_retrycount = 0;
    m_pendingcode = code;
    // The timer is on from here; when it fires is the exchange's to say.
    m_seams.timer.setEnabled(true);
    refreshStatus();

    switch (m_pendingcode) {
        case kSettingsRead:
            if (!m_resending && !m_written)
                reportStep(1, 1);
            transmit({AnswerShape::Record, sysinfreadrequest()});
            break;
        case kSettingsWrite:
            if (auto frame = sysinfwriterequest()) {
                if (!m_resending)
                    reportStep(1, 1);
                transmit({AnswerShape::Ack, *frame});
            } else {
                // Nothing went out, so nothing can answer: no later byte may complete it.
                m_exchange.abandon(m_seams.clock.nowMs());
                m_pendingcode = kNone;
                applyWake();
            }
            break;
        case kVersionRead:
            transmit({AnswerShape::Version, versionrequest()});
            break;
        case kAreaRead:
        case kAreaWrite: {
            if (!m_resending)
                reportStep(transferStep(), kAreaEntries);
            const bool read = m_pendingcode == kAreaRead;
            Bytes request = read ? areareadrequest() : areawriterequest();
            transmit({read ? AnswerShape::SmsEntry : AnswerShape::Ack, std::move(request),
                      read ? transferStep() - 1 : -1});
            break;
        }
        case kAreaReadStart:
            ++m_continuing;
            arearead();
            --m_continuing;
            break;
        case kAreaWriteStart:
        case kAreaClearStart:
            ++m_continuing;
            areawrite();
            --m_continuing;
            break;
        case kFactoryReset:
            transmit({AnswerShape::Setok, kFactoryRequest});
            break;
        default:
            // Stored and timed, nothing sent: only silence can end it.
            transmit({AnswerShape::None, {}});
            break;
    }
}

void tgradualwork::transmit(ExchangeRequest request)
{
    act(m_exchange.send(request, m_seams.clock.nowMs(), m_resending > 0));
    applyWake();
}

void tgradualwork::applyWake()
{
    const std::optional<std::int64_t> wake = m_exchange.wakeAt();
    ReplyTimer &timer = m_seams.timer;
    if (!wake) {
        timer.setEnabled(false);
        m_armedFor.reset();
        return;
    }
    if (m_armedFor == wake && timer.enabled())
        return;
    const std::int64_t now = m_seams.clock.nowMs();
    const int interval = static_cast<int>(std::max<std::int64_t>(1, *wake - now));
    // Setting the interval it already has would not restart the countdown.
    if (timer.enabled() && timer.interval() == interval)
        timer.setEnabled(false);
    timer.setInterval(interval);
    timer.setEnabled(true);
    m_armedFor = wake;
}

void tgradualwork::act(const Verdict &verdict)
{
    note(verdict);
    switch (verdict.kind) {
        case Verdict::Kind::Wait:
            break;
        case Verdict::Kind::Send:
            if (!verdict.bytes.empty())
                m_seams.connection.senddevice(verdict.bytes);
            break;
        case Verdict::Kind::Answer:
            dispatch(verdict.bytes);
            break;
        case Verdict::Kind::Wrong:
            wrongAnswer(verdict.bytes);
            monitorAfter();
            break;
        case Verdict::Kind::Resend:
            silence();
            break;
        case Verdict::Kind::GiveUp:
            m_retrycount = resendLimit();
            silence();
            break;
    }
}

void tgradualwork::heard(Unanswered what)
{
    m_heard = std::max(m_heard, what);
}

void tgradualwork::note(const Verdict &verdict)
{
    heard(verdict.heard);
    const int entry = m_exchange.request().entry;
    if (verdict.debugInsideText && m_operation == Operation::SmsRead && entry >= 0 &&
        std::find(m_debugInsideText.begin(), m_debugInsideText.end(), entry) ==
            m_debugInsideText.end())
        m_debugInsideText.push_back(entry);
}

bool tgradualwork::received(BytesView bytes)
{
    const Verdict verdict = m_exchange.received(bytes, m_seams.clock.nowMs());
    // Only a fast answer is acted on between ticks; the tick shows the monitor its bytes.
    if (verdict.kind == Verdict::Kind::Answer) {
        note(verdict);
        ++m_quietMonitor;
        dispatch(verdict.bytes);
        --m_quietMonitor;
    }
    applyWake();
    return true;
}

void tgradualwork::lineopened()
{
    m_exchange.restart(m_seams.clock.nowMs());
    applyWake();
}

void tgradualwork::checkreply()
{
    refreshStatus();
    m_armedFor.reset();
    const Verdict verdict = m_exchange.tick(m_seams.clock.nowMs());
    act(verdict);
    // An answer's handler and a wrong answer show the monitor the bytes themselves.
    if (verdict.kind != Verdict::Kind::Answer && verdict.kind != Verdict::Kind::Wrong)
        monitorAfter();
    // Bytes with nothing awaited reach the monitor only, and leave no code pending.
    if (verdict.kind == Verdict::Kind::Wait && !m_exchange.awaiting() &&
        m_pendingcode != kAreaRead && m_pendingcode != kAreaWrite)
        m_pendingcode = kNone;
    applyWake();
}

void tgradualwork::linegone()
{
    forgetReturnedValues();
    m_exchange.restart(m_seams.clock.nowMs());
    m_seams.timer.setEnabled(false);
    m_armedFor.reset();
    const bool running = m_operation != Operation::None;
    m_pendingcode = kNone;
    m_retrycount = 0;
    m_written.reset();
    if (!running)
        return;
    Outcome gone;
    gone.result = Result::NoResponse;
    gone.unanswered = Unanswered::LineGone;
    gone.message = translate("cid::Engine", "No Response");
    finish(gone);
}

void tgradualwork::letGo()
{
    // A request still out may yet be answered: the next one waits for a quiet line.
    m_exchange.abandon(m_seams.clock.nowMs());
    applyWake();
    m_pendingcode = kNone;
    m_retrycount = 0;
    m_written.reset();
}

void tgradualwork::stop(Result result)
{
    if (m_operation == Operation::None)
        return;
    letGo();
    refreshStatus();
    Outcome stopped;
    stopped.result = result;
    finish(stopped);
}

void tgradualwork::dispatch(const Bytes &reply)
{
    ++m_continuing;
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
    --m_continuing;
    if (!m_quietMonitor)
        monitorAfter();
    if (m_pendingcode != kAreaRead && m_pendingcode != kAreaWrite && !m_exchange.awaiting())
        m_pendingcode = kNone;
}

void tgradualwork::monitorAfter()
{
    // The monitor sees the buffer as it is after the handler, debug lines and all.
    const Bytes after = m_seams.recdata.received();
    if (!after.empty())
        monitorreply(after);
}

std::uint8_t tgradualwork::resendLimit() const
{
    return m_resendsPerRequest.value_or(kMaxResends);
}

void tgradualwork::silence()
{
    if (m_retrycount < resendLimit()) {
        ++m_retrycount;
        ++m_resending;
        sendnext(m_pendingcode);
        --m_resending;
        return;
    }
    letGo();
    Outcome silent;
    silent.result = Result::NoResponse;
    silent.unanswered = m_heard;
    silent.inheritedResends = m_inheritedResends;
    silent.message = translate("cid::Engine", "No Response");
    finish(silent);
}

void tgradualwork::wrongAnswer(const Bytes &what)
{
    m_pendingcode = kNone;
    m_written.reset();
    Outcome wrong;
    wrong.result = Result::WrongAnswer;
    wrong.reply = what;
    wrong.message = translate("cid::Engine", "The unit's answer was not the one asked for");
    finish(wrong);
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
    // Nothing is cut, padded or wrapped into something else: a box that cannot be written as it
    // stands is named, and nothing goes out.
    const std::vector<InputProblem> problems = checkSettingsBoxes(m_seams.settings, &m_returned);
    if (!problems.empty()) {
        const InputProblem &first = problems.front();
        Outcome refused;
        refused.result = Result::InputRefused;
        refused.refused.box = first.box;
        refused.refused.text = m_seams.settings.text(*first.box);
        refused.message = first.message();
        finish(refused);
        return std::nullopt;
    }
    auto record = buildSettingsRecord(pageValues());
    if (auto *failure = std::get_if<ConversionFailure>(&record)) {
        Outcome refused;
        refused.result = Result::InputRefused;
        refused.refused.box = failure->box;
        refused.refused.text = failure->text;
        refused.message = notAnIntegerMessage(Codec::toUtf8(m_seams.codec.decode(failure->text)));
        finish(refused);
        return std::nullopt;
    }
    m_writing = std::get<Bytes>(record);
    m_secrets->learnRecord(m_writing);
    return settingsWriteFrame(m_writing);
}

void tgradualwork::sysinfreadreply(BytesView reply)
{
    const SettingsReply parsed = parseSettingsReply(reply.substr(0, kRecordReplyBlock));
    m_secrets->learnRecord(reply.substr(0, kRecordSize));
    if (m_written) {
        checkWritten(parsed);
        return;
    }
    for (SettingsBox b : kAllBoxes) {
        if (b != SettingsBox::Edit1) {
            m_seams.settings.setText(b, parsed.values.box(b));
            m_returned.boxes[static_cast<std::size_t>(b)] = parsed.values.box(b);
        }
    }
    setalarmticks(alarmBlock(parsed.values.flags));
    m_seams.settings.setProtocolIndex(parsed.values.protocolIndex);
    if (parsed.account)
        m_seams.settings.setText(SettingsBox::Edit1, *parsed.account);
    // An unset account ("FFFF") leaves the box as it was: what it shows is not the unit's.
    m_returned.boxes[static_cast<std::size_t>(SettingsBox::Edit1)] = parsed.account;
    m_pendingcode = kNone;
    finish(completed(translate("cid::Engine", "sysinf read receive completes")));
}

void tgradualwork::sysinfwritereply(BytesView reply)
{
    if (isRefusal(reply)) {
        m_pendingcode = kNone;
        Outcome refused;
        refused.result = Result::DeviceRefused;
        refused.reply = Bytes(reply);
        finish(refused);
        return;
    }
    // Confirmed is not yet stored: the record is read back (one exchange) and compared with what
    // went out, so a unit that acknowledges and keeps nothing, or something else, is caught.
    m_written = m_writing;
    sendnext(kSettingsRead);
}

void tgradualwork::checkWritten(const SettingsReply &readBack)
{
    const SettingsReply sent = parseSettingsReply(*m_written);
    m_written.reset();
    m_pendingcode = kNone;
    Outcome differs;
    differs.result = Result::NotStored;
    for (SettingsBox b : kAllBoxes) {
        const bool same = b == SettingsBox::Edit1 ? readBack.account == sent.account
                                                  : readBack.values.box(b) == sent.values.box(b);
        if (!same)
            differs.notStored.push_back(b);
    }
    differs.ticksNotStored = readBack.values.flags != sent.values.flags;
    differs.protocolNotStored = readBack.values.protocolIndex != sent.values.protocolIndex;
    if (!differs.notStored.empty() || differs.ticksNotStored || differs.protocolNotStored) {
        differs.message = translate("cid::Engine", "Written, but the unit holds something else");
        finish(differs);
        return;
    }
    // The unit returned these values now: they write back as they are.
    for (SettingsBox b : kAllBoxes) {
        if (b != SettingsBox::Edit1)
            m_returned.boxes[static_cast<std::size_t>(b)] = readBack.values.box(b);
    }
    m_returned.boxes[static_cast<std::size_t>(SettingsBox::Edit1)] = readBack.account;
    finish(completed(translate("cid::Engine", "sysinf write completes")));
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
    finish(completed(translate("cid::Engine", "versioninf receive completes")));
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
    if (continuing())
        sendnext(code);
    else
        sendcommand(code);  // called from outside without a start code: a new command
}

Operation tareac::operationOf(std::uint8_t code) const
{
    if (m_clearmode && (code == proto::kAreaWrite || code == proto::kAreaWriteStart))
        return Operation::SmsClear;
    return tgradualwork::operationOf(code);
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
        m_returned.sms[static_cast<std::size_t>(m_areaindex - 1)] =
            std::array<Bytes, 3>{seams().cells.cell(pos.column, pos.row),
                                 seams().cells.cell(pos.column + 1, pos.row),
                                 seams().cells.cell(pos.column + 2, pos.row)};
    }
    if (m_areacount == 0)
        return;
    if (m_areacount < kAreaEntries) {
        arearead();
        return;
    }
    m_areacount = 0;
    setPendingcode(kNone);
    finish(completed(translate("cid::Engine", "areainf read receive completes")));
}

void tareac::areawritereply(BytesView reply)
{
    if (m_areacount == 0)
        return;
    if (isRefusal(reply)) {
        // The unit says it did not store this entry: the transfer ends here, naming it.
        m_areacount = 0;
        m_clearmode = false;
        setPendingcode(kNone);
        Outcome refused;
        refused.result = Result::DeviceRefused;
        refused.reply = Bytes(reply);
        finish(refused);
        return;
    }
    if (m_areacount >= kAreaEntries) {
        m_areacount = 0;
        m_clearmode = false;
        setPendingcode(kNone);
        finish(completed(translate("cid::Engine", "areainf write receive completes")));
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
        const Bytes rawP = seams().cells.cell(pos.column, pos.row);
        const Bytes rawZ = seams().cells.cell(pos.column + 1, pos.row);
        const Bytes rawM = seams().cells.cell(pos.column + 2, pos.row);
        // A control byte would split the entry's request in two on the wire; that is named
        // before whatever else the entry lacks.
        if (const char cell = smsControlByteCell(rawP, rawZ, rawM)) {
            Outcome refused;
            refused.result = Result::InputRefused;
            refused.refused.smsEntry = entry;
            refused.refused.smsControlByte = cell;
            refused.message = smsControlByteMessage(entry, cell);
            refuse(Operation::SmsWrite, refused);
            return false;
        }
        if (const char missing = smsMissingCell(rawP, rawZ, rawM)) {
            Outcome refused;
            refused.result = Result::InputRefused;
            refused.refused.smsEntry = entry;
            refused.refused.smsMissing = missing;
            refused.message = smsMissingMessage(entry, missing);
            refuse(Operation::SmsWrite, refused);
            return false;
        }
    }
    // Nothing is cut: a cell longer than the unit takes, or holding what a partition or zone
    // cannot, is named.
    const std::vector<InputProblem> problems = checkSmsCells(seams().cells, &m_returned);
    if (!problems.empty()) {
        const InputProblem &first = problems.front();
        Outcome refused;
        refused.result = Result::InputRefused;
        refused.refused.smsEntry = first.smsEntry;
        refused.refused.smsLimit = first.smsCell;
        refused.message = first.message();
        refuse(Operation::SmsWrite, refused);
        return false;
    }
    return true;
}

// ---- tmonitor ----

void tmonitor::monitorreply(BytesView reply)
{
    if (m_debugpaused)
        return;
    // A unit may pass its PIN or GPRS password on in a debug line: the monitor (and so the
    // window's memo, its saved log and cidctl monitor's output and log) never shows a known one.
    if (auto line = findDebugLine(reply, kReceivedTag))
        seams().monitor.appendReceived(secrets()->masked(*line));
    if (auto line = findDebugLine(reply, kSentTag))
        seams().monitor.appendSent(secrets()->masked(*line));
}

void tmonitor::factoryreply(BytesView reply)
{
    if (!isSetok(reply)) {
        // The tick that called us ends the command: anything but "setok" confirms nothing.
        Outcome refused;
        refused.result = Result::DeviceRefused;
        refused.reply = Bytes(reply);
        finish(refused);
        return;
    }
    // Only now does the unit hold its defaults: the pages follow it. A reset left unanswered
    // may not have happened, so the pages keep what they show until then.
    emptyinterface(seams().settings, seams().cells);
    forgetReturnedValues();
    setPendingcode(kNone);
    finish(completed(translate("cid::Engine", "恢復出廠設置成功")));
}

void tmonitor::debugtoggle()
{
    m_debugpaused = !m_debugpaused;
    seams().monitor.setMonitorCaption(m_debugpaused ? translate("cid::Engine", "Start Debug")
                                                    : translate("cid::Engine", "Stop Debug"));
}

}  // namespace cid
