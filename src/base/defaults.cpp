/*
 * The environment variable wins whenever it is set, even to an empty string.
 */
#include "base/defaults.h"

#include <cstdlib>

namespace cid {

std::string defaultDevicePassword()
{
    if (const char *value = std::getenv("CIDCONF_DEVICE_PASSWORD"))
        return value;
    return "5820";
}

}  // namespace cid
