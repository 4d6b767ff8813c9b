#pragma once

#include "CoreKit/TCPLatencyProber.h"
#include "DomainKit/VPN/LatencyProbing.h"

#include <cstdint>
#include <vector>

namespace qiv {

// The VPN domain's latency port answered by the TCP prober: targets become
// probe endpoints keyed by node id, results become hints with their time kept
// within 0 ... 60000 ms.
class TCPLatencyProbing final : public LatencyProbing {
public:
    static constexpr std::int64_t maxRttMs = 60000;

    // The prober must outlive this adapter.
    explicit TCPLatencyProbing(const TCPLatencyProber& prober) : prober_(prober) {}

    // In the prober's order (fastest first); unreachable targets give no hint.
    QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget> targets) override;

    // One endpoint per target, in order. A port outside what the prober can hold
    // stays out of range, so it is refused rather than wrapped onto another port.
    static std::vector<TCPProbeEndpoint> endpoints(const std::vector<ProbeTarget>& targets);
    // One hint per result, in order, the time clamped to 0 ... maxRttMs.
    static std::vector<LatencyHint> hints(const std::vector<TCPProbeResult>& results);

private:
    const TCPLatencyProber& prober_;
};

}  // namespace qiv
