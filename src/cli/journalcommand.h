#pragma once

// The journal on cidctl's side: the row a run that reached a unit adds at its end (Run::finish),
// and `cidctl journal`, which lists the rows.

#include <string>

#include "cli/options.h"
#include "cli/session.h"

namespace cid::cli {

// The journal a run uses: --journal, else the host's; empty when none is kept.
std::string journalPathOf(const Options &options, const Host &host);

// The name under `byIdFolder` that leads to `port` (a port named by that name gives it at
// once); empty when none does.
std::string byIdName(const std::string &port, const std::string &byIdFolder = "/dev/serial/by-id");

// `cidctl journal`: the rows the options ask for, newest first, as a table, CSV or a JSON object
// per line; the exit status.
int listJournal(const Options &options, Host &host);

}  // namespace cid::cli
