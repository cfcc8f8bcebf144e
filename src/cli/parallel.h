#pragma once

// `cidctl write` to many units at once: one worker thread per unit, each running the very write
// a single run does, on event seams of its own that the host makes in that thread. The profile
// and the account numbers are checked once, before any port is opened. The main thread draws a
// status line per unit and, at the end, a table of the results.

#include "cli/options.h"
#include "cli/session.h"

namespace cid::cli {

// Whether the options ask for the write to several units (several -p, --all-ports or
// --accounts).
bool isParallelWrite(const Options &options);

// Runs it; returns the exit status: 0 when every unit is done, else the first failed unit's
// status in the order of the ports. With --json a report per unit (one JSON object a line, in
// the order of the ports) takes the table's place.
int runParallelWrite(const Options &options, Host &host);

}  // namespace cid::cli
