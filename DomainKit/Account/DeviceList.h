#pragma once

#include "DomainKit/Account/Device.h"

#include <cstdint>
#include <vector>

namespace qiv {

// The account's signed-in devices, in the server's order, and how many it may have.
struct DeviceList {
    std::vector<Device> devices;
    std::int64_t deviceLimit = 0;

    bool operator==(const DeviceList&) const = default;
};

}  // namespace qiv
