#include "DataKit/Mappings/VPNMappings.h"

#include "DomainKit/DomainError.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {
namespace {

// Full Unicode upper case, so a code is never half converted.
std::string upperCased(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

std::optional<std::string_view> view(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

RouteType routeType(const std::optional<std::string>& word) {
    if (!word) return RouteType::Outbound;
    return fromWire<RouteType>(*word).value_or(RouteType::Unknown);
}

PinScope pinScope(std::string_view word) {
    return fromWire<PinScope>(word).value_or(PinScope::Unknown);
}

std::optional<PinnedScope> toDomain(const std::optional<PinnedScopeDTO>& record) {
    if (!record) return std::nullopt;
    return toDomain(*record);
}

// The nested records without a public conversion, declared before the list
// helper so that it finds them.
ProvinceSummary toDomain(const ProvinceSummaryDTO& record);
AreaSummary toDomain(const AreaSummaryDTO& record);
ProbeTarget toDomain(const ProbeTargetDTO& record);

template <typename Domain, typename Record>
std::vector<Domain> convertAll(const std::vector<Record>& records) {
    std::vector<Domain> result;
    result.reserve(records.size());
    std::transform(records.begin(), records.end(), std::back_inserter(result),
                   [](const Record& record) { return toDomain(record); });
    return result;
}

ProvinceSummary toDomain(const ProvinceSummaryDTO& record) {
    return ProvinceSummary{
        .provinceCode = record.provinceCode,
        .name = record.name,
        .nodeCount = record.nodeCount,
        .minLatencyMs = record.minLatencyMs,
        .loadLevel = *loadLevelFromContract(record.loadLevel),
    };
}

AreaSummary toDomain(const AreaSummaryDTO& record) {
    return AreaSummary{
        .areaCode = *areaCodeFromContract(record.areaCode),
        .name = record.name,
        .provinces = convertAll<ProvinceSummary>(record.provinces),
    };
}

ProbeTarget toDomain(const ProbeTargetDTO& record) {
    return ProbeTarget{.nodeId = record.nodeId, .host = record.host, .port = record.port};
}

TunnelProfile::Outbound toDomain(const OutboundDTO& record) {
    return TunnelProfile::Outbound{
        .protocolName = record.protocol,
        .address = record.address,
        .port = record.port,
        .uuid = record.uuid,
        .flow = record.flow,
        .network = record.network,
        .security = record.security,
        .reality =
            TunnelProfile::Reality{
                .serverName = record.reality.serverName,
                .publicKey = record.reality.publicKey,
                .shortId = record.reality.shortId,
                .fingerprint = record.reality.fingerprint,
                .spiderX = record.reality.spiderX,
            },
    };
}

TunnelProfile::Routing toDomain(const RoutingDTO& record) {
    return TunnelProfile::Routing{
        .mode = fromWire<TunnelProfile::RoutingMode>(record.mode).value_or(TunnelProfile::RoutingMode::Rule),
        .routeType = routeType(record.routeType),
        .directDomains = record.directDomains,
        .directIps = record.directIps,
        .proxyDomains = record.proxyDomains,
        .proxyIps = record.proxyIps.value_or(std::vector<std::string>{}),
        .blockDomains = record.blockDomains,
    };
}

TunnelProfile::DNS toDomain(const DNSSettingsDTO& record) {
    return TunnelProfile::DNS{
        .servers = record.servers,
        .directServers = record.directServers,
        .proxyServers = record.proxyServers.value_or(std::vector<std::string>{}),
        .systemServers = record.systemServers.value_or(record.servers),
    };
}

TunnelProfile::TunnelParams toDomain(const TunnelParamsDTO& record) {
    return TunnelProfile::TunnelParams{
        .mtu = record.mtu,
        .ipv4Address = record.ipv4Address,
        .ipv4SubnetMask = record.ipv4SubnetMask,
        .ipv6Enabled = record.ipv6Enabled,
    };
}

TunnelProfile::Match toDomain(const TunnelMatchDTO& record, TunnelMode requestedMode) {
    return TunnelProfile::Match{
        .mode = fromWire<TunnelMode>(record.mode).value_or(requestedMode),
        .reason = fromWire<TunnelProfile::MatchReason>(record.reason).value_or(TunnelProfile::MatchReason::BestScore),
    };
}

std::optional<TunnelProfile::ProbeSettings> toDomain(const std::optional<TunnelProbeSettingsDTO>& record) {
    if (!record) return std::nullopt;
    return TunnelProfile::ProbeSettings{
        .urls = record->urls,
        .timeoutMs = record->timeoutMs,
        .credentialGraceSec = record->credentialGraceSec,
    };
}

std::optional<TunnelProfile::HealthCheck> toDomain(const std::optional<TunnelHealthCheckDTO>& record) {
    if (!record) return std::nullopt;
    return TunnelProfile::HealthCheck{
        .intervalSec = record->intervalSec,
        .url = record->url,
        .timeoutMs = record->timeoutMs,
        .rejectedThreshold = record->rejectedThreshold,
        .unreachableThreshold = record->unreachableThreshold,
    };
}

}  // namespace

Node toDomain(const NodeDTO& record) {
    return Node{
        .nodeId = record.nodeId,
        .name = record.name,
        .countryCode = upperCased(record.countryCode),
        .city = record.city,
        .region = fromWire<Region>(record.region),
        .routeType = routeType(record.routeType),
        .available = record.available,
        .loadPct = record.loadPct,
        .latencyMs = record.latencyMs,
        .tags = record.tags,
        .sort = record.sort,
        .cityName = record.cityName,
        .provinceCode = record.provinceCode,
        .provinceName = record.provinceName,
        .areaCode = areaCodeFromContract(view(record.areaCode)),
        .loadLevel = loadLevelFromContract(view(record.loadLevel)),
    };
}

CountrySummary toDomain(const CountrySummaryDTO& record) {
    return CountrySummary{
        .countryCode = upperCased(record.countryCode),
        .region = fromWire<Region>(record.region),
        .nodeCount = record.nodeCount,
        .routeType = routeType(record.routeType),
        .countryName = record.countryName,
        .sort = record.sort,
        .hasAreas = record.hasAreas.value_or(false),
        .provinceCount = record.provinceCount,
        .minLatencyMs = record.minLatencyMs,
        .loadLevel = loadLevelFromContract(view(record.loadLevel)),
    };
}

NodeCatalog toDomain(const NodeCatalogDTO& record) {
    return NodeCatalog{
        // The catalogue reply carries no selection word; without one the
        // account gets the automatic choice, as for any word but "pinnable".
        .selectionMode = NodeSelection::Auto,
        .pinnedNodeId = record.pinnedNodeId,
        .countries = convertAll<CountrySummary>(record.countries),
        .nodes = convertAll<Node>(record.nodes),
        .updatedAt = record.updatedAt,
        .pinned = toDomain(record.pinned),
    };
}

PinnedScope toDomain(const PinnedScopeDTO& record) {
    return PinnedScope{
        .scope = pinScope(record.scope),
        .nodeId = record.nodeId,
        .countryCode = record.countryCode,
        .provinceCode = record.provinceCode,
    };
}

PinNodeResult toDomain(const PinNodeResultDTO& record) {
    return PinNodeResult{
        .pinnedNodeId = record.pinnedNodeId,
        .node = toDomain(record.node),
        .pinned = toDomain(record.pinned),
    };
}

NodeAreas toDomain(const NodeAreasDTO& record) {
    return NodeAreas{
        .countryCode = upperCased(record.countryCode),
        .provinceCount = record.provinceCount,
        .nodeCount = record.nodeCount,
        .areas = convertAll<AreaSummary>(record.areas),
        .updatedAt = record.updatedAt,
    };
}

ExitIP toDomain(const ExitIPDTO& record) {
    return ExitIP{
        .ipMasked = record.ipMasked,
        .family = fromWire<ExitIPFamily>(record.family).value_or(ExitIPFamily::Unknown),
        .observedAt = record.observedAt,
    };
}

ProbeTargets toDomain(const ProbeTargetsDTO& record) {
    return ProbeTargets{
        .targets = convertAll<ProbeTarget>(record.targets),
        .expiresAt = record.expiresAt,
    };
}

TunnelProfile toDomain(const TunnelProfileDTO& record, TunnelMode requestedMode) {
    return TunnelProfile{
        .node = toDomain(record.node),
        .outbound = toDomain(record.outbound),
        .routing = toDomain(record.routing),
        .dns = toDomain(record.dns),
        .tunnel = toDomain(record.tunnel),
        .match = toDomain(record.match, requestedMode),
        .exitIPHost = record.exitIpHost,
        .probe = toDomain(record.probe),
        .healthCheck = toDomain(record.healthCheck),
        .issuedAt = record.issuedAt,
        .expiresAt = record.expiresAt,
        .expiryReason = TunnelExpiryReason::ProfileExpired,
        .accountId = std::nullopt,
    };
}

PinnedScopeDTO fromDomain(const PinnedScope& scope) {
    return PinnedScopeDTO{
        .scope = std::string(toWire(scope.scope)),
        .nodeId = scope.nodeId,
        .countryCode = scope.countryCode,
        .provinceCode = scope.provinceCode,
    };
}

PinNodeRequestDTO fromDomain(const PinTarget& target) {
    PinNodeRequestDTO body;
    switch (target.scope) {
        case PinScope::Node: body.nodeId = target.value; break;
        case PinScope::Country: body.countryCode = target.value; break;
        case PinScope::Province: body.provinceCode = target.value; break;
        case PinScope::Unknown: throw DomainError::validation("不支持的固定范围");
    }
    body.scope = std::string(toWire(target.scope));
    return body;
}

TunnelProfileRequestDTO fromDomain(const TunnelRequest& request) {
    TunnelProfileRequestDTO body;
    body.mode = std::string(toWire(request.mode));
    if (request.mode != TunnelMode::Auto) return body;  // a pinned request names no nodes
    if (!request.excludeNodeIds.empty()) body.excludeNodeIds = request.excludeNodeIds;
    if (!request.latencyHints.empty()) {
        std::vector<LatencyHintDTO> hints;
        hints.reserve(request.latencyHints.size());
        for (const LatencyHint& hint : request.latencyHints) hints.push_back({hint.nodeId, hint.rttMs});
        body.latencyHints = std::move(hints);
    }
    return body;
}

}  // namespace qiv
