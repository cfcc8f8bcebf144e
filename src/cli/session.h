#pragma once

// One cidctl run's engine: the same assembly the window builds, over headless forms, with the
// engine's message box printing to stderr and its step reports drawing the progress. Commands
// click buttons and wait for the engine to report how the command ended, exactly as a user of
// the window would wait for its message.
//
// Everything here runs on one thread: the main thread, or in a write to several units, the
// unit's worker thread on seams of its own (UnitSeams).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec.h"
#include "base/seams.h"
#include "cli/progress.h"
#include "protocol/assembly.h"
#include "protocol/headlessforms.h"
#include "protocol/outcome.h"
#include "protocol/plainnames.h"

namespace cid::cli {

// Upper bounds of one wait. The engine ends every command by itself (it gives up after three
// sends of 500 ms), so these only catch what should never happen; they are generous. A wait
// that sees the command step on (an entry done) starts counting again: a slow unit read with
// resends of its own may take longer as a whole, but never this long for one entry.
struct Limits {
    // A version, settings or factory-reset exchange.
    int commandMs = 15000;
    // A 64-entry transfer: three sends of 500 ms for every entry, and a margin.
    int transferMs = 64 * 3 * 500 + 20000;
};

// The event seams of one worker thread: a unit of a parallel write runs its commands on these,
// exactly as a single run does on the main thread's. Made, used and destroyed on the worker's
// thread; interrupt() alone may be called from any thread.
class UnitSeams {
public:
    virtual ~UnitSeams() = default;
    virtual EventPump &pump() = 0;
    virtual MainThreadPost &post() = 0;
    virtual ReplyTimer &timer() = 0;
    // Ends the pump's wait under way and every later one (interrupted() turns true).
    virtual void interrupt() = 0;
};

// What the program around the commands hands in.
struct Host {
    Host(EventPump &pump_, MainThreadPost &post_, ReplyTimer &timer_, std::ostream &out_,
         std::ostream &err_)
        : pump(pump_), post(post_), timer(timer_), out(out_), err(err_)
    {
    }

    EventPump &pump;
    MainThreadPost &post;
    ReplyTimer &timer;
    std::ostream &out;
    std::ostream &err;
    bool errIsTerminal = false;
    // stderr's terminal width in columns and height in rows; 0 when not known.
    std::size_t errColumns = 0;
    std::size_t errRows = 0;
    // stdout is a terminal: texts from the device go there with control characters escaped.
    bool outIsTerminal = false;
    // CIDCTL_PORT, when set and not empty.
    std::optional<std::string> portFromEnvironment;
    // The journal each run that reaches a unit adds its row to, unless --journal names another:
    // $CIDCONF_JOURNAL, else the default place (journal/journal.h). Empty: no journal is kept.
    std::string journalPath;
    // Whether journalPath is CIDCONF_JOURNAL's, which wins over the config file's journal=.
    bool journalFromEnvironment = false;
    // The machine's serial ports; unset: systemSerialPorts() with CIDCONF_PORTS in front.
    std::function<std::vector<SerialPort>()> listPorts;
    // The ports --all-ports writes to; unset: adapterPorts() with CIDCONF_PORTS in front.
    std::function<std::vector<SerialPort>()> listAdapters;
    Limits limits;

    // Makes a worker thread's seams, called on that thread. Unset: no parallel write.
    std::function<std::unique_ptr<UnitSeams>()> makeSeams;
    // Told what the run is doing at each step ("reading settings", "sms write 12/64"), on the
    // run's thread. Unset: nobody asks.
    std::function<void(const std::string &)> onPhase;
    // False: the transfers draw no progress on err (a parallel unit's own buffer).
    bool showProgress = true;
    // The serial component's system calls; unset: the real ones.
    const SysApi *sys = nullptr;

