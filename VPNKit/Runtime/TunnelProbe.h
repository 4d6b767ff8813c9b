#pragma once

#include "DomainKit/VPN/TunnelProbeParameters.h"
#include "VPNKit/Runtime/TunnelEngine.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qiv {

// The in-tunnel probe: runs over a list of URLs, the merging of failed
// attempts, and how long the application waits for the probe reply.
namespace TunnelProbe {

using Seconds = std::chrono::duration<double>;

inline constexpr std::int64_t timeoutMs = 3000;
inline constexpr std::int64_t maxTimeoutMs = 30000;
inline constexpr Seconds perURLOverhead{0.25};
inline constexpr Seconds messageMargin{4.0};
inline constexpr Seconds minimumMessageTimeout{10.0};

// The default probe URLs.
const std::vector<std::string>& urls();

// (limit / 1000 + 0.25) x URLs + 4 s, at least 10 s; the limit clamped to 1...30000 ms.
Seconds messageTimeout(const TunnelProbeParameters& parameters);

using IsStopping = std::function<bool()>;
using PlainProbe = std::function<std::int64_t(const std::string& url, std::int64_t timeoutMs)>;
using DetailedProbe = std::function<TunnelProbeOutcome(const std::string& url, std::int64_t timeoutMs)>;

// The first URL that answers passes; a stop before or during a probe
// interrupts; when all fail, their merge.
TunnelProbeOutcome runPlain(const std::vector<std::string>& urls, std::int64_t timeoutMs, const IsStopping& isStopping,
                            const PlainProbe& probe);
// The same with an outcome per URL: passed, unsupported and interrupted end the run.
TunnelProbeOutcome runDetailed(const std::vector<std::string>& urls, std::int64_t timeoutMs,
                               const IsStopping& isStopping, const DetailedProbe& probe);
// The detailed run when the engine offers it, else the plain one, else unsupported.
TunnelProbeOutcome run(TunnelEngine& engine, const TunnelProbeParameters& parameters, const IsStopping& isStopping);

// One outcome for failed attempts: none -> failed; all rejected -> rejected;
// any failed -> failed; any handshake failure -> handshakeFailed; else unreachable.
TunnelProbeOutcome merge(const std::vector<TunnelProbeOutcome>& attempts);

}  // namespace TunnelProbe
}  // namespace qiv
