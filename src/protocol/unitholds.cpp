/*
 * Turns the outcome of a command that ended early into the text cidctl and the window show, with
 * every phrase taken from Words::translate under the "cid::UnitHolds" context and filled in with
 * fillArguments. earlyEndText picks a sentence by the result and puts operationPhrase into its %1.
 * It then adds a second line from whatItLeft. That function works out the unacknowledged entry
 * from the last step's index and passes it to smsTableLeft, smsEntriesRead or unitNowHolds, which
 * build ranges with entryRange and lists with joined.
 */
#include "protocol/unitholds.h"

#include <cstdio>

#include "base/translate.h"
#include "protocol/describe.h"
#include "protocol/constants.h"

namespace cid {

namespace {

// The highest entry number, where the ranges of untouched or missing entries end.
constexpr int kLastEntry = proto::kAreaEntries - 1;

// "07" or "00–25".
std::string entryRange(int first, int last)
{
    // Zero-pads to two digits, so 7 gives "07".
    const auto two = [](int n) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d", n);
        return std::string(text);
    };
    // A single number when both ends match; otherwise the two ends joined by an en dash, as in
    // "00–25".
    return first == last ? two(first) : two(first) + "\u2013" + two(last);
}

std::string joined(const std::vector<std::string> &parts, const std::string &pattern)
{
    std::string text;
    // Folds the parts pairwise through the translated pattern. With "%1, %2", parts a, b, c give
    // "a, b" and then "a, b, c". This lets a language choose its own separator.
    for (const std::string &part : parts)
        text = text.empty() ? part : fillArguments(pattern, {text, part});
    return text;
}

}  // namespace

std::string smsTableLeft(std::optional<int> unconfirmed, TableWork work, const Words &words)
{
    if (!unconfirmed)
        return words.translate("cid::UnitHolds", "SMS table unchanged");
    // Worked through for u = 26: "00–25 written", "26 not confirmed", and "27–<last> unchanged".
    // With u = 0 there is no done part, and with u = kLastEntry there is no unchanged part.
    const int u = *unconfirmed;
    std::vector<std::string> parts;
    if (u > 0) {
        const std::string done = work == TableWork::Cleared
                                     ? words.translate("cid::UnitHolds", "%1 cleared")
                                     : words.translate("cid::UnitHolds", "%1 written");
        parts.push_back(fillArguments(done, {entryRange(0, u - 1)}));
    }
    parts.push_back(
        fillArguments(words.translate("cid::UnitHolds", "%1 not confirmed"), {entryRange(u, u)}));
    if (u < kLastEntry) {
        parts.push_back(fillArguments(words.translate("cid::UnitHolds", "%1 unchanged"),
                                      {entryRange(u + 1, kLastEntry)}));
    }
    return fillArguments(words.translate("cid::UnitHolds", "SMS entries %1"),
                         {joined(parts, words.translate("cid::UnitHolds", "%1, %2"))});
}

std::string smsEntriesRead(int missing, const Words &words)
{
    // Zero (or less) means nothing came, so the whole table is reported missing. With missing = 34
    // the result is "00–33 were read; 34–<last> did not come".
    if (missing <= 0) {
        return fillArguments(words.translate("cid::UnitHolds", "SMS entries %1 did not come"),
                             {entryRange(0, kLastEntry)});
    }
    return fillArguments(
        words.translate("cid::UnitHolds", "SMS entries %1 were read; %2 did not come"),
        {entryRange(0, missing - 1), entryRange(missing, kLastEntry)});
}

std::string settingsUnconfirmed(const Words &words)
{
    return words.translate("cid::UnitHolds",
                           "the settings as sent or as before (the record went out without its "
                           "acknowledgement)");
}

std::string settingsWritten(const Words &words)
{
    return words.translate("cid::UnitHolds", "the settings written");
}

std::string unitNowHolds(const std::vector<std::string> &parts, const Words &words)
{
    return fillArguments(words.translate("cid::UnitHolds", "the unit now holds: %1"),
                         {joined(parts, words.translate("cid::UnitHolds", "%1; %2"))});
}

std::string operationPhrase(Operation op, const Words &words)
{
    // None breaks out to the generic "The command", as does any value no case names.
    switch (op) {
        case Operation::None:
            break;
        case Operation::VersionRead:
            return words.translate("cid::UnitHolds", "The version read");
        case Operation::SettingsRead:
            return words.translate("cid::UnitHolds", "The settings read");
        case Operation::SettingsWrite:
            return words.translate("cid::UnitHolds", "The settings write");
        case Operation::SmsRead:
            return words.translate("cid::UnitHolds", "The SMS table read");
        case Operation::SmsWrite:
            return words.translate("cid::UnitHolds", "The SMS table write");
        case Operation::SmsClear:
            return words.translate("cid::UnitHolds", "The SMS table delete");
        case Operation::FactoryReset:
            return words.translate("cid::UnitHolds", "The factory reset");
    }
    return words.translate("cid::UnitHolds", "The command");
}

