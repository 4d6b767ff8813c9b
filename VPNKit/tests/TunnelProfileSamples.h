#pragma once

#include "DomainKit/VPN/TunnelProfile.h"

namespace qiv::samples {

// A line abroad as the backend issues it; every routing list filled.
inline TunnelProfile outboundProfile(TunnelProfile::RoutingMode mode) {
    TunnelProfile profile;
    profile.node.nodeId = "jp-tokyo-01";
    profile.node.name = "东京 01";
    profile.node.routeType = RouteType::Outbound;
    profile.outbound = {
        .protocolName = "vless",
        .address = "203.0.113.10",
        .port = 443,
        .uuid = "5f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f",
        .flow = "xtls-rprx-vision",
        .network = "tcp",
        .security = "reality",
        .reality = {.serverName = "www.example.com",
                    .publicKey = "pUbKeY_abc-123",
                    .shortId = "6ba85179e30d4fc2",
                    .fingerprint = "chrome",
                    .spiderX = "/"},
    };
    profile.routing = {
        .mode = mode,
        .routeType = RouteType::Outbound,
        .directDomains = {"geosite:cn"},
        .directIps = {"geoip:private", "10.0.0.0/8"},
        .proxyDomains = {"geosite:google"},
        .proxyIps = {"8.8.8.8/32"},
        .blockDomains = {"geosite:category-ads-all"},
    };
    profile.dns = {.servers = {"https://1.1.1.1/dns-query", "8.8.8.8"},
                   .directServers = {"223.5.5.5"},
                   .proxyServers = {},
                   .systemServers = {"1.1.1.1", "2606:4700:4700::1111"}};
    profile.tunnel = {.mtu = 1500, .ipv4Address = "198.18.0.1", .ipv4SubnetMask = "255.255.0.0", .ipv6Enabled = true};
    profile.accountId = "acc-42";
    return profile;
}

// A line into mainland China.
inline TunnelProfile inboundProfile() {
    TunnelProfile profile = outboundProfile(TunnelProfile::RoutingMode::Rule);
    profile.node.nodeId = "cn-sh-02";
    profile.node.name = "上海 02";
    profile.node.routeType = RouteType::InboundCN;
    profile.routing = {
        .mode = TunnelProfile::RoutingMode::Rule,
        .routeType = RouteType::InboundCN,
        .directDomains = {"geosite:cn"},
        .directIps = {"geoip:cn"},
        .proxyDomains = {"geosite:cn-video"},
        .proxyIps = {"203.0.113.0/24"},
        .blockDomains = {},
    };
    profile.dns = {.servers = {"223.5.5.5"},
                   .directServers = {},
                   .proxyServers = {"10.8.0.53", "10.8.0.54"},
                   .systemServers = {"10.8.0.53"}};
    profile.tunnel.mtu = 1400;
    profile.tunnel.ipv6Enabled = false;
    return profile;
}

}  // namespace qiv::samples
