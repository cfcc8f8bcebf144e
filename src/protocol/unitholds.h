#pragma once

// What the unit holds after a command that ended early, as far as its acknowledgements tell,
// and how that is said. cidctl and the window say it in the same words: cidctl in its own
// English, the window in the user's language.

#include <optional>
#include <string>
#include <vector>

#include "protocol/outcome.h"
#include "base/translate.h"

namespace cid {

// What a write of the SMS table does to each entry.
enum class TableWork { Written, Cleared };

// What an SMS table write (or clear) that ended on entry `unconfirmed` (00..63) left on the
// unit: the entries before it were acknowledged, it went out without its acknowledgement, the
// rest were not sent: "SMS entries 00–25 written, 26 not confirmed, 27–63 unchanged". No entry:
// the table is unchanged.
std::string smsTableLeft(std::optional<int> unconfirmed, TableWork work, const Words &words);
// Which entries an SMS table read that ended before entry `missing` (00..63) brought: "SMS
// entries 00–33 were read; 34–63 did not come".
std::string smsEntriesRead(int missing, const Words &words);
// A settings record that went out without its acknowledgement.
std::string settingsUnconfirmed(const Words &words);
// A settings record the unit acknowledged.
std::string settingsWritten(const Words &words);
// "the unit now holds: " and the parts, joined by "; ".
std::string unitNowHolds(const std::vector<std::string> &parts, const Words &words);

// "The SMS table write", as a sentence starts with it.
std::string operationPhrase(Operation op, const Words &words);

// The whole text for a command that began and ended without doing what it should (stopped,
// replaced, unanswered, the line gone, the port closed under it, the unit refusing): how it
// ended, then what the unit now holds or what came. Nothing for an end that needs no more than
// the engine's own words (done, refused before anything went out).
std::optional<std::string> earlyEndText(const Outcome &outcome, const Words &words);

}  // namespace cid
