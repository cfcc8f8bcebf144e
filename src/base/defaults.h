#pragma once

#include <string>

namespace cid {

// The device password the settings page starts with. It is a setting, not a constant of the
// page: CIDCONF_DEVICE_PASSWORD overrides it; unset, it is the device's factory password.
std::string defaultDevicePassword();

}  // namespace cid
