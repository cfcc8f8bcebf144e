#pragma once

// The link host on a real pty with recorders for every seam it talks to: the port connection,
// the serial component and its threads, the reply timer in virtual time. The test plays the
// device on the pty's master and the main thread by draining `post`. A SysApi may stand in for
// the system calls (it must outlive the rig).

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
    // Opens the pty's slave as the open button does; true when the link counts as open.
    bool open()
    {
        com().togglecom(pty.slavePath());
        return com().iscomopen();
    }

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
