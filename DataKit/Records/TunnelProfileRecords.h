#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"
#include "DataKit/Records/FailoverRecords.h"
#include "DataKit/Records/NodeRecords.h"
#include "DataKit/Records/OutboundRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The tunnel profile the backend issues for one connection, the reply of
// POST "/app/v1/tunnel/profile". Decode-only. Words (routing mode, route type,
// match mode and reason) are kept exactly as sent for the mapping to read.
namespace qiv {

struct RoutingDTO {
    std::string mode;                      // "rule" or "global"
    std::optional<std::string> routeType;  // "outbound", "inbound_cn", ...
    std::vector<std::string> directDomains;
    std::vector<std::string> directIps;
    std::vector<std::string> proxyDomains;
    std::optional<std::vector<std::string>> proxyIps;
    std::vector<std::string> blockDomains;

    static RoutingDTO decode(const JSONObjectReader& reader);

    bool operator==(const RoutingDTO&) const = default;
};

struct DNSSettingsDTO {
    std::vector<std::string> servers;
    std::vector<std::string> directServers;
    std::optional<std::vector<std::string>> proxyServers;
    std::optional<std::vector<std::string>> systemServers;

    static DNSSettingsDTO decode(const JSONObjectReader& reader);

    bool operator==(const DNSSettingsDTO&) const = default;
};

// The tunnel interface.
struct TunnelParamsDTO {
    std::int64_t mtu{};
    std::string ipv4Address;
    std::string ipv4SubnetMask;
    bool ipv6Enabled{};

    static TunnelParamsDTO decode(const JSONObjectReader& reader);

    bool operator==(const TunnelParamsDTO&) const = default;
};

struct TunnelLimitsDTO {
    std::int64_t speedLimitKbps{};
    std::int64_t trafficQuotaBytes{};
    std::int64_t trafficUsedBytes{};

    static TunnelLimitsDTO decode(const JSONObjectReader& reader);

    bool operator==(const TunnelLimitsDTO&) const = default;
};

// How the backend chose the node.
struct TunnelMatchDTO {
    std::string mode;    // "auto" or "pinned"
    std::string reason;  // "pinned", "sticky", "latency_hint" or "best_score"

    static TunnelMatchDTO decode(const JSONObjectReader& reader);

    bool operator==(const TunnelMatchDTO&) const = default;
};

// In-tunnel probe settings, carried unchecked: the domain clamps them. Reading
// never fails: a value that is not an object gives every field absent, and each
// member that is missing, null or of another type is absent on its own.
struct TunnelProbeSettingsDTO {
    std::optional<std::vector<std::string>> urls;  // a non-text element drops the whole list
    std::optional<std::int64_t> timeoutMs;
    std::optional<std::int64_t> credentialGraceSec;

    static TunnelProbeSettingsDTO fromJSON(const JSONValueReader& value);

    bool operator==(const TunnelProbeSettingsDTO&) const = default;
};

// The periodic health check, read like the probe settings.
struct TunnelHealthCheckDTO {
    std::optional<std::int64_t> intervalSec;
    std::optional<std::string> url;
    std::optional<std::int64_t> timeoutMs;
    std::optional<std::int64_t> rejectedThreshold;
    std::optional<std::int64_t> unreachableThreshold;

    static TunnelHealthCheckDTO fromJSON(const JSONValueReader& value);

    bool operator==(const TunnelHealthCheckDTO&) const = default;
};

// The profile. Its required parts are read strictly, in field order, so the
// error that fails a reply is the one of the earliest bad field whatever the
// member order of the text. The probe, health-check and failover parts are
// tolerant: missing, null, not an object or unreadable gives an absent part,
// silently, and never fails the profile.
struct TunnelProfileDTO {
    NodeDTO node;
    OutboundDTO outbound;
    RoutingDTO routing;
    DNSSettingsDTO dns;
    TunnelParamsDTO tunnel;
    TunnelLimitsDTO limits;
    TunnelMatchDTO match;
    std::optional<std::string> exitIpHost;
    std::optional<TunnelProbeSettingsDTO> probe;
    std::optional<TunnelHealthCheckDTO> healthCheck;
    std::optional<FailoverPlanDTO> failover;  // kept, never carried into the domain
    Date issuedAt{};
    Date expiresAt{};

    static TunnelProfileDTO decode(const JSONObjectReader& reader);

    bool operator==(const TunnelProfileDTO&) const = default;
};

}  // namespace qiv
