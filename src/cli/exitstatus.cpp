#include "cli/exitstatus.h"

#include "protocol/describe.h"

namespace cid::cli {

ExitCode exitStatusOf(const Outcome &outcome)
{
    switch (outcome.result) {
        case Result::Completed:
            return kExitDone;
        case Result::NoResponse:
            // A unit whose own answers came but could not be taken is there and failing; only
            // one never heard is "no response".
            return unitWasHeard(outcome.unanswered) ? kExitFailed : kExitNoResponse;
        case Result::InputRefused:
            return kExitRefused;
        case Result::NotStored:
            // What the unit holds differs from what was written, as a verified write finds.
            return kExitDifferent;
        case Result::DeviceRefused:
        case Result::WrongAnswer:
        case Result::NotOpen:
        case Result::Replaced:
        case Result::Stopped:
            return kExitFailed;
    }
    return kExitFailed;
}

std::string_view resultOfStatus(int status)
{
    switch (status) {
        case kExitDone:
            return "completed";
        case kExitRefused:
            return "refused";
        case kExitDifferent:
            return "different";
        default:
            return "failed";
    }
}

}  // namespace cid::cli
