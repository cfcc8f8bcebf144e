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
      actions(engine, connectionOf(s, link), s.settings, s.cells, s.monitor)
{
    link.setReplyHandler(&engine);
}

EngineAssembly::~EngineAssembly()
{
    // The timer belongs to the host and may outlive us: it must not tick into a dead link.
    link.setReplyHandler(nullptr);
}

}  // namespace cid
