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

Bytes twoDigits(int n)
{
    return Bytes{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

bool isDigits(BytesView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- operations ----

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
    endExchange(false, m_seams.clock.nowMs());
    m_heard = Unanswered::Silence;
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
    outcome.started = true;
    if (m_lastStep.operation == m_operation)
        outcome.lastStep = m_lastStep;
    m_operation = Operation::None;
    m_lastStep = Step{};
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
            endExchange(false, m_seams.clock.nowMs());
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
    // On, then 500 ms: a timer that was off or collecting now counts 500 ms from here; one
    // already waiting at 500 ms for another command keeps its countdown.
    const std::int64_t now = m_seams.clock.nowMs();
    if (!(m_seams.timer.enabled() && m_seams.timer.interval() == kReplyWaitMs))
        m_due = now + kReplyWaitMs;
    m_seams.timer.setEnabled(true);
    m_seams.timer.setInterval(kReplyWaitMs);
    refreshStatus();

    switch (m_pendingcode) {
        case kSettingsRead:
            if (!m_resending)
                reportStep(1, 1);
            transmit(sysinfreadrequest());
            break;
        case kSettingsWrite:
            if (auto frame = sysinfwriterequest()) {
                if (!m_resending)
                    reportStep(1, 1);
                transmit(*frame);
            } else {
                // Nothing went out, so nothing can answer: no later byte may complete it.
                endExchange(false, now);
                m_pendingcode = kNone;
                m_seams.timer.setEnabled(false);
            }
            break;
        case kVersionRead:
            transmit(versionrequest());
            break;
        case kAreaRead:
        case kAreaWrite:
            if (!m_resending)
                reportStep(transferStep(), kAreaEntries);
            transmit(m_pendingcode == kAreaRead ? areareadrequest() : areawriterequest());
            break;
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
            transmit(kFactoryRequest);
            break;
        default:
            break;  // stored and timed, nothing sent
    }
}

void tgradualwork::transmit(const Bytes &request)
{
    const std::int64_t now = m_seams.clock.nowMs();
    if (m_resending && m_exchange.open) {
        m_exchange.request = request;
    } else {
        endExchange(false, now);
        m_exchange = Exchange{};
        m_exchange.open = true;
        m_exchange.request = request;
    }
    if (m_quietRequired && now - m_lastActivity < kQuietMs) {
        if (!m_exchange.held) {
            m_exchange.held = true;
            m_exchange.heldSince = now;
        }
        arm(kQuietMs - (now - m_lastActivity));
        return;
    }
    m_quietRequired = false;
    m_exchange.held = false;
    m_deadline = m_due;
    release(now);
}

void tgradualwork::release(std::int64_t now)
{
    Exchange &x = m_exchange;
    // What is in the buffer now came before the request and is no part of its answer; a debug
    // line it ends inside of is still recognised (and taken out) once the rest of it comes.
    const Bytes &buffer = m_seams.recdata.received();
    x.raw = Bytes(unfinishedDebugLine(m_lineTail + buffer));
    x.context = x.raw.size();
    x.skip = buffer.size();
    x.lastSize = 0;
    x.sentAt = now;
    ++x.sends;
    m_seams.connection.senddevice(x.request);
}

void tgradualwork::endExchange(bool answered, std::int64_t now)
{
    if (!m_exchange.open)
        return;
    // A held request that never went out has nothing to be answered.
    if (m_exchange.sends - (answered ? 1 : 0) > 0) {
        m_quietRequired = true;
        m_lastActivity = now;
    }
    m_exchange = Exchange{};
}

void tgradualwork::arm(std::int64_t ms)
{
    const int interval = static_cast<int>(std::max<std::int64_t>(1, ms));
    m_seams.timer.setEnabled(false);
    m_seams.timer.setInterval(interval);
    m_seams.timer.setEnabled(true);
    m_due = m_seams.clock.nowMs() + interval;
}

void tgradualwork::heard(Unanswered what)
{
    m_heard = std::max(m_heard, what);
}

tgradualwork::Verdict tgradualwork::judge(const Bytes &answer, bool grew) const
{
    if (answer.empty())
        return Verdict::Nothing;
    // Still on its way in: the echo of a request, one byte after another.
    if (answer.size() < m_exchange.request.size() &&
        BytesView(m_exchange.request).starts_with(answer))
        return Verdict::Partial;
    std::size_t least = 1;
    switch (m_pendingcode) {
        case kSettingsRead:
            least = kRecordSize;
            break;
        case kVersionRead:
            least = kVersionAnswerMin;
            break;
        case kAreaRead:
            least = kAreaAnswerMin;
            break;
        default:
            break;
    }
    if (answer.size() < least)
        return Verdict::Partial;
    const bool terminated = BytesView(answer).ends_with("\r\n");
    if (m_pendingcode == kAreaRead) {
        // An entry's answer starts with its number; another entry's is a late one.
        const BytesView number = BytesView(m_exchange.request).substr(3, 2);
        if (answer.size() > 2 && answer[2] == ':' && isDigits(BytesView(answer).substr(0, 2)) &&
            BytesView(answer).substr(0, 2) != number)
            return Verdict::Doubtful;
        const std::size_t end = answer.find("\r\n");
        if (end != Bytes::npos && end + 2 < answer.size())
            return Verdict::Doubtful;
        return terminated ? Verdict::Complete : Verdict::Partial;
    }
    if (terminated || (m_pendingcode == kFactoryReset && isSetok(answer)))
        return Verdict::Complete;
    return grew ? Verdict::Quiet : Verdict::Complete;
}

void tgradualwork::checkreply()
{
    refreshStatus();
    const std::uint64_t tick = ++m_ticks;
    const std::int64_t now = m_seams.clock.nowMs();
    // A copy: a nested tick (a message box keeps the loop running) may clear the buffer.
    const Bytes raw = m_seams.recdata.received();
    const Bytes lineBefore = m_lineTail;
    if (m_exchange.open && m_exchange.held) {
        heldTick(now, !withoutDebugLines(lineBefore + raw, lineBefore.size()).empty());
    } else if (m_exchange.open) {
        answerTick(now, raw);
    } else {
        if (const Bytes stray = withoutDebugLines(lineBefore + raw, lineBefore.size());
            !stray.empty()) {
            // The line end of an answer taken before it came whole (a unit that sends its
            // "OK" and its CR LF apart) answers nothing: only bytes beyond line ends count.
            if (stray.find_first_not_of("\r\n") != Bytes::npos) {
                m_strayBytes += stray.size();
                m_lastStrayAt = now;
            }
            // Answers to sends given up on keep the line from counting as quiet.
            if (m_quietRequired)
                m_lastActivity = now;
        }
        plainTick(raw);
    }
    // The link empties the buffer when we return: a request sent during this tick found these
    // bytes there already, and none of them will be there for its own ticks.
    m_exchange.skip = 0;
    if (tick == m_ticks)
        m_lineTail = Bytes(unfinishedDebugLine(lineBefore + raw));
}

void tgradualwork::linegone()
{
    forgetReturnedValues();
    m_seams.timer.setEnabled(false);
    m_exchange = Exchange{};
    m_quietRequired = false;
    const bool running = m_operation != Operation::None;
    m_pendingcode = kNone;
    m_retrycount = 0;
    if (!running)
        return;
    Outcome gone;
    gone.result = Result::NoResponse;
    gone.unanswered = Unanswered::LineGone;
    gone.message = translate("cid::Engine", "No Response");
    finish(gone);
}

void tgradualwork::stop(Result result)
{
    if (m_operation == Operation::None)
        return;
    // A request still out may yet be answered: the next one waits for a quiet line.
    endExchange(false, m_seams.clock.nowMs());
    m_seams.timer.setEnabled(false);
    m_pendingcode = kNone;
    m_retrycount = 0;
    refreshStatus();
    Outcome stopped;
    stopped.result = result;
    finish(stopped);
}

void tgradualwork::heldTick(std::int64_t now, bool activity)
{
    if (activity)
        m_lastActivity = now;
    if (now - m_lastActivity >= kQuietMs) {
        m_quietRequired = false;
        m_exchange.held = false;
        arm(kReplyWaitMs);
        m_deadline = m_due;
        release(now);
    } else if (now - m_exchange.heldSince >= kQuietLimitMs) {
        heard(Unanswered::Busy);
        m_retrycount = resendLimit();
        silence();
    } else {
        arm(kQuietMs - (now - m_lastActivity));
    }
    monitorAfter();
}

void tgradualwork::answerTick(std::int64_t now, const Bytes &raw)
{
    Exchange &x = m_exchange;
    x.raw.append(BytesView(raw).substr(std::min(x.skip, raw.size())));
    Bytes answer = withoutDebugLines(x.raw, x.context);
    if (answer.empty() && x.raw.size() > x.context)
        heard(Unanswered::DebugLinesOnly);
    if (!answer.empty() && answer.starts_with(x.request)) {
        answer.erase(0, x.request.size());
        heard(Unanswered::Echo);
    }
    if (m_pendingcode != kVersionRead && !m_versionReply.empty() &&
        answer.starts_with(m_versionReply)) {
        answer.erase(0, m_versionReply.size());
        heard(Unanswered::VersionReply);
    }
    // The same answer twice in one window (a unit that repeats itself) is that answer.
    if (const std::size_t half = answer.size() / 2;
        half > 0 && answer.size() % 2 == 0 &&
        BytesView(answer).substr(0, half) == BytesView(answer).substr(half))
        answer.resize(half);
    const bool grew = answer.size() != x.lastSize;
    const Verdict verdict = judge(answer, grew);
    if (verdict == Verdict::Doubtful) {
        heard(Unanswered::Doubled);
        silence();
        monitorAfter();
        return;
    }
    x.lastSize = answer.size();
    if (verdict == Verdict::Complete) {
        if (x.sends > 1)
            heard(Unanswered::Late);
        endExchange(true, now);
        if (m_pendingcode == kVersionRead)
            m_versionReply = answer;
        dispatch(answer);
        return;
    }
    if (verdict == Verdict::Partial)
        heard(Unanswered::Incomplete);
    // The start of an answer that keeps coming stretches the wait; debug lines do not.
    if (grew && !answer.empty())
        m_deadline = std::max(m_deadline, std::min(now + kReplyWaitMs, x.sentAt + kAnswerLimitMs));
    if (now >= m_deadline) {
        silence();
    } else if (verdict == Verdict::Quiet) {
        arm(std::min<std::int64_t>(kCollectMs, m_deadline - now));
    } else {
        arm(m_deadline - now);
    }
    monitorAfter();
}

void tgradualwork::plainTick(const Bytes &raw)
{
    if (raw.empty()) {
        silence();
        return;
    }
    // No request is out, so nothing here is an answer: the monitor alone sees it.
    monitorAfter();
    if (m_pendingcode != kAreaRead && m_pendingcode != kAreaWrite)
        m_pendingcode = kNone;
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
    monitorAfter();
    if (m_pendingcode != kAreaRead && m_pendingcode != kAreaWrite)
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
    endExchange(false, m_seams.clock.nowMs());
    m_pendingcode = kNone;
    m_retrycount = 0;
    Outcome silent;
    silent.result = Result::NoResponse;
    silent.unanswered = m_heard;
    silent.message = translate("cid::Engine", "No Response");
    finish(silent);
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
    return settingsWriteFrame(std::get<Bytes>(record));
}

void tgradualwork::sysinfreadreply(BytesView reply)
{
    const SettingsReply parsed = parseSettingsReply(reply.substr(0, kRecordReplyBlock));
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

void tgradualwork::sysinfwritereply(BytesView)
{
    m_pendingcode = kNone;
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

void tareac::areawritereply(BytesView)
{
    if (m_areacount == 0)
        return;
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
            refused.message = fillArguments(translate("cid::Engine", "防区%1未填写完，请填写完:%2"),
                                            {twoDigits(entry), std::string_view(&missing, 1)});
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
    if (auto line = findDebugLine(reply, kReceivedTag))
        seams().monitor.appendReceived(*line);
    if (auto line = findDebugLine(reply, kSentTag))
        seams().monitor.appendSent(*line);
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