namespace {

// What the command left on the unit, or what came of a read; empty when there is nothing to
// say (a version read).
std::string whatItLeft(const Outcome &outcome, const Words &words)
{
    // The step whose request went out last had no acknowledgement: entry index - 1.
    const std::optional<int> unconfirmed =
        outcome.lastStep.index > 0 ? std::optional<int>(outcome.lastStep.index - 1) : std::nullopt;
    // A step index of 0 gives no unconfirmed entry. An SMS read then passes 0 and is reported as
    // entirely missing.
    switch (outcome.operation) {
        case Operation::None:
        case Operation::VersionRead:
            return {};
        case Operation::SettingsRead:
            return words.translate("cid::UnitHolds", "the settings did not come");
        case Operation::SmsRead:
            return smsEntriesRead(unconfirmed.value_or(0), words);
        case Operation::SettingsWrite:
            // No step past the first went out unacknowledged, so the old settings are still in
            // place.
            if (!unconfirmed)
                return unitNowHolds({words.translate("cid::UnitHolds", "the settings as before")},
                                    words);
            return unitNowHolds({settingsUnconfirmed(words)}, words);
        case Operation::SmsWrite:
            return unitNowHolds({smsTableLeft(unconfirmed, TableWork::Written, words)}, words);
        case Operation::SmsClear:
            return unitNowHolds({smsTableLeft(unconfirmed, TableWork::Cleared, words)}, words);
        case Operation::FactoryReset:
            return unitNowHolds({words.translate("cid::UnitHolds",
                                                 "its factory defaults or what it held before "
                                                 "(the reset went out without its confirmation)")},
                                words);
    }
    return {};
}

}  // namespace

std::optional<std::string> earlyEndText(const Outcome &outcome, const Words &words)
{
    // Nothing is said for a command that never began or has no operation.
    if (!outcome.started || outcome.operation == Operation::None)
        return std::nullopt;
    std::string how;
    switch (outcome.result) {
        case Result::Completed:
        // These ends are covered by the engine's own words.
        case Result::InputRefused:
            return std::nullopt;
        case Result::Stopped:
            how = words.translate("cid::UnitHolds", "%1 was stopped.");
            break;
        case Result::Replaced:
            how = words.translate("cid::UnitHolds", "%1 was stopped for the next command.");
            break;
        case Result::NoResponse: {
            // What the line carried instead tells a loopback plug from a busy line or a late
            // unit; a hung-up line has its own words.
            const std::string diagnosis = describe(outcome, words).diagnosis;
            // A gone line takes precedence over any diagnosis of what the line carried.
            if (outcome.unanswered == Unanswered::LineGone) {
                how = words.translate("cid::UnitHolds",
                                      "%1 ended: the line is gone; the adapter was unplugged "
                                      "or the unit lost power.");
            } else if (diagnosis.empty()) {
                how = words.translate("cid::UnitHolds",
                                      "%1 ended without a response from the unit.");
            } else {
                // The first argument refills "%1" with itself, so the placeholder survives for the
                // operation phrase filled in below. Only %2 takes the diagnosis.
                how = fillArguments(words.translate("cid::UnitHolds",
                                                    "%1 ended without a response from the unit: "
                                                    "%2."),
                                    {"%1", diagnosis});
            }
            break;
        }
        case Result::NotOpen:
            how = words.translate("cid::UnitHolds", "%1 ended: the port was closed.");
            break;
        case Result::DeviceRefused:
            how = words.translate(
                "cid::UnitHolds",
                "%1 ended: the unit answered with something other than its confirmation.");
            break;
        case Result::WrongAnswer:
            how = words.translate("cid::UnitHolds",
                                  "%1 ended: the unit's answer was not the one asked for.");
            break;
        case Result::NotStored:
            // The settings write is the only one read back; what differs is said with it.
            return std::nullopt;
    }
    // For example, "%1 was stopped." becomes "The SMS table write was stopped.". When whatItLeft
    // has something to say, it is added on the next line.
    std::string text = fillArguments(how, {operationPhrase(outcome.operation, words)});
    if (const std::string left = whatItLeft(outcome, words); !left.empty())
        text += "\n" + left;
    return text;
}

}  // namespace cid
