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
// Taking an answer. A unit in service prints GPRS debug lines at any time, answers late or in
// pieces, and a wrong cable echoes the requests back. So a reply reaches its handler only once
// it is an answer to the request under way:
//  - every finished debug line is taken out of it first (the monitor still sees everything);
//  - the request's own bytes at its start are the line's echo, and the unit's version reply
//    is no answer to anything but the version request; both are dropped;
//  - it must be possible for its command: the whole settings record, a version reply that
//    holds its three fields, an SMS entry up to its CR LF, anything for an acknowledgement.
//    An answer without a CR LF at its end is taken once a collect window has passed with
//    nothing new. The same answer twice over is one answer; an SMS entry with more after its
//    CR LF is two answers run together, which cannot be told apart: the request is sent again.
// A tick with no answer yet is no answer: the request goes on waiting until 500 ms after it
// was sent, as on silence; while the start of an answer keeps arriving the wait is stretched.
// Bytes that were there before a request went out are never part of its answer.
//
// Late answers. When an exchange ends with sends that got no answer of their own (the answer
// came after a resend, "No Response", or a new command replaced it), their answers may still
// come. The next request then goes out only once the line has been quiet (nothing but debug
// lines) for kQuietMs; what comes meanwhile is dropped. A well-behaved unit never needs a
// resend and never meets this rule, so it keeps the timing of one request per answer.

#include <cstdint>
#include <functional>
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
#include "protocol/outcome.h"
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
    std::uint64_t strayBytes() const { return m_strayBytes; }
    std::int64_t lastStrayAt() const { return m_lastStrayAt; }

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
    // The request under way and what the line has carried for it.
    struct Exchange {
        bool open = false;         // a request is out (or held back) and its answer awaited
        bool held = false;         // waiting for a quiet line before it goes out
        Bytes request;             // as sent, to tell an echo apart
        Bytes raw;                 // what came since it went out, debug lines and all
        std::size_t context = 0;   // leading bytes of raw from before: an unfinished debug line
        std::size_t skip = 0;      // bytes of the receive buffer that were there before it went
        std::int64_t sentAt = 0;
        std::size_t lastSize = 0;  // the answer so far, at the previous tick
        int sends = 0;             // resends included
        std::int64_t heldSince = 0;
    };
    enum class Verdict { Nothing, Partial, Quiet, Complete, Doubtful };

    // Sends a request as the code's request (or holds it back until the line is quiet).
    void transmit(const Bytes &request);
    void release(std::int64_t now);
    // The exchange ends, answered or not; unanswered sends make the next request wait.
    void endExchange(bool answered, std::int64_t now);
    void arm(std::int64_t ms);
    void heard(Unanswered what);
    // What the pending code's answer needs.
    Verdict judge(const Bytes &answer, bool grew) const;
    // The tick of a held request, and the tick of one whose answer is awaited.
    void heldTick(std::int64_t now, bool activity);
    void answerTick(std::int64_t now, const Bytes &raw);
    // The tick as it always was: the buffer to the pending code's handler, or the resend path.
    void plainTick(const Bytes &raw);
    void dispatch(const Bytes &reply);
    void silence();
    void monitorAfter();

    proto::SettingsValues pageValues() const;
    void begin(Operation op);
    // How many resends the request under way may have.
    std::uint8_t resendLimit() const;
    // Tells the observers of the end, then shows its box.
    void announce(Outcome outcome);
    template <typename Call>
    void notify(Call call);

    EngineSeams m_seams;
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
    // When the reply timer's running 500 ms wait ends, and when the request under way counts
    // as unanswered.
    std::int64_t m_due = 0;
    std::int64_t m_deadline = 0;
    // An unfinished debug line at the end of everything received so far.
    Bytes m_lineTail;
    std::uint64_t m_ticks = 0;
    // Set while answers to earlier sends may still come; the line counts as quiet kQuietMs
    // after m_lastActivity.
    bool m_quietRequired = false;
    std::int64_t m_lastActivity = 0;
    std::uint64_t m_strayBytes = 0;
    std::int64_t m_lastStrayAt = 0;
    // The unit's version reply, as last read.
    Bytes m_versionReply;
    Unanswered m_heard = Unanswered::Silence;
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