    // stdin, for a FILE given as "-"; unset: there is none to read.
    std::istream *in = nullptr;
    // The signal that asked the run to stop, 0 while none came; unset: none ever comes.
    std::function<int()> stopSignal;
    // Whether `out` failed because its reader left (EPIPE); unset: never.
    std::function<bool()> outReaderLeft;
    // cidctl.conf (configfile.h); empty: no config file is read.
    std::string configFile;
};

// How a wait for the engine ended: the engine's own outcome, or no outcome because the wait
// itself gave up.
struct WaitResult {
    std::optional<Outcome> outcome;  // the first end the engine reported after the click
    bool interrupted = false;        // the user asked to stop
    bool timedOut() const { return !outcome && !interrupted; }
    bool completed() const { return outcome && outcome->result == Result::Completed; }
};

// The engine of one run, and the waits on it.
class Session : private EngineObserver {
public:
    Session(Host &host, const Codec &codec, bool quiet);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Opens the port: with readVersion as the window's "Open Com" does (a version read follows
    // at once), otherwise the bare connection. On failure returns false and `why` says what the
    // system said.
    bool open(const std::string &port, bool readVersion, std::string &why);
    bool isOpen() { return m_parts.link.comtest().iscomopen(); }
    void close();

    // Clicks (runs `click`) and lets the engine work until it reports how a command ended. A
    // click that starts nothing (a failed open) ends the wait at once, with no outcome. The
    // wait gives up after timeoutMs without the command ending or stepping on.
    WaitResult run(const std::function<void()> &click, int timeoutMs);
    // Lets the engine work until `stop` holds, the time passes or the user stops us.
    void idle(const std::function<bool()> &stop, int timeoutMs);
    // Lets the engine work until the line has brought nothing but debug lines for quietMs (at
    // most limitMs). False when answers nobody asked for came meanwhile.
    bool settle(int quietMs, int limitMs);

    HeadlessForms &forms() { return m_forms; }
    CommandEngine &engine() { return m_parts.engine; }
    PageActions &actions() { return m_parts.actions; }
    LinkHost &link() { return m_parts.link; }
    const Codec &codec() const { return m_codec; }
    // Every end the engine reported, in order.
    const std::vector<Outcome> &outcomes() const { return m_outcomes; }
    bool hungUp() const { return m_hungUp; }
    // The last step reported since the last run() began; none when no request went out.
    const std::optional<Step> &lastStep() const { return m_lastStep; }
    ProgressReport &progress() { return m_progress; }
    // Told each line the session itself says on err as "cidctl: ..." (the line hanging up).
    std::function<void(const std::string &)> onSaid;

private:
    // The message box: a line on stderr (unless quiet).
    class PrintingMessageBox : public MessageBox {
    public:
        PrintingMessageBox(std::ostream &err, ProgressReport &progress, bool quiet, bool terminal)
            : m_err(err), m_progress(progress), m_quiet(quiet), m_terminal(terminal)
        {
        }
        void show(const std::string &utf8Text) override;
        // Nobody is there to answer: a command that needs consent takes it from the command
        // line (factory-reset --yes) and never asks.
        bool confirm(const std::string &) override { return false; }

    private:
        std::ostream &m_err;
        ProgressReport &m_progress;
        bool m_quiet;
        bool m_terminal;  // the messages carry device texts: escaped for a terminal
    };
    // Nobody watches the raw traffic here.
    class NoWatchView : public WatchView {
    public:
        bool hexDisplay() const override { return false; }
        void appendLog(BytesView) override {}
        void setReply(BytesView) override {}
        void setEcho(BytesView) override {}
    };
    class NoLinkView : public LinkView {
    public:
        void setOpenCaption(const std::string &) override {}
        void showLinkPicture(LinkPicture) override {}
    };

    // EngineObserver
    void stepped(const Step &step) override;
    void ended(const Outcome &outcome) override { m_outcomes.push_back(outcome); }

    std::string openFailure();

    Host &m_host;
    const Codec &m_codec;
    ProgressReport m_progress;
    PrintingMessageBox m_box;
    NoWatchView m_watch;
    NoLinkView m_linkView;
    HeadlessForms m_forms;
    EngineAssembly m_parts;
    std::vector<Outcome> m_outcomes;
    std::optional<Step> m_lastStep;
    std::uint64_t m_steps = 0;  // steps reported, ever
    bool m_hungUp = false;
};

}  // namespace cid::cli
