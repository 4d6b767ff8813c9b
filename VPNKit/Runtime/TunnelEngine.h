#pragma once

#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <cstdint>
#include <string>

namespace qiv {

// The tunnel program's proxy engine, as the probe drives it. Both probes block
// the calling thread until the engine answers or the time limit has passed.
class TunnelEngine {
public:
    virtual ~TunnelEngine() = default;

    virtual bool supportsProbe() const = 0;
    virtual bool supportsDetailedProbe() const { return false; }
    // Milliseconds to the answer; negative when the probe failed.
    virtual std::int64_t probeHTTP(const std::string& url, std::int64_t timeoutMs) = 0;
    virtual TunnelProbeOutcome probeHTTPDetailed(const std::string& /*url*/, std::int64_t /*timeoutMs*/) {
        return TunnelProbeOutcome::unsupported();
    }
};

}  // namespace qiv
