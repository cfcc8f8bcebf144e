#pragma once

#include "base/bytes.h"

namespace cid {

// What the command engine needs of the port connection: whether the link counts as open, and
// the one road by which requests reach the device.
class DeviceConnection {
public:
    virtual ~DeviceConnection() = default;
    virtual bool iscomopen() const = 0;
    virtual void senddevice(BytesView text) = 0;
};

}  // namespace cid
