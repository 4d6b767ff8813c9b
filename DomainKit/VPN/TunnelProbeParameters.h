#pragma once

#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// How the tunnel checks that traffic really passes through it: the URLs it
// fetches, the time limit per URL and how long a rejected credential is
// forgiven after a renewal. Always within range: build it with resolve().
struct TunnelProbeParameters {
    static constexpr std::size_t maxURLs = 4;
    static constexpr std::int64_t defaultTimeoutMs = 3000;
    static constexpr std::int64_t minTimeoutMs = 1000;
    static constexpr std::int64_t maxTimeoutMs = 30000;
    static constexpr std::int64_t defaultCredentialGraceSec = 20;
    static constexpr std::int64_t maxCredentialGraceSec = 60;

    std::vector<std::string> urls;
    std::int64_t timeoutMs = defaultTimeoutMs;
    std::int64_t credentialGraceSec = defaultCredentialGraceSec;

    // The probe URLs of lines abroad (two) and of lines into mainland China.
    static const std::vector<std::string>& defaultOutboundURLs();
    static const std::vector<std::string>& defaultInboundURLs();

    // The route type's URLs, 3000 ms, 20 s.
    static TunnelProbeParameters defaults(RouteType routeType);

    // Keeps 1 to 4 distinct valid probe URLs (else the route type's own), a time
    // limit in 1000...30000 ms (else 3000) and a grace in 0...60 s (else 20).
    // No settings at all give defaults(routeType). Never fails.
    static TunnelProbeParameters resolve(const std::optional<TunnelProfile::ProbeSettings>& settings,
                                         RouteType routeType);

    // An absolute http or https URL with a host and no user info, free of
    // blanks and control characters, at most 2048 bytes.
    static bool isValidProbeURL(std::string_view url);

    bool operator==(const TunnelProbeParameters&) const = default;
};

// The profile's probe settings resolved for its routing route type.
TunnelProbeParameters effectiveProbe(const TunnelProfile& profile);

}  // namespace qiv
