#pragma once

#include "CoreKit/Types.h"

#include <string>

namespace qiv {

// One device signed in to the account, as the account centre lists it.
struct Device {
    // The value that signs this device out when it is kicked.
    std::string deviceId;
    // In the server's word; this client reports itself as "macos".
    std::string platform;
    std::string model;
    std::string osVersion;
    std::string appVersion;
    Date lastActiveAt{};
    Date createdAt{};
    // The device that asked for the list.
    bool isCurrent = false;

    bool operator==(const Device&) const = default;
};

}  // namespace qiv
