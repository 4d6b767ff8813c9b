#include "DataKit/Records/TunnelProfileRecords.h"

namespace qiv {
namespace {

using Strings = std::vector<std::string>;

// A tolerant part of the profile: present only when its member is an object
// that reads as the part (so a probe member that is an array is no probe, not a
// probe with every setting absent). What went wrong is dropped, not logged: a
// bad optional part must not cost the connection its profile.
template <class Part>
std::optional<Part> tolerantPart(const JSONObjectReader& reader, std::string_view name) {
    const nlohmann::json* member = reader.raw(name);
    if (member == nullptr || !member->is_object()) return std::nullopt;
    return reader.lenient<Part>(name);
}

}  // namespace

RoutingDTO RoutingDTO::decode(const JSONObjectReader& reader) {
    RoutingDTO record;
    record.mode = reader.required<std::string>("mode");
    record.routeType = reader.optional<std::string>("routeType");
    record.directDomains = reader.required<Strings>("directDomains");
    record.directIps = reader.required<Strings>("directIps");
    record.proxyDomains = reader.required<Strings>("proxyDomains");
    record.proxyIps = reader.optional<Strings>("proxyIps");
    record.blockDomains = reader.required<Strings>("blockDomains");
    return record;
}

DNSSettingsDTO DNSSettingsDTO::decode(const JSONObjectReader& reader) {
    DNSSettingsDTO record;
    record.servers = reader.required<Strings>("servers");
    record.directServers = reader.required<Strings>("directServers");
    record.proxyServers = reader.optional<Strings>("proxyServers");
    record.systemServers = reader.optional<Strings>("systemServers");
    return record;
}

TunnelParamsDTO TunnelParamsDTO::decode(const JSONObjectReader& reader) {
    TunnelParamsDTO record;
    record.mtu = reader.required<std::int64_t>("mtu");
    record.ipv4Address = reader.required<std::string>("ipv4Address");
    record.ipv4SubnetMask = reader.required<std::string>("ipv4SubnetMask");
    record.ipv6Enabled = reader.required<bool>("ipv6Enabled");
    return record;
}

TunnelLimitsDTO TunnelLimitsDTO::decode(const JSONObjectReader& reader) {
    TunnelLimitsDTO record;
    record.speedLimitKbps = reader.required<std::int64_t>("speedLimitKbps");
    record.trafficQuotaBytes = reader.required<std::int64_t>("trafficQuotaBytes");
    record.trafficUsedBytes = reader.required<std::int64_t>("trafficUsedBytes");
    return record;
}

TunnelMatchDTO TunnelMatchDTO::decode(const JSONObjectReader& reader) {
    return {reader.required<std::string>("mode"), reader.required<std::string>("reason")};
}

TunnelProbeSettingsDTO TunnelProbeSettingsDTO::fromJSON(const JSONValueReader& value) {
    TunnelProbeSettingsDTO record;
    if (!value.json().is_object()) return record;
    const JSONObjectReader reader = value.object();
    record.urls = reader.lenient<Strings>("urls");
    record.timeoutMs = reader.lenient<std::int64_t>("timeoutMs");
    record.credentialGraceSec = reader.lenient<std::int64_t>("credentialGraceSec");
    return record;
}

TunnelHealthCheckDTO TunnelHealthCheckDTO::fromJSON(const JSONValueReader& value) {
    TunnelHealthCheckDTO record;
    if (!value.json().is_object()) return record;
    const JSONObjectReader reader = value.object();
    record.intervalSec = reader.lenient<std::int64_t>("intervalSec");
    record.url = reader.lenient<std::string>("url");
    record.timeoutMs = reader.lenient<std::int64_t>("timeoutMs");
    record.rejectedThreshold = reader.lenient<std::int64_t>("rejectedThreshold");
    record.unreachableThreshold = reader.lenient<std::int64_t>("unreachableThreshold");
    return record;
}

TunnelProfileDTO TunnelProfileDTO::decode(const JSONObjectReader& reader) {
    TunnelProfileDTO record;
    record.node = reader.required<NodeDTO>("node");
    record.outbound = reader.required<OutboundDTO>("outbound");
    record.routing = reader.required<RoutingDTO>("routing");
    record.dns = reader.required<DNSSettingsDTO>("dns");
    record.tunnel = reader.required<TunnelParamsDTO>("tunnel");
    record.limits = reader.required<TunnelLimitsDTO>("limits");
    record.match = reader.required<TunnelMatchDTO>("match");
    record.exitIpHost = reader.optional<std::string>("exitIpHost");
    record.probe = tolerantPart<TunnelProbeSettingsDTO>(reader, "probe");
    record.healthCheck = tolerantPart<TunnelHealthCheckDTO>(reader, "healthCheck");
    record.failover = tolerantPart<FailoverPlanDTO>(reader, "failover");
    record.issuedAt = reader.required<Date>("issuedAt");
    record.expiresAt = reader.required<Date>("expiresAt");
    return record;
}

}  // namespace qiv
