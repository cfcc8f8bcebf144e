#pragma once

// The engine with everything it runs on: the link host (serial component, receive buffer,
// reply timer), the status-bar progress, the command engine and the page actions, wired to
// each other and to the host's views. The window, cidctl and the tests all build their engine
// here, so none of them can leave out a connection (an engine that never hears of a reply).
//
// Everything here runs on the main thread.

#include <functional>

#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"
#include "link/deviceconnection.h"
#include "link/linkhost.h"
#include "link/sysapi.h"
#include "protocol/engine.h"
#include "protocol/pageactions.h"
#include "protocol/statusbar.h"

namespace cid {

// What the host gives the engine: its event seams, its views and its forms.
struct AssemblySeams {
    MainThreadPost &post;
    ReplyTimer &timer;
    MessageBox &box;
    WatchView &watch;
    LinkView &linkView;
    SettingsForm &settings;
    AreaCells &cells;
    VersionView &version;
    MonitorView &monitor;
    StatusView &status;
    const Codec &codec;
    // Where requests go; unset: the link's own port connection. The virtual-time rig puts a
    // simulated line here.
    DeviceConnection *connection = nullptr;
    // The serial component's system calls; unset: the real ones.
    const SysApi *sys = nullptr;
    // The engine's clock; unset: the system's steady clock. The virtual-time rig puts its
    // virtual clock here.
    const MonotonicClock *clock = nullptr;
};

class EngineAssembly {
public:
    explicit EngineAssembly(const AssemblySeams &seams);
    ~EngineAssembly();
    EngineAssembly(const EngineAssembly &) = delete;
    EngineAssembly &operator=(const EngineAssembly &) = delete;

    // The line hung up (the serial component's hang-up notice): the port is closed, the
    // command under way ends at once with "No Response", and the status bar says the line is
    // gone. A host that wants to hear of it first sets onLineGone.
    void lineGone();
    std::function<void()> onLineGone;
    // The line's counters found errors or modem-line changes: the status bar says so (errors
    // only), then the host hears of them (cidctl prints them). A failed write needs nothing
    // here: the hang-up that follows it ends the command as lineGone does; whoever wants the
    // write's own error connects link.onWriteFailed.
    std::function<void(const LineCounts &changes, const LineCounts &total)> onLineEvents;

    LinkHost link;
    ttstatusbar statusbar;
    tmonitor engine;
    PageActions actions;
};

}  // namespace cid
