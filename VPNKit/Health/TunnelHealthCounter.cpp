#include "VPNKit/Health/TunnelHealthCounter.h"

namespace qiv {

TunnelHealthCounter::TunnelHealthCounter(std::int64_t rejectedThreshold, std::int64_t unreachableThreshold)
    : rejectedThreshold_(rejectedThreshold), unreachableThreshold_(unreachableThreshold) {}

TunnelHealthCounter::TunnelHealthCounter(const TunnelHealthCheckParameters& parameters)
    : TunnelHealthCounter(parameters.rejectedThreshold, parameters.unreachableThreshold) {}

std::optional<TunnelHealthVerdict> TunnelHealthCounter::record(const TunnelProbeOutcome& outcome) {
    using Kind = TunnelProbeOutcome::Kind;
    switch (outcome.kind()) {
        case Kind::Passed:
            rejected_ = 0;
            unreachable_ = 0;
            if (outcome.reportsRetiredNode()) return TunnelHealthVerdict::Retired;
            return std::nullopt;
        case Kind::Rejected:
            ++rejected_;
            unreachable_ = 0;
            if (rejected_ >= rejectedThreshold_) return TunnelHealthVerdict::Invalid;
            return std::nullopt;
        case Kind::HandshakeFailed:
        case Kind::Unreachable:
            rejected_ = 0;
            ++unreachable_;
            if (unreachable_ >= unreachableThreshold_) return TunnelHealthVerdict::Unreachable;
            return std::nullopt;
        case Kind::Failed:
        case Kind::Unsupported:
        case Kind::Interrupted: return std::nullopt;
    }
    return std::nullopt;
}

void TunnelHealthCounter::reset() {
    rejected_ = 0;
    unreachable_ = 0;
}

}  // namespace qiv
