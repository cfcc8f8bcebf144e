#pragma once

// One cidctl run's engine: the same objects the window makes (link host, status bar, engine,
// page actions) over headless forms, with the engine's message box printing to stderr and the
// status-bar refresh driving the progress report. Commands click buttons and wait for the
// engine's messages, exactly as a user of the window would.
//
// Everything here runs on the main thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/codec.h"
#include "base/seams.h"
#include "cli/eventpump.h"
#include "cli/progress.h"
#include "link/linkhost.h"
#include "protocol/engine.h"
#include "protocol/headlessforms.h"
#include "protocol/pages.h"
#include "protocol/statusbar.h"

namespace cid::cli {

// Upper bounds of one wait. The engine ends every command by itself ("No Response" after three
// sends of 500 ms), so these only catch what should never happen; they are generous.
struct Limits {
    // A version, settings or factory-reset exchange.
    int commandMs = 15000;
    // A 64-entry transfer: three sends of 500 ms for every entry, and a margin.
    int transferMs = 64 * 3 * 500 + 20000;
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
    // CIDCTL_PORT, when set and not empty.
    std::optional<std::string> portFromEnvironment;
    // The machine's serial ports; unset: systemSerialPorts() with CIDCONF_PORTS in front.
    std::function<std::vector<std::string>()> listPorts;
    Limits limits;
};

// The forms, telling whoever listens each time the engine refreshes the status bar.
class CliForms : public HeadlessForms {
public:
    void setProgressPanel(const std::string &utf8) override
    {
        HeadlessForms::setProgressPanel(utf8);
        if (onRefresh)
            onRefresh();
    }
    std::function<void()> onRefresh;
};

// How a wait for the engine ended.
enum class Outcome {
    Completed,      // the completion message came
    NoResponse,     // the engine gave up on a silent device
    Refused,        // a settings box does not convert to a number ("... is not a valid integer
                    // value"); nothing was sent
    EndedSilently,  // the command ended without any message (the caller's condition)
    Unexpected,     // some other message came first
    TimedOut,       // the safety limit passed
    Interrupted,    // the user asked to stop
};

// How a wait ended, and the message that ended it.
struct WaitResult {
    Outcome outcome = Outcome::TimedOut;
    std::string message;  // the message that ended the wait, if one did
};

// The engine of one run, and the waits on it.
class Session {
public:
    Session(Host &host, const Codec &codec, bool quiet);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Opens the port: with readVersion as the window's "Open Com" does (a version read follows
    // at once), otherwise the bare connection. On failure returns false and `why` says what the
    // system said.
    bool open(const std::string &port, bool readVersion, std::string &why);
    bool isOpen() { return m_link.comtest().iscomopen(); }
    void close();

    // Clicks (runs `click`) and lets the engine work until `completion` is shown, or another
    // outcome. `endedSilently`, if given, ends the wait when no message is coming any more.
    WaitResult run(const std::function<void()> &click, std::string_view completion, int timeoutMs,
                   const std::function<bool()> &endedSilently = {});
    // Lets the engine work until `stop` holds, the time passes or the user stops us.
    void idle(const std::function<bool()> &stop, int timeoutMs);

    CliForms &forms() { return m_forms; }
    tmonitor &engine() { return m_engine; }
    FormActions &actions() { return m_actions; }
    LinkHost &link() { return m_link; }
    const Codec &codec() const { return m_codec; }
    const std::vector<std::string> &messages() const { return m_box.shown; }
    bool hungUp() const { return m_hungUp; }
    // The last reply as the watch window would show it (0x00 and 0xFF as blanks).
    const Bytes &lastReply() const { return m_watch.reply; }
    ProgressReport &progress() { return m_progress; }

private:
    // The message box: a line on stderr (unless quiet), remembered for the waits.
    class PrintingMessageBox : public MessageBox {
    public:
        PrintingMessageBox(std::ostream &err, ProgressReport &progress, bool quiet)
            : m_err(err), m_progress(progress), m_quiet(quiet)
        {
        }
        void show(const std::string &utf8Text) override;
        std::vector<std::string> shown;

    private:
        std::ostream &m_err;
        ProgressReport &m_progress;
        bool m_quiet;
    };
    // Nobody watches the raw traffic here; only the last reply is kept, to quote it.
    class ReplyKeeper : public WatchView {
    public:
        bool hexDisplay() const override { return false; }
        void appendLog(BytesView) override {}
        void setReply(BytesView text) override { reply = Bytes(text); }
        void setEcho(BytesView) override {}
        Bytes reply;
    };
    class NoLinkView : public LinkView {
    public:
        void setOpenCaption(const std::string &) override {}
        void showLinkPicture(LinkPicture) override {}
    };

    void refreshProgress();
    std::string openFailure();

    Host &m_host;
    const Codec &m_codec;
    ProgressReport m_progress;
    PrintingMessageBox m_box;
    ReplyKeeper m_watch;
    NoLinkView m_linkView;
    CliForms m_forms;
    LinkHost m_link;
    ttstatusbar m_statusbar;
    tmonitor m_engine;
    FormActions m_actions;
    bool m_hungUp = false;
};

// The engine's conversion failure, "'%s' is not a valid integer value".
bool isConversionFailure(std::string_view message);

}  // namespace cid::cli
