#pragma once

// How the engine's commands go, as values: which command started, each step of a transfer and
// how it ended. The window's transfer bar, cidctl's exit codes and the tests all read these;
// the message box a user sees is shown from the same place the end is reported, so a text and
// its value never drift apart.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/forms.h"

namespace cid {

// What the user (or a script) asked the engine to do.
enum class Operation {
    None,  // nothing was running: a late resend or a stray tick after a command had ended
    VersionRead,
    SettingsRead,
    SettingsWrite,
    SmsRead,
    SmsWrite,
    SmsClear,
    FactoryReset,
};

// A short English name ("settings read", "SMS table write"), for logs and cidctl.
std::string_view operationName(Operation op);

enum class Result {
    Completed,      // the device answered and the command did what it should
    NoResponse,     // three sends went unanswered
    NotOpen,        // the port is not open; nothing was sent
    InputRefused,   // a box or an SMS entry cannot be sent as it stands; nothing was sent
    Replaced,       // another command was given before this one ended
    DeviceRefused,  // the device answered with something other than the expected confirmation
    Stopped,        // the user stopped it before it ended
    WrongAnswer,    // the device answered with something that cannot be the answer asked for
    NotStored,      // the device confirmed a write, but reading it back shows something else
};

// The result as a report or the journal names it: "completed", "no response", …
std::string_view resultName(Result result);

// Which input a refusal is about.
struct RefusedInput {
    // A settings box whose text cannot be written as it stands (base/unitlimits.h).
    std::optional<SettingsBox> box;
    // The text that did not convert, in the device's code page ("$" and two account characters
    // for the account number).
    Bytes text;
    // An SMS entry (00..63) refused, and why: either it is filled in only in part, and
    // smsMissing says what it lacks, or one of its cells holds a control byte that its write
    // request would carry to the device, and smsControlByte says which cell. Both name a cell
    // as 'P' partition, 'Z' zone, 'M' message; the one that is not the reason stays 0.
    int smsEntry = -1;
    char smsMissing = 0;
    char smsControlByte = 0;
    // Or one of its cells breaks that cell's limits ('P', 'Z' or 'M').
    char smsLimit = 0;
};

// What the line carried instead of an answer, for a command that ends with NoResponse; the most
// telling thing heard over all its sends.
enum class Unanswered {
    Silence,          // nothing at all
    DebugLinesOnly,   // only the unit's GPRS debug lines
    Echo,             // the requests themselves, sent back: a loopback plug or a wrong cable
    Late,             // answers that came only after their request had been sent again
    VersionReply,     // the unit's version reply, whatever was asked
    Incomplete,       // the start of an answer that never came whole
    Doubled,          // answers running into each other: earlier ones were still coming
    Busy,             // bytes that never stopped long enough to send the request
    LineGone,         // the line hung up: the adapter was pulled out or the unit lost power
};

// One step of a command: entry `index` of 64 of an SMS transfer, or the settings record (1 of
// 1), as its request goes out.
struct Step {
    Operation operation = Operation::None;
    int index = 0;  // 1-based
    int count = 0;
};

struct Outcome {
    Operation operation = Operation::None;
    Result result = Result::Completed;
    Unanswered unanswered = Unanswered::Silence;  // NoResponse only
    RefusedInput refused;  // InputRefused only
    Bytes reply;           // DeviceRefused, WrongAnswer: what the device answered
    // NotStored: the boxes whose value read back differs from the one written (the event ticks
    // and the protocol type count as their own entries below).
    std::vector<SettingsBox> notStored;
    bool ticksNotStored = false;
    bool protocolNotStored = false;
    // NoResponse: resends an earlier command had already used of the shared budget, so this
    // one had fewer of its own.
    int inheritedResends = 0;
    // SmsRead, however it ended: the entries (0..63) whose answers had one of the unit's GPRS
    // debug lines inside their text. An entry whose text holds a debug line's shape
    // ("SendGprs=2:ok") cannot be told from the unit's own output: what was read of it may be
    // cut, and a read that ends unanswered on it may be why.
    std::vector<int> debugInsideText;
    // The message box shown with this end (UTF-8); empty when the end shows none.
    std::string message;
    // False for a command refused before it began (nothing was stored, timed or sent).
    bool started = false;
    // The last step of this command whose request went out (or was held back for a quiet
    // line); index 0 when none did. What a transfer that ended early got to.
    Step lastStep;
};

// Who follows the engine. Called on the main thread, from inside the engine: an observer may
// look at the engine and the forms but must not give it a command.
//
// Every command that starts ends exactly once. An end may also come with Operation::None: a
// stray tick resends a code whose command had already ended (one that sends nothing) and in
// the end reports it unanswered.
class EngineObserver {
public:
    virtual ~EngineObserver() = default;
    virtual void started(Operation) {}
    virtual void stepped(const Step &) {}
    // Reported before the outcome's message box opens: while a box is open the event loop runs
    // on, and whatever shows progress should already show the end.
    virtual void ended(const Outcome &) {}
};

}  // namespace cid
