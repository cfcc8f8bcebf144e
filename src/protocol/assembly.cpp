#include "protocol/assembly.h"

namespace cid {

namespace {
DeviceConnection &connectionOf(const AssemblySeams &s, LinkHost &link)
{
    return s.connection ? *s.connection : link.comtest();
}
}  // namespace

EngineAssembly::EngineAssembly(const AssemblySeams &s)
    : link({s.post, s.timer, s.watch, s.linkView, s.box}, s.sys ? *s.sys : SysApi::system()),
      statusbar(s.status, s.codec),
      engine(EngineSeams{connectionOf(s, link), link.recdata(), s.timer, s.settings, s.cells,
                         s.version, s.monitor, s.box, statusbar, s.codec,
                         s.clock ? *s.clock : MonotonicClock::steady()}),
      actions(engine, connectionOf(s, link), s.cells, s.monitor)
{
    link.setReplyHandler(&engine);
    link.cm1().onRequestHangup = [this](TComm &) { lineGone(); };
    // No box for a port that will not open: the reason goes to the status bar.
    link.comtest().onOpenTried = [this](const OpenFailure *failure) {
        if (failure)
            statusbar.showopenfailure(describeOpenFailure(*failure));
        else {
            link.resetLineCounts();
            statusbar.openworked();
            engine.lineopened();
        }
    };
    link.onLineEvents = [this](const LineCounts &changes, const LineCounts &total) {
        if (changes.errors())
            statusbar.showlinetrouble(describeLineTrouble(total));
        if (onLineEvents)
            onLineEvents(changes, total);
    };
}

void EngineAssembly::lineGone()
{
    // The component may report a dead line more than once: once the link is closed and nothing
    // runs, there is nothing left to end.
    if (!link.comtest().iscomopen() && engine.operation() == Operation::None)
        return;
    if (onLineGone)
        onLineGone();
    link.comtest().linegone();
    // Whatever came before the line went is no part of anything now.
    link.recdata().clearreceived();
    statusbar.showlinegone();
    engine.linegone();
}

EngineAssembly::~EngineAssembly()
{
    // The timer belongs to the host and may outlive us: it must not tick into a dead link.
    link.setReplyHandler(nullptr);
    link.cm1().onRequestHangup = {};
    link.comtest().onOpenTried = {};
    link.onLineEvents = {};
}

}  // namespace cid
