#pragma once

#include "DomainKit/VPN/TunnelHealthCheckParameters.h"
#include "VPNKit/Health/TunnelHealthVerdict.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <cstdint>
#include <optional>

namespace qiv {

// Consecutive failures against the profile's thresholds: any pass clears both
// counts, each kind of failure clears the other's, and failures that say
// nothing about the node (failed, unsupported, interrupted) neither count nor clear.
class TunnelHealthCounter {
public:
    TunnelHealthCounter(std::int64_t rejectedThreshold, std::int64_t unreachableThreshold);
    explicit TunnelHealthCounter(const TunnelHealthCheckParameters& parameters);

    std::optional<TunnelHealthVerdict> record(const TunnelProbeOutcome& outcome);
    void reset();

    std::int64_t rejected() const { return rejected_; }
    std::int64_t unreachable() const { return unreachable_; }

    bool operator==(const TunnelHealthCounter&) const = default;

private:
    std::int64_t rejected_ = 0;
    std::int64_t unreachable_ = 0;
    std::int64_t rejectedThreshold_;
    std::int64_t unreachableThreshold_;
};

}  // namespace qiv
