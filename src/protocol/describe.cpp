/*
 * Turns a command's Outcome into the texts shown for it: a short summary, a diagnosis that
 * explains it, and a caution about SMS entries read with a debug line inside their text. Every
 * text goes through words.translate in the "cid::Describe" context, so the English strings here
 * are also the lookup keys. describe picks the summary by result and adds unansweredDiagnosis only
 * for NoResponse. It then appends the inherited-resends note and builds the caution. unitWasHeard
 * separately sorts the unanswered kinds into those where the unit answered and those where it did
 * not.
 */
#include "protocol/describe.h"

namespace cid {

namespace {

// What the line carried instead of an answer. The unit's own answers that could not be taken
// say so, since a script or a user would otherwise look for a unit that is not there.
std::string unansweredDiagnosis(Unanswered unanswered, const Words &words)
{
    // Silence yields an empty diagnosis, so a NoResponse with nothing on the line shows only its
    // summary, plus the resends note when one applies.
    switch (unanswered) {
        case Unanswered::Silence:
            return {};
        case Unanswered::DebugLinesOnly:
            return words.translate("cid::Describe", "only its GPRS debug lines came");
        case Unanswered::Echo:
            return words.translate("cid::Describe",
                                   "the line sent the requests straight back (a loopback plug or "
                                   "the wrong cable?)");
        case Unanswered::Late:
            // An answer to a request sent again cannot tell a late unit from a lost request or
            // answer: both are named.
            return words.translate("cid::Describe",
                                   "requests were answered only after they went out again (an "
                                   "answer later than the 500 ms wait, or a request or answer "
                                   "lost on the line), and the resends ran out");
        case Unanswered::VersionReply:
            return words.translate("cid::Describe",
                                   "it answered with its version reply whatever was asked; "
                                   "nothing it sent was taken");
        case Unanswered::Incomplete:
            return words.translate("cid::Describe",
                                   "its answers began but never came whole; nothing it sent was "
                                   "taken");
        case Unanswered::Doubled:
            return words.translate("cid::Describe",
                                   "its answers came late or twice and ran into each other, so "
                                   "none could be taken for the right request; nothing it sent "
                                   "was taken");
        case Unanswered::Busy:
            return words.translate("cid::Describe",
                                   "the line never went quiet long enough to send the next "
                                   "request; nothing it sent was taken");
        case Unanswered::LineGone:
            return words.translate("cid::Describe", "the line hung up");
    }
    // Reached only for a value outside the listed enumerators; it gives an empty diagnosis, like
    // Silence.
    return {};
}

}  // namespace

Description describe(const Outcome &outcome, const Words &words)
{
    Description d;
    switch (outcome.result) {
        case Result::Completed:
            d.summary = words.translate("cid::Describe", "completed");
            break;
        case Result::NoResponse:
            d.summary = words.translate("cid::Describe", "no response");
            // Only NoResponse reads outcome.unanswered; every other result leaves it unused.
            d.diagnosis = unansweredDiagnosis(outcome.unanswered, words);
            break;
        case Result::NotOpen:
            d.summary = words.translate("cid::Describe", "the port is not open");
            break;
        case Result::InputRefused:
            d.summary = words.translate("cid::Describe", "refused; nothing was sent");
            // The refusal's own message becomes the diagnosis as it stands, without going through
            // translate here.
            d.diagnosis = outcome.message;
            break;
        case Result::Replaced:
            d.summary = words.translate("cid::Describe", "stopped for the next command");
            break;
        case Result::DeviceRefused:
            d.summary = words.translate("cid::Describe", "not confirmed");
            d.diagnosis = words.translate(
                "cid::Describe", "the unit answered with something other than its confirmation");
            break;
        case Result::Stopped:
            d.summary = words.translate("cid::Describe", "stopped");
            break;
        case Result::WrongAnswer:
            d.summary = words.translate("cid::Describe", "a wrong answer");
            d.diagnosis = words.translate("cid::Describe",
                                          "the unit's answer cannot be the one asked for (noise, "
                                          "a wrong length, or another request's answer); nothing "
                                          "of it was taken");
            break;
        case Result::NotStored:
            d.summary = words.translate("cid::Describe", "written, but not stored");
            d.diagnosis = words.translate("cid::Describe",
                                          "the unit confirmed the write, but reading it back "
                                          "shows other values");
            break;
    }
    // The note is joined to an existing diagnosis with "; ". For example, Late with
    // inheritedResends 1 ends in "…and the resends ran out; an earlier command had used 1 of the
    // shared resends".
    if (outcome.result == Result::NoResponse && outcome.inheritedResends > 0) {
        // The window's shared budget: an earlier command's resends are not this one's.
        const std::string spent =
            fillArguments(words.translate("cid::Describe",
                                          "an earlier command had used %1 of the shared resends"),
                          {std::to_string(outcome.inheritedResends)});
        d.diagnosis = d.diagnosis.empty() ? spent : d.diagnosis + "; " + spent;
    }
    if (!outcome.debugInsideText.empty()) {
        std::string entries;
        // Each entry is written as two digits and the entries are joined with ", ": {3, 17} gives
        // "03, 17". Entry 7 gives "07", matching the "SMS nn" names used elsewhere; this holds for
        // entries 0..99.
        for (int entry : outcome.debugInsideText) {
            entries += (entries.empty() ? "" : ", ") + std::string(1, char('0' + entry / 10)) +
                       char('0' + entry % 10);
        }
        // One entry takes the singular sentence and more than one take the plural, since %1
        // receives the whole list either way.
        d.caution = fillArguments(
            outcome.debugInsideText.size() == 1
                ? words.translate("cid::Describe",
                                  "a GPRS debug line came inside the text of SMS entry %1. A text "
                                  "holding \"SendGprs=\" or \"RecGprs=\", a length and a colon "
                                  "cannot be told from such a line, so what was read of it may "
                                  "be cut: check it")
                : words.translate("cid::Describe",
                                  "a GPRS debug line came inside the text of SMS entries %1. A "
                                  "text holding \"SendGprs=\" or \"RecGprs=\", a length and a "
                                  "colon cannot be told from such a line, so what was read of "
                                  "them may be cut: check them"),
            {entries});
    }
    return d;
}

// True for the kinds where the unit's answers did come but none could be taken: late, version
// reply, incomplete, doubled and a busy line. Silence, debug lines only, echo and a hung-up line
// return false.
bool unitWasHeard(Unanswered unanswered)
{
    switch (unanswered) {
        case Unanswered::Late:
        case Unanswered::VersionReply:
        case Unanswered::Incomplete:
        case Unanswered::Doubled:
        case Unanswered::Busy:
            return true;
        case Unanswered::Silence:
        case Unanswered::DebugLinesOnly:
        case Unanswered::Echo:
        case Unanswered::LineGone:
            return false;
    }
    // Reached only for a value outside the listed enumerators, which counts as not heard.
    return false;
}

}  // namespace cid
