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
//
// Each command is also reported to the observers as values (protocol/outcome.h): its start,
// each step of a transfer, and its end. An end and its message box come from one place,
// finish(), observers first.
//
// Taking an answer. Whether the bytes on the line are the answer to the request under way, when
// to look again, when to send again and when to give up is the exchange's to say
// (protocol/exchange.h); it alone decides when the reply timer fires. The engine sends what it
// is told to send, hands whole answers to the handlers below and keeps the resend budget.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"
#include "base/unitlimits.h"
#include "link/deviceconnection.h"
#include "link/trecdata.h"
#include "protocol/codecs.h"
#include "protocol/constants.h"
#include "protocol/exchange.h"
#include "protocol/outcome.h"
#include "protocol/secretvalues.h"
#include "protocol/statusbar.h"

namespace cid {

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
    const MonotonicClock &clock;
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
    // transfer). With the link closed: "not open", and nothing changes. Called from outside,
    // this gives a new command: one still running is reported replaced.
    void sendcommand(std::uint8_t code);
    // The reply timer's tick: hands a reply to its handler and the monitor, or resends.
    void checkreply() override;
    // Bytes from the line, for the exchange; the engine owns the reply timer.
    bool received(BytesView bytes) override;
    // The port was opened: the first request waits for one quiet collect window, so nothing an
    // earlier session left on its way is taken for an answer.
    void lineopened();
    // Fast answers: a whole answer is taken the moment it is whole (off: the collect window).
    void setFast(bool fast) { m_exchange.setFast(fast); }
    bool fast() const { return m_exchange.fast(); }
    // The line hung up: the command under way, if any, ends at once unanswered; nothing is
    // left pending or timed.
    void linegone();
    // Ends the command under way, if any, without giving a new one: its request is no longer
    // awaited (an answer that still comes is dropped, and the next request waits for a quiet
    // line), nothing is left pending or timed, and it ends with `result`: Stopped, or Replaced
    // when the caller is about to give another command in its place.
    void stop(Result result = Result::Stopped);

    std::uint8_t pendingcode() const { return m_pendingcode; }
    void setPendingcode(std::uint8_t code) { m_pendingcode = code; }
    std::uint8_t retrycount() const { return m_retrycount; }
    void setRetrycount(std::uint8_t count) { m_retrycount = count; }
    // Unset (the window's rule): kMaxResends resends shared by every request until a command
    // runs out of them. Set: every request of a command gets this many resends of its own, so
    // one missed answer in a long transfer costs one resend and nothing more.
    void setResendsPerRequest(std::optional<std::uint8_t> resends) { m_resendsPerRequest = resends; }
    std::optional<std::uint8_t> resendsPerRequest() const { return m_resendsPerRequest; }

    // Observers are told in the order they were added; each must outlive the engine or be
    // removed first.
    void addObserver(EngineObserver *observer) { m_observers.push_back(observer); }
    void removeObserver(EngineObserver *observer);
    // The command under way, as the observers were told; None between commands.
    Operation operation() const { return m_operation; }
    // Its last step as the observers were told (index 0 before its first, and between
    // commands).
    const Step &lastStep() const { return m_lastStep; }
    // How the host words the box that goes with an end: given the end with the engine's own
    // words in outcome.message, the text to show (empty: no box). Unset: the engine's words.
    // The observers hear of the end with the text the box shows.
    using EndWording = std::function<std::string(const Outcome &)>;
    void setEndWording(EndWording wording) { m_wording = std::move(wording); }
    // Bytes other than debug lines that came while no request was out (answers nobody asked
    // for: a unit that repeats or delays its answers), and when the last of them came.
    std::uint64_t strayBytes() const { return m_exchange.strayBytes(); }
    std::int64_t lastStrayAt() const { return m_exchange.lastStrayAt(); }

    // The settings record.
    Bytes sysinfreadrequest() const { return proto::kSettingsReadRequest; }
    // The write frame from the page as it stands, or nothing after showing why a number did
    // not convert.
    std::optional<Bytes> sysinfwriterequest();
    void sysinfreadreply(BytesView reply);
    void sysinfwritereply(BytesView reply);
    Bytes alarmbytes() const;
    void setalarmticks(BytesView block);

    // What the unit returned by the last reads (settings boxes, SMS entries): such a value is
    // written back as it is, even where it breaks its box's rule (base/unitlimits.h). Forgotten
    // when the unit restores its defaults or the line goes.
    const ReturnedValues &returnedValues() const { return m_returned; }
    void forgetReturnedValues() { m_returned.clear(); }

