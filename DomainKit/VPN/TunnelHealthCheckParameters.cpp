#include "DomainKit/VPN/TunnelHealthCheckParameters.h"

#include "DomainKit/VPN/TunnelProbeParameters.h"

namespace qiv {
namespace {

bool within(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

}  // namespace

const std::string& TunnelHealthCheckParameters::defaultURL() {
    static const std::string url = TunnelProbeParameters::defaultOutboundURLs().front();
    return url;
}

TunnelHealthCheckParameters TunnelHealthCheckParameters::defaults() {
    return {.url = defaultURL()};
}

TunnelHealthCheckParameters TunnelHealthCheckParameters::resolve(const TunnelProfile::HealthCheck& values) {
    TunnelHealthCheckParameters result = defaults();
    if (const auto interval = values.intervalSec) {
        if (*interval == 0 || within(*interval, minIntervalSec, maxIntervalSec)) result.intervalSec = *interval;
    }
    if (values.url && TunnelProbeParameters::isValidProbeURL(*values.url)) result.url = *values.url;
    if (const auto timeout = values.timeoutMs; timeout && within(*timeout, minTimeoutMs, maxTimeoutMs)) {
        result.timeoutMs = *timeout;
    }
    if (result.intervalSec > 0 && 2 * result.timeoutMs >= result.intervalSec * 1000) {
        result.timeoutMs = defaultTimeoutMs;
    }
    if (const auto rejected = values.rejectedThreshold; rejected && within(*rejected, 2, 10)) {
        result.rejectedThreshold = *rejected;
    }
    if (const auto unreachable = values.unreachableThreshold; unreachable && within(*unreachable, 3, 20)) {
        result.unreachableThreshold = *unreachable;
    }
    return result;
}

}  // namespace qiv
