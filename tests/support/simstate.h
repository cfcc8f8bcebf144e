#pragma once

// The simulator's state file, as a unit would leave it after being written to: tests start a
// simulated unit that already holds a settings record or SMS entries.

#include <tuple>
#include <vector>

#include "base/bytes.h"

namespace cid::test {

// SMS entries by number (0..63): partition, zone, message, as a write request carries them.
using SimEntries = std::vector<std::tuple<int, Bytes, Bytes, Bytes>>;

// The state of a unit with factory settings that has been sent these entries.
Bytes simState(const SimEntries &entries);
// The same, after the unit was sent `record` as its settings.
Bytes simState(BytesView record, const SimEntries &entries = {});

}  // namespace cid::test
