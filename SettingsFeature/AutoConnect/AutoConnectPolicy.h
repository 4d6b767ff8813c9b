#pragma once

#include "DomainKit/Account/UserProfile.h"

#include <optional>

namespace qiv {

// The facts a launch's auto-connect decision rests on, as the caller saw them.
struct AutoConnectContext {
    // From an instant taken at start-up, on a monotonic clock.
    double secondsSinceLaunch = 0;
    // The signed-in account's profile as the VPN model reloaded it; only its presence counts.
    std::optional<UserProfile> freshProfile;
    // Whether the VPN may start without asking; none while unknown.
    std::optional<bool> authorized;
    // No connection exists, and none is being made or ended.
    bool idle = false;
    bool sessionAllowsConnection = false;
    // The signed-in account has auto-connect on; false without an account.
    bool switchOn = false;

    bool operator==(const AutoConnectContext&) const = default;
};

enum class AutoConnectDecision {
    Wait,     // a fact is still missing: ask again later
    Skip,     // no auto-connect in this launch
    Connect,  // start the connection now
};

// Whether a launch connects by itself. Pure; the caller asks again on every
// change until the first answer other than Wait. The window comes first, so
// facts that stay unknown too long end in Skip rather than a late connection.
namespace AutoConnectPolicy {

inline constexpr double window = 120;

AutoConnectDecision decide(const AutoConnectContext& context);

}  // namespace AutoConnectPolicy

}  // namespace qiv
