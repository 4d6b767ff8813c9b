#pragma once

#include "VPNKit/Runtime/TunnelEngine.h"

#include <atomic>
#include <string>

namespace qiv {

// The in-tunnel probe on Linux: an HTTP(S) request from a socket bound to the
// TUN link, so it can only pass through the core, whatever the routes say.
class TunBoundProbeEngine final : public TunnelEngine {
public:
    explicit TunBoundProbeEngine(std::string interfaceName) : interface_(std::move(interfaceName)) {}

    bool supportsProbe() const override { return true; }
    bool supportsDetailedProbe() const override { return true; }
    std::int64_t probeHTTP(const std::string& url, std::int64_t timeoutMs) override;
    // Any HTTP answer passes; a refused or reset connection is rejected, a
    // failed TLS handshake is handshakeFailed, a time-out or missing route is
    // unreachable, anything else failed.
    TunnelProbeOutcome probeHTTPDetailed(const std::string& url, std::int64_t timeoutMs) override;

    // From any thread: a request under way ends within a tenth of a second
    // (failed), and every later one fails at once. For a tunnel torn down
    // while its probe ran, whose waits would otherwise run their full limits.
    void abandon() { abandoned_.store(true); }

private:
    std::string interface_;
    std::atomic<bool> abandoned_{false};
};

}  // namespace qiv