    // The secrets of every record decoded from the unit and every write frame built, for what
    // writes traffic or debug lines to a file (a trace may outlive the engine, so it is shared).
    // The debug monitor gets its lines with them masked.
    const std::shared_ptr<SecretValues> &secrets() const { return m_secrets; }

protected:
    const EngineSeams &seams() const { return m_seams; }
    ReturnedValues m_returned;
    // Ends the command under way (outcome.operation is filled in here): the observers hear of
    // it, then its message box, if it has one, is shown.
    void finish(Outcome outcome);
    // Ends a command that never started (refused before anything was stored or sent); the one
    // under way, if any, goes on.
    void refuse(Operation op, Outcome outcome);
    void reportStep(int index, int count);
    // True while the engine sends on its own (a resend, the next entry of a transfer) rather
    // than for a new command.
    bool continuing() const { return m_continuing > 0; }
    // Sends the code as part of the command under way.
    void sendnext(std::uint8_t code);
    // The status bar's refresh, from the engine's state as it is now.
    void refreshStatus();
    // What the SMS table transfer adds to the status bar and the step reports.
    virtual void fillTransferState(ProgressState &) const {}
    virtual int transferStep() const { return 0; }
    // The command a code starts (or continues).
    virtual Operation operationOf(std::uint8_t code) const;

private:
    // Puts a request on the line through the exchange (which may hold it for a quiet line).
    void transmit(ExchangeRequest request);
    // Carries out what the exchange said.
    void act(const Verdict &verdict);
    // Sets the reply timer to the exchange's next look.
    void applyWake();
    void heard(Unanswered what);
    // The command under way awaits nothing more: its request is let go of, its resends and its
    // read-back forgotten.
    void letGo();
    // What a verdict says beside its kind: what the line carried, a debug line inside a text.
    void note(const Verdict &verdict);
    void dispatch(const Bytes &reply);
    void silence();
    void wrongAnswer(const Bytes &what);
    void monitorAfter();
    // A settings write is checked by reading the record back.
    void checkWritten(const proto::SettingsReply &readBack);

    proto::SettingsValues pageValues() const;
    void begin(Operation op);
    // How many resends the request under way may have.
    std::uint8_t resendLimit() const;
    // Tells the observers of the end, then shows its box.
    void announce(Outcome outcome);
    template <typename Call>
    void notify(Call call);

    EngineSeams m_seams;
    std::shared_ptr<SecretValues> m_secrets = std::make_shared<SecretValues>();
    std::uint8_t m_pendingcode = 0;
    std::uint8_t m_retrycount = 0;
    std::optional<std::uint8_t> m_resendsPerRequest;
    Operation m_operation = Operation::None;
    Step m_lastStep;
    EndWording m_wording;
    int m_continuing = 0;
    int m_resending = 0;
    std::vector<EngineObserver *> m_observers;

    Exchange m_exchange;
    // When the reply timer was last set to fire; nothing while it is off.
    std::optional<std::int64_t> m_armedFor;
    // The record of the settings write under way, while it is read back to check it.
    std::optional<Bytes> m_written;
    // The record of the last settings write request built.
    Bytes m_writing;
    // Set while a fast answer is handled between ticks: the tick shows the monitor its bytes.
    int m_quietMonitor = 0;
    // Resends an earlier command had used of a shared budget when this one started.
    std::uint8_t m_inheritedResends = 0;
    Unanswered m_heard = Unanswered::Silence;
    // The SMS entries of the read under way whose answers had a debug line inside their text.
    std::vector<int> m_debugInsideText;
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
    // True when every entry is filled in or empty and none would carry a control byte to the
    // device (base/smsentry.h); otherwise names the first entry that fails and returns false.
    bool areacheck();

    std::uint8_t areaindexLow() const { return static_cast<std::uint8_t>(m_areaindex & 0xFF); }
    std::uint8_t missingcount() const { return m_missingcount; }
    std::int32_t areacount() const { return m_areacount; }
    std::int32_t areaindex() const { return m_areaindex; }
    bool clearmode() const { return m_clearmode; }

protected:
    void fillTransferState(ProgressState &state) const override
    {
        state.areaindexLow = areaindexLow();
        state.missingcount = m_missingcount;
        state.entriesDone = m_areacount;
        state.clearing = m_clearmode;
    }
    int transferStep() const override { return m_areacount; }
    Operation operationOf(std::uint8_t code) const override;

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
    using tareac::tareac;

    void monitorreply(BytesView reply) override;
    void factoryreply(BytesView reply) override;

    void debugtoggle();
    bool debugpaused() const { return m_debugpaused; }

private:
    bool m_debugpaused = false;
};

}  // namespace cid
