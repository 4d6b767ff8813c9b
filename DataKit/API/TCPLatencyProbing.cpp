#include "DataKit/API/TCPLatencyProbing.h"

#include <algorithm>

namespace qiv {

std::vector<TCPProbeEndpoint> TCPLatencyProbing::endpoints(const std::vector<ProbeTarget>& targets) {
    std::vector<TCPProbeEndpoint> result;
    result.reserve(targets.size());
    for (const ProbeTarget& target : targets) {
        // -1 and 65536 are refused by the prober like every port beyond them.
        const auto port = static_cast<int>(std::clamp<std::int64_t>(target.port, -1, 65536));
        result.push_back({target.nodeId, target.host, port});
    }
    return result;
}

std::vector<LatencyHint> TCPLatencyProbing::hints(const std::vector<TCPProbeResult>& results) {
    std::vector<LatencyHint> result;
    result.reserve(results.size());
    for (const TCPProbeResult& probe : results) {
        result.push_back({probe.id, std::clamp<std::int64_t>(probe.rttMs, 0, maxRttMs)});
    }
    return result;
}

QCoro::Task<std::vector<LatencyHint>> TCPLatencyProbing::probeLatency(std::vector<ProbeTarget> targets) {
    // The prober reports unreachable endpoints by leaving them out; it does not fail.
    const std::vector<TCPProbeResult> results = co_await prober_.measure(endpoints(targets));
    co_return hints(results);
}

}  // namespace qiv
