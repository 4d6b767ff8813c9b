#pragma once

#include "DomainKit/VPN/TunnelProfile.h"

#include <cstdint>
#include <string>

namespace qiv {

// The periodic health check of a running tunnel. Always within range: build it
// with resolve().
struct TunnelHealthCheckParameters {
    static constexpr std::int64_t defaultIntervalSec = 30;
    static constexpr std::int64_t minIntervalSec = 15;
    static constexpr std::int64_t maxIntervalSec = 600;
    static constexpr std::int64_t defaultTimeoutMs = 3000;
    static constexpr std::int64_t minTimeoutMs = 1000;
    static constexpr std::int64_t maxTimeoutMs = 10000;
    static constexpr std::int64_t defaultRejectedThreshold = 2;
    static constexpr std::int64_t defaultUnreachableThreshold = 6;

    std::int64_t intervalSec = defaultIntervalSec;  // 0 turns the check off
    std::string url;
    std::int64_t timeoutMs = defaultTimeoutMs;
    std::int64_t rejectedThreshold = defaultRejectedThreshold;
    std::int64_t unreachableThreshold = defaultUnreachableThreshold;

    static const std::string& defaultURL();
    static TunnelHealthCheckParameters defaults();

    // Interval: missing 30, 0 stays 0, 15...600 kept, else 30. URL: a valid probe
    // URL, else the default. Timeout: 1000...10000 kept, else 3000, and 3000 as
    // well when a running check's two attempts would not fit in one interval.
    // Thresholds: rejected 2...10 else 2, unreachable 3...20 else 6. Never fails.
    static TunnelHealthCheckParameters resolve(const TunnelProfile::HealthCheck& values);

    bool operator==(const TunnelHealthCheckParameters&) const = default;
};

}  // namespace qiv
