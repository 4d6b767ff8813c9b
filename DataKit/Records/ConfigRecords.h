#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DomainKit/Config/ConfigValue.h"

#include <cstdint>
#include <map>
#include <string>

// The remote-configuration snapshot and the health reply. Read only.
namespace qiv {

// The reply of the configuration fetch. It declares its wire keys ("etag",
// "items", "refresh_interval_sec", "server_time") and is read with the keys as
// sent (snake-case conversion off), so item names such as "browser.home_url"
// reach `items` unchanged.
struct ConfigSnapshotDTO {
    std::string etag;
    // Item name to value. "items" is read as one configuration value: an object
    // gives its members; an array, text, number or flag gives no items; null or
    // a missing member fails the read.
    std::map<std::string, ConfigValue> items;
    std::int64_t refreshIntervalSec{};  // as sent; no bounds here
    Date serverTime{};                  // carried, not consumed

    static ConfigSnapshotDTO decode(const JSONObjectReader& reader);

    bool operator==(const ConfigSnapshotDTO&) const = default;
};

// The reply of the health check; read with the backend's usual snake-case
// conversion ("server_time" reaches serverTime).
struct HealthDTO {
    std::string status;
    Date serverTime{};
    std::string version;

    static HealthDTO decode(const JSONObjectReader& reader);

    bool operator==(const HealthDTO&) const = default;
};

}  // namespace qiv
