#pragma once

#include "CoreKit/Types.h"
#include "CoreKit/WireWord.h"
#include "DomainKit/VPN/ExitIPTarget.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/TunnelRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// Why a tunnel profile stops being usable.
enum class TunnelExpiryReason {
    ProfileExpired,  // its expiry time has passed
};

// The connection profile the backend issues for one connection. Probe and
// health-check settings keep the server's optional values as they came; the
// tunnel side resolves its own defaults and ranges.
struct TunnelProfile {
    // REALITY settings of the outbound; words of the proxy core, kept as sent.
    struct Reality {
        std::string serverName;
        std::string publicKey;
        std::string shortId;
        std::string fingerprint;
        std::string spiderX;

        bool operator==(const Reality&) const = default;
    };

    // The proxy outbound of the assigned node.
    struct Outbound {
        std::string protocolName;
        std::string address;
        std::int64_t port = 0;
        std::string uuid;
        std::string flow;
        std::string network;
        std::string security;
        Reality reality;

        bool operator==(const Outbound&) const = default;
    };

    enum class RoutingMode {
        Rule,    // "rule"
        Global,  // "global"
    };

    // What goes direct, through the proxy or nowhere.
    struct Routing {
        RoutingMode mode = RoutingMode::Rule;
        RouteType routeType = RouteType::Outbound;
        std::vector<std::string> directDomains;
        std::vector<std::string> directIps;
        std::vector<std::string> proxyDomains;
        std::vector<std::string> proxyIps;
        std::vector<std::string> blockDomains;

        bool operator==(const Routing&) const = default;
    };

    struct DNS {
        std::vector<std::string> servers;
        std::vector<std::string> directServers;
        std::vector<std::string> proxyServers;
        std::vector<std::string> systemServers;

        bool operator==(const DNS&) const = default;
    };

    // The tunnel interface.
    struct TunnelParams {
        std::int64_t mtu = 0;
        std::string ipv4Address;
        std::string ipv4SubnetMask;
        bool ipv6Enabled = false;

        bool operator==(const TunnelParams&) const = default;
    };

    enum class MatchReason {
        Pinned,       // "pinned"
        Sticky,       // "sticky"
        LatencyHint,  // "latency_hint"
        BestScore,    // "best_score"
    };

    // How the backend chose the node.
    struct Match {
        TunnelMode mode = TunnelMode::Auto;
        MatchReason reason = MatchReason::BestScore;

        bool operator==(const Match&) const = default;
    };

    // In-tunnel probing; each value absent when the server left it out.
    struct ProbeSettings {
        std::optional<std::vector<std::string>> urls;
        std::optional<std::int64_t> timeoutMs;
        std::optional<std::int64_t> credentialGraceSec;

        bool operator==(const ProbeSettings&) const = default;
    };

    // The periodic health check; each value absent when the server left it out.
    struct HealthCheck {
        std::optional<std::int64_t> intervalSec;
        std::optional<std::string> url;
        std::optional<std::int64_t> timeoutMs;
        std::optional<std::int64_t> rejectedThreshold;
        std::optional<std::int64_t> unreachableThreshold;

        bool operator==(const HealthCheck&) const = default;
    };

    Node node;
    Outbound outbound;
    Routing routing;
    DNS dns;
    TunnelParams tunnel;
    Match match;
    std::optional<std::string> exitIPHost;
    std::optional<ProbeSettings> probe;
    std::optional<HealthCheck> healthCheck;
    Date issuedAt{};
    Date expiresAt{};
    TunnelExpiryReason expiryReason = TunnelExpiryReason::ProfileExpired;
    std::optional<std::string> accountId;

    // Where this connection's exit IP is looked up: ExitIPTarget::resolve()
    // of its exit-IP host and routing route type.
    ExitIPTarget exitIPTarget() const { return ExitIPTarget::resolve(exitIPHost, routing.routeType); }

    bool operator==(const TunnelProfile&) const = default;
};

std::string_view toWire(TunnelProfile::RoutingMode mode);
// Exact match of the two words; any other word gives nothing.
template <>
std::optional<TunnelProfile::RoutingMode> fromWire<TunnelProfile::RoutingMode>(std::string_view word);

std::string_view toWire(TunnelProfile::MatchReason reason);
// Exact match of the four words; any other word gives nothing.
template <>
std::optional<TunnelProfile::MatchReason> fromWire<TunnelProfile::MatchReason>(std::string_view word);

}  // namespace qiv
