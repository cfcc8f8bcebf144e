/*
 * Gives the engine a MonotonicClock over the system's steady clock, and gives each serial port its
 * list label.
 */
#include "base/seams.h"

#include <chrono>

namespace cid {

namespace {
class SteadyClock : public MonotonicClock {
public:
    std::int64_t nowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};
}  // namespace

const MonotonicClock &MonotonicClock::steady()
{
    // One shared clock, built on first use; every caller gets the same object.
    static const SteadyClock clock;
    return clock;
}

std::string SerialPort::label() const
{
    if (description.empty())
        return path;
    const std::size_t slash = path.rfind('/');
    // "/dev/ttyUSB0" gives "ttyUSB0"; a path with no slash is used whole.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name + " \xE2\x80\x94 " + description;
}

}  // namespace cid
