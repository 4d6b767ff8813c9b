#include "VPNKit/Config/XrayConfigBuilder.h"

#include "CoreKit/JSONCoding.h"

namespace qiv::XrayConfigBuilder {
namespace {

using json = nlohmann::json;

json field(const char* outboundTag, const char* key, json value) {
    return json{{"type", "field"}, {key, std::move(value)}, {"outboundTag", outboundTag}};
}

// Stops before anything is built when the lines do not fit together.
void checkRouteType(const TunnelProfile& profile) {
    const RouteType routing = profile.routing.routeType;
    if (routing != RouteType::Outbound && routing != RouteType::InboundCN) {
        throw BuildError::unsupportedRouteType(routing);
    }
    if (profile.node.routeType != routing) throw BuildError::unsupportedRouteType(profile.node.routeType);
}

json makeInbound(const InboundMode& mode) {
    const json sniffing{{"enabled", true}, {"destOverride", {"http", "tls", "quic"}}, {"routeOnly", true}};
    if (mode.kind == InboundMode::Kind::Tun) {
        return json{{"tag", Tag::tunInbound},
                    {"protocol", "tun"},
                    {"port", 0},
                    {"settings", {{"name", "xray0"}, {"MTU", mode.value}}},
                    {"sniffing", sniffing}};
    }
    return json{{"tag", Tag::socksInbound},
                {"protocol", "socks"},
                {"listen", "127.0.0.1"},
                {"port", mode.value},
                {"settings", {{"auth", "noauth"}, {"udp", true}}},
                {"sniffing", sniffing}};
}

json makeOutbounds(const TunnelProfile& profile) {
    const auto& outbound = profile.outbound;
    const auto& reality = outbound.reality;
    json proxy{
        {"tag", Tag::proxy},
        {"protocol", outbound.protocolName},
        {"settings",
         {{"vnext",
           json::array(
               {{{"address", outbound.address},
                 {"port", outbound.port},
                 {"users",
                  json::array({{{"id", outbound.uuid}, {"flow", outbound.flow}, {"encryption", "none"}}})}}})}}},
        {"streamSettings",
         {{"network", outbound.network},
          {"security", outbound.security},
          {"realitySettings",
           {{"serverName", reality.serverName},
            {"publicKey", reality.publicKey},
            {"shortId", reality.shortId},
            {"fingerprint", reality.fingerprint},
            {"spiderX", reality.spiderX}}}}},
    };
    return json::array({std::move(proxy),
                        {{"tag", Tag::direct}, {"protocol", "freedom"}},
                        {{"tag", Tag::block}, {"protocol", "blackhole"}}});
}

// Lines abroad.
json makeRouting(const TunnelProfile::Routing& routing) {
    json rules = json::array();
    if (!routing.blockDomains.empty()) rules.push_back(field(Tag::block, "domain", routing.blockDomains));
    if (!routing.directIps.empty()) rules.push_back(field(Tag::direct, "ip", routing.directIps));
    if (routing.mode == TunnelProfile::RoutingMode::Rule) {
        if (!routing.directDomains.empty()) rules.push_back(field(Tag::direct, "domain", routing.directDomains));
        if (!routing.proxyDomains.empty()) rules.push_back(field(Tag::proxy, "domain", routing.proxyDomains));
    }
    return json{{"domainStrategy", "AsIs"}, {"rules", std::move(rules)}};
}

json makeProfileRouting(const TunnelProfile& profile, const char* inboundTag) {
    const auto& routing = profile.routing;
    if (routing.routeType == RouteType::Outbound) return makeRouting(routing);

    json rules = json::array();
    rules.push_back(json{{"type", "field"},
                         {"inboundTag", {Tag::dnsInternal}},
                         {"ip", profile.dns.proxyServers},
                         {"outboundTag", Tag::proxy}});
    rules.push_back(json{{"type", "field"}, {"inboundTag", {Tag::dnsInternal}}, {"outboundTag", Tag::direct}});
    rules.push_back(
        json{{"type", "field"}, {"inboundTag", {inboundTag}}, {"port", "53"}, {"outboundTag", Tag::dnsOut}});
    if (!routing.blockDomains.empty()) rules.push_back(field(Tag::block, "domain", routing.blockDomains));
    if (!routing.directIps.empty()) rules.push_back(field(Tag::direct, "ip", routing.directIps));
    if (!routing.proxyDomains.empty()) rules.push_back(field(Tag::proxy, "domain", routing.proxyDomains));
    if (!routing.proxyIps.empty()) rules.push_back(field(Tag::proxy, "ip", routing.proxyIps));
    rules.push_back(json{{"type", "field"}, {"network", "tcp,udp"}, {"outboundTag", Tag::direct}});
    return json{{"domainStrategy", "AsIs"}, {"rules", std::move(rules)}};
}

}  // namespace

std::string_view toWire(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::None: return "none";
    }
    return "warning";
}

BuildError::BuildError(Kind kind, std::optional<RouteType> routeType)
    : kind_(kind), routeType_(routeType), what_(reason()) {}

std::string BuildError::reason() const {
    if (kind_ == Kind::InvalidInboundDNS) return "回国专线 DNS 配置无效，请稍后重试";
    if (routeType_ == RouteType::Unknown) return "当前版本不支持该线路类型，请升级到最新版本";
    return "节点与分流线路类型不一致，请重新选择线路";
}

json makeConfigObject(const TunnelProfile& profile, std::optional<InboundMode> inbound, LogLevel logLevel) {
    checkRouteType(profile);
    const InboundMode mode = inbound.value_or(InboundMode::tun(profile.tunnel.mtu));
    const char* inboundTag = mode.kind == InboundMode::Kind::Tun ? Tag::tunInbound : Tag::socksInbound;

    json root = json::object();
    root["log"] = json{{"loglevel", toWire(logLevel)}};
    root["inbounds"] = json::array({makeInbound(mode)});
    root["outbounds"] = makeOutbounds(profile);
    root["routing"] = makeProfileRouting(profile, inboundTag);

    const auto& dns = profile.dns;
    if (profile.routing.routeType == RouteType::InboundCN) {
        if (dns.proxyServers.empty()) throw BuildError::invalidInboundDNS();
        json servers = json::array();
        for (const auto& server : dns.proxyServers) {
            servers.push_back(
                json{{"address", server}, {"domains", profile.routing.proxyDomains}, {"skipFallback", true}});
        }
        for (const auto& server : dns.servers) servers.push_back(server);
        root["dns"] = json{{"tag", Tag::dnsInternal},
                           {"queryStrategy", "UseIPv4"},
                           {"disableFallbackIfMatch", true},
                           {"servers", std::move(servers)}};
        root["outbounds"].push_back(
            json{{"tag", Tag::dnsOut}, {"protocol", "dns"}, {"settings", {{"nonIPQuery", "reject"}}}});
    } else if (!dns.servers.empty()) {
        root["dns"] = json{{"servers", dns.servers}};
    }
    return root;
}

std::string build(const TunnelProfile& profile, std::optional<InboundMode> inbound, LogLevel logLevel) {
    const json document = makeConfigObject(profile, inbound, logLevel);
    try {
        return JSONCoding::encodeValue(document);
    } catch (const JSONEncodingError&) {
        return "{}";
    }
}

}  // namespace qiv::XrayConfigBuilder
