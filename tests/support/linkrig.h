#pragma once

// The link host with recorders for every seam it talks to: the port connection, the serial
// component and its threads, the reply timer in virtual time. The test plays the device on the
// pty's master (or opens another port, such as cidsim's) and the main thread by draining `post`.
// A SysApi may stand in for the system calls (it must outlive the rig); see troubledline.h.

#include <string>

#include "link/linkhost.h"
#include "support/postqueue.h"
#include "support/pty.h"
#include "support/recorders.h"
#include "support/virtualclock.h"

namespace cid::test {

struct LinkRig {
    explicit LinkRig(const SysApi &sys = SysApi::system())
        : host({post, timer, watch, view, box}, sys)
    {
    }
    Tcomtest &com() { return host.comtest(); }
    // Opens the port as the open button does; true when the link counts as open.
    bool open(const std::string &port)
    {
        com().togglecom(port);
        return com().iscomopen();
    }
    // Opens the pty's slave.
    bool open() { return open(pty.slavePath()); }

    PtyPair pty;
    PostQueue post;
    VirtualClock clock;
    VirtualReplyTimer timer{clock};
    RecordingWatchView watch;
    RecordingLinkView view;
    RecordingMessageBox box;
    LinkHost host;
};

}  // namespace cid::test
