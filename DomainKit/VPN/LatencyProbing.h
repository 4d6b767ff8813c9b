#pragma once

#include "DomainKit/VPN/LatencyHint.h"
#include "DomainKit/VPN/ProbeTarget.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace qiv {

// How the VPN domain learns round-trip times to the backend's probe targets.
class LatencyProbing {
public:
    virtual ~LatencyProbing() = default;

    // One hint per target that answered; unreachable targets are left out.
    // Never throws: a failed measurement is a missing hint.
    virtual QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget> targets) = 0;
};

}  // namespace qiv
