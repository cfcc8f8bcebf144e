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
    static const SteadyClock clock;
    return clock;
}

}  // namespace cid
