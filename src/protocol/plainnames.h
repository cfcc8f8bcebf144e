#pragma once

// Plain names for the engine's inherited class names, for the code at the edges (cidctl, the
// window's wiring). The classes keep the names they have always had where they are defined;
// docs/glossary.md says what each one is.

#include "base/boxnames.h"
#include "link/portlist.h"
#include "link/tcomtest.h"
#include "link/trecdata.h"
#include "protocol/engine.h"
#include "protocol/statusbar.h"

namespace cid {

using CommandEngine = tmonitor;         // the whole engine: every command, reply and resend
using PortConnection = Tcomtest;        // opens and closes the port, says why an open failed
using ReceiveBuffer = Trecdata;         // the bytes received since the last request
using PortList = Trecognitionserial;    // the serial ports the port box lists
using StatusBarProgress = ttstatusbar;  // what the status bar says while a command runs

}  // namespace cid
