#pragma once

// `cidctl write` to many units at once: one worker thread per unit, each running the very write
// a single run does, on event seams of its own that the host makes in that thread. The profile
// and the account numbers are checked once, before any port is opened. The main thread draws a
// status line per unit and, at the end, a table of the results.

#include "cli/options.h"
#include "cli/session.h"

namespace cid::cli {

// Whether the options ask for a run on several units (several -p, --all-ports, or a write with
// --accounts): write, info, read, diff and sms import.
bool isParallelWrite(const Options &options);

// Runs it; returns the exit status: 0 when every unit is done, else the first failed unit's
// status in the order of the ports. With --json a report per unit (one JSON object a line, as
// each unit is through) takes the table's place. info and diff print each unit's own output,
// headed by its port, before the table; read writes each unit's profile to IMEI.xml in the -o
// folder.
int runParallelWrite(const Options &options, Host &host);

}  // namespace cid::cli
