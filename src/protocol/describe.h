#pragma once

// How a command ended, in words: the one wording of every end, for the window's boxes and status
// bar and for cidctl's messages. Above all it says why a command went unanswered: a unit that
// says nothing, a loopback plug, a busy line and a unit whose answers come late all end in "No
// Response", and each wants a different remedy.

#include <string>

#include "protocol/outcome.h"
#include "base/translate.h"

namespace cid {

struct Description {
    // How it ended, a short phrase without a capital or a full stop: "no response", "stopped".
    std::string summary;
    // What lay behind it, where more is known: for an unanswered command what the line carried
    // instead of an answer, for refused input the refusal. Empty when nothing more is known
    // (a silent line, a command that completed).
    std::string diagnosis;
    // A warning that goes with the end whatever it was: what was taken may not be what the unit
    // holds. Empty when there is none.
    std::string caution;

    // "summary: diagnosis", or the summary alone.
    std::string text() const { return diagnosis.empty() ? summary : summary + ": " + diagnosis; }
};

// Every Result and every Unanswered has its own words; a new value is one new case in each
// switch of describe.cpp, and the compiler names the switch that lacks it.
Description describe(const Outcome &outcome, const Words &words = Words::usersLanguage());

// Whether the unit itself was heard on a command that went unanswered: its answers came, late, in
// pieces, doubled, or the wrong ones, but none could be taken. Such a unit is there and failing;
// silence, echoes, debug lines alone and a hung-up line are not its answers.
bool unitWasHeard(Unanswered unanswered);

}  // namespace cid
