#include "VPNKit/Config/XrayConfigBuilder.h"

#include "VPNKit/tests/TunnelProfileSamples.h"

#include <gtest/gtest.h>

#include <string>

namespace qiv {
namespace {

using XrayConfigBuilder::BuildError;
using XrayConfigBuilder::InboundMode;
using XrayConfigBuilder::LogLevel;
using RoutingMode = TunnelProfile::RoutingMode;

// The documents below are written out by hand from the format, not captured
// from the builder: keys sorted at every level, no blanks, "/" as is.
const std::string proxyOutbound =
    R"({"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.10","port":443,"users":[{"encryption":"none",)"
    R"("flow":"xtls-rprx-vision","id":"5f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f"}]}]},"streamSettings":{"network":"tcp",)"
    R"("realitySettings":{"fingerprint":"chrome","publicKey":"pUbKeY_abc-123","serverName":"www.example.com",)"
    R"("shortId":"6ba85179e30d4fc2","spiderX":"/"},"security":"reality"},"tag":"proxy"})";
const std::string fixedOutbounds = R"({"protocol":"freedom","tag":"direct"},{"protocol":"blackhole","tag":"block"})";
std::string tunInbound(int mtu) {
    return R"([{"port":0,"protocol":"tun","settings":{"MTU":)" + std::to_string(mtu) +
           R"(,"name":"xray0"},"sniffing":{"destOverride":["http","tls","quic"],"enabled":true,"routeOnly":true},)"
           R"("tag":"tun-in"}])";
}

TEST(XrayConfigBuilder, GoldenOutboundGlobalLine) {
    const std::string expected = R"({"dns":{"servers":["https://1.1.1.1/dns-query","8.8.8.8"]},"inbounds":)" +
                                 tunInbound(1500) + R"(,"log":{"loglevel":"warning"},"outbounds":[)" + proxyOutbound +
                                 "," + fixedOutbounds +
                                 R"(],"routing":{"domainStrategy":"AsIs","rules":[)"
                                 R"({"domain":["geosite:category-ads-all"],"outboundTag":"block","type":"field"},)"
                                 R"({"ip":["geoip:private","10.0.0.0/8"],"outboundTag":"direct","type":"field"}]}})";
    EXPECT_EQ(XrayConfigBuilder::build(samples::outboundProfile(RoutingMode::Global), InboundMode::tun(1500),
                                       LogLevel::Warning),
              expected);
}

TEST(XrayConfigBuilder, GoldenOutboundRuleLine) {
    TunnelProfile profile = samples::outboundProfile(RoutingMode::Rule);
    profile.dns.servers.clear();  // no servers: no "dns" key at all
    const std::string expected = R"({"inbounds":)" + tunInbound(1500) + R"(,"log":{"loglevel":"info"},"outbounds":[)" +
                                 proxyOutbound + "," + fixedOutbounds +
                                 R"(],"routing":{"domainStrategy":"AsIs","rules":[)"
                                 R"({"domain":["geosite:category-ads-all"],"outboundTag":"block","type":"field"},)"
                                 R"({"ip":["geoip:private","10.0.0.0/8"],"outboundTag":"direct","type":"field"},)"
                                 R"({"domain":["geosite:cn"],"outboundTag":"direct","type":"field"},)"
                                 R"({"domain":["geosite:google"],"outboundTag":"proxy","type":"field"}]}})";
    EXPECT_EQ(XrayConfigBuilder::build(profile, std::nullopt, LogLevel::Info), expected);
}

TEST(XrayConfigBuilder, GoldenInboundLine) {
    const std::string expected =
        R"({"dns":{"disableFallbackIfMatch":true,"queryStrategy":"UseIPv4","servers":[)"
        R"({"address":"10.8.0.53","domains":["geosite:cn-video"],"skipFallback":true},)"
        R"({"address":"10.8.0.54","domains":["geosite:cn-video"],"skipFallback":true},"223.5.5.5"],)"
        R"("tag":"dns-internal"},"inbounds":)" +
        tunInbound(1400) + R"(,"log":{"loglevel":"warning"},"outbounds":[)" + proxyOutbound + "," + fixedOutbounds +
        R"(,{"protocol":"dns","settings":{"nonIPQuery":"reject"},"tag":"dns-out"}],)"
        R"("routing":{"domainStrategy":"AsIs","rules":[)"
        R"({"inboundTag":["dns-internal"],"ip":["10.8.0.53","10.8.0.54"],"outboundTag":"proxy","type":"field"},)"
        R"({"inboundTag":["dns-internal"],"outboundTag":"direct","type":"field"},)"
        R"({"inboundTag":["tun-in"],"outboundTag":"dns-out","port":"53","type":"field"},)"
        R"({"ip":["geoip:cn"],"outboundTag":"direct","type":"field"},)"
        R"({"domain":["geosite:cn-video"],"outboundTag":"proxy","type":"field"},)"
        R"({"ip":["203.0.113.0/24"],"outboundTag":"proxy","type":"field"},)"
        R"({"network":"tcp,udp","outboundTag":"direct","type":"field"}]}})";
    EXPECT_EQ(XrayConfigBuilder::build(samples::inboundProfile(), InboundMode::tun(1400), LogLevel::Warning), expected);
}

TEST(XrayConfigBuilder, SocksInboundListensOnLoopbackAndNamesItselfInTheDNSRule) {
    TunnelProfile profile = samples::inboundProfile();
    profile.routing.directIps.clear();
    profile.routing.proxyDomains.clear();
    profile.routing.proxyIps.clear();
    const auto document = XrayConfigBuilder::makeConfigObject(profile, InboundMode::socks(), LogLevel::Debug);
    EXPECT_EQ(
        document["inbounds"].dump(),
        R"([{"listen":"127.0.0.1","port":10808,"protocol":"socks","settings":{"auth":"noauth","udp":true},)"
        R"("sniffing":{"destOverride":["http","tls","quic"],"enabled":true,"routeOnly":true},"tag":"socks-in"}])");
    const auto& rules = document["routing"]["rules"];
    ASSERT_EQ(rules.size(), 4u) << "rules 1 to 3 and the final catch-all are always there";
    EXPECT_EQ(rules[2]["inboundTag"].dump(), R"(["socks-in"])");
    EXPECT_EQ(rules[3]["network"], "tcp,udp");
}

TEST(XrayConfigBuilder, OutboundLineWithEmptyListsHasNoRulesAndNoDNS) {
    TunnelProfile profile = samples::outboundProfile(RoutingMode::Rule);
    profile.routing = {.mode = RoutingMode::Rule, .routeType = RouteType::Outbound};
    profile.dns.servers.clear();
    const auto document = XrayConfigBuilder::makeConfigObject(profile, std::nullopt, LogLevel::None);
    EXPECT_EQ(document["routing"].dump(), R"({"domainStrategy":"AsIs","rules":[]})");
    EXPECT_FALSE(document.contains("dns"));
    EXPECT_EQ(document["log"]["loglevel"], "none");
}

TEST(XrayConfigBuilder, NoInboundModeMeansTheTunDeviceWithTheProfileMTU) {
    const TunnelProfile profile = samples::inboundProfile();
    EXPECT_EQ(XrayConfigBuilder::build(profile, std::nullopt, LogLevel::Warning),
              XrayConfigBuilder::build(profile, InboundMode::tun(profile.tunnel.mtu), LogLevel::Warning));
}

TEST(XrayConfigBuilder, SameInputGivesByteIdenticalText) {
    const TunnelProfile profile = samples::outboundProfile(RoutingMode::Rule);
    const std::string first = XrayConfigBuilder::build(profile, std::nullopt, LogLevel::Warning);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(XrayConfigBuilder::build(profile, std::nullopt, LogLevel::Warning), first);
}

TEST(XrayConfigBuilder, RouteTypeChecksAndTheirTexts) {
    struct Case {
        const char* name;
        RouteType node;
        RouteType routing;
        RouteType reported;
        const char* reason;
    };
    const char* mismatch = "节点与分流线路类型不一致，请重新选择线路";
    const char* upgrade = "当前版本不支持该线路类型，请升级到最新版本";
    const Case cases[] = {
        {"inbound node on an outbound routing", RouteType::InboundCN, RouteType::Outbound, RouteType::InboundCN,
         mismatch},
        {"outbound node on an inbound routing", RouteType::Outbound, RouteType::InboundCN, RouteType::Outbound,
         mismatch},
        {"unknown routing", RouteType::Outbound, RouteType::Unknown, RouteType::Unknown, upgrade},
        {"unknown routing and node", RouteType::Unknown, RouteType::Unknown, RouteType::Unknown, upgrade},
        {"unknown node", RouteType::Unknown, RouteType::Outbound, RouteType::Unknown, upgrade},
    };
    for (const Case& c : cases) {
        TunnelProfile profile = samples::outboundProfile(RoutingMode::Rule);
        profile.node.routeType = c.node;
        profile.routing.routeType = c.routing;
        try {
            XrayConfigBuilder::build(profile, std::nullopt, LogLevel::Warning);
            ADD_FAILURE() << c.name << ": built";
        } catch (const BuildError& error) {
            EXPECT_EQ(error, BuildError::unsupportedRouteType(c.reported)) << c.name;
            EXPECT_EQ(error.reason(), c.reason) << c.name;
        }
    }
}

TEST(XrayConfigBuilder, InboundLineWithoutProxyDNSIsRefused) {
    TunnelProfile profile = samples::inboundProfile();
    profile.dns.proxyServers.clear();
    try {
        XrayConfigBuilder::build(profile, std::nullopt, LogLevel::Warning);
        ADD_FAILURE() << "built";
    } catch (const BuildError& error) {
        EXPECT_EQ(error, BuildError::invalidInboundDNS());
        EXPECT_EQ(error.reason(), "回国专线 DNS 配置无效，请稍后重试");
    }
}

}  // namespace
}  // namespace qiv
