// The whole engine against a device that says only what the input says: each byte is a step
// (press a button, let time pass, or have the device send a burst), so button presses, timer
// ticks and any reply bytes interleave in every order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "support/enginerig.h"

namespace {

// Bounds that keep one input well under a millisecond of real time per step.
constexpr int kMaxSteps = 96;
constexpr cid::test::VirtualClock::Ms kMaxVirtualMs = 30000;

void press(cid::PageActions &actions, int button)
{
    switch (button) {
        case 0:
            actions.readVersion();
            break;
        case 1:
            actions.readSettings();
            break;
        case 2:
            actions.writeSettings();
            break;
        case 3:
            actions.readSmsTable();
            break;
        case 4:
            actions.writeSmsTable();
            break;
        case 5:
            actions.clearSmsTable();
            break;
        case 6:
            actions.factoryReset();
            break;
        default:
            actions.toggleMonitor();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    cid::test::EngineRig rig;
    rig.filter = [](int, const cid::Bytes &, const cid::Bytes &) -> std::optional<cid::Bytes> {
        return std::nullopt;
    };
    // A box left "open" must not run the clock on its own: the program decides when time passes.
    const auto end = [&] { return rig.clock.now() >= kMaxVirtualMs; };

    std::size_t at = 0;
    for (int step = 0; step < kMaxSteps && at < size && !end(); ++step) {
        const std::uint8_t op = data[at++];
        const int argument = op / 3;
        switch (op % 3) {
            case 0:
                press(rig.actions, argument % 8);
                break;
            case 1:
                rig.clock.advanceBy(argument * 8);
                break;
            default: {
                const std::size_t length =
                    at < size ? std::min<std::size_t>(data[at] % 128, size - at - 1) : 0;
                if (at < size)
                    ++at;
                rig.deviceSends(rig.clock.now() + argument,
                                cid::BytesView(reinterpret_cast<const char *>(data) + at, length));
                at += length;
                break;
            }
        }
    }
    rig.settle(5000);
    return 0;
}
