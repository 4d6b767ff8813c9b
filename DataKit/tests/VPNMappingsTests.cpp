#include "DataKit/Mappings/VPNMappings.h"

#include "CoreKit/JSONCoding.h"
#include "DomainKit/DomainError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qiv {
namespace {

using RoutingMode = TunnelProfile::RoutingMode;
using MatchReason = TunnelProfile::MatchReason;
using Words = std::vector<std::string>;

Date vpnMappingsAt(std::string_view rfc3339) {
    const std::optional<Date> date = JSONCoding::parseDate(rfc3339);
    EXPECT_TRUE(date.has_value()) << rfc3339;
    return date.value_or(Date{});
}

template <typename Record>
Record decoded(std::string_view text) {
    return JSONCoding::decode<Record>(text, /*snakeCaseKeys=*/true);
}

std::string word(const std::optional<std::string>& text) {
    return text.value_or("<missing>");
}

// A node record as the catalogue sends it.
constexpr std::string_view kVPNMappingsNodeJSON = R"({
  "node_id": "cn-gd-sz-03", "name": "深圳 03", "country_code": "cn", "city": "shenzhen", "city_name": "深圳",
  "region": "apac", "route_type": "inbound_cn", "area_code": "south", "province_code": "gd",
  "province_name": "广东", "available": false, "load_pct": 91, "latency_ms": 23, "load_level": "busy",
  "tags": ["home", "ipv6", "home"], "sort": -2
})";

const Node kExpectedNode{
    .nodeId = "cn-gd-sz-03",
    .name = "深圳 03",
    .countryCode = "CN",
    .city = "shenzhen",
    .region = Region::Apac,
    .routeType = RouteType::InboundCN,
    .available = false,
    .loadPct = 91,
    .latencyMs = 23,
    .tags = {"home", "ipv6", "home"},  // no de-duplication
    .sort = -2,
    .cityName = "深圳",
    .provinceCode = "gd",  // only the country code changes case
    .provinceName = "广东",
    .areaCode = AreaCode::South,
    .loadLevel = LoadLevel::Busy,
};

NodeDTO plainNode() {
    NodeDTO node;
    node.nodeId = "n-1";
    node.name = "Node";
    node.countryCode = "JP";
    node.city = "tokyo";
    node.region = "apac";
    return node;
}

CountrySummaryDTO plainCountry() {
    CountrySummaryDTO country;
    country.countryCode = "JP";
    country.region = "apac";
    country.nodeCount = 3;
    return country;
}

// ----- Word tables -----

TEST(VPNMappingWords, RegionOfNodesAndCountriesIsNoneForAnUnlistedWord) {
    const std::pair<std::string, std::optional<Region>> cases[] = {
        {"apac", Region::Apac}, {"na", Region::Na},     {"eu", Region::Eu},        {"sa", Region::Sa},
        {"me", Region::Me},     {"af", Region::Af},     {"oc", Region::Oc},        {"APAC", std::nullopt},
        {"Eu", std::nullopt},   {"asia", std::nullopt}, {"unknown", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [wire, expected] : cases) {
        NodeDTO node = plainNode();
        node.region = wire;
        EXPECT_EQ(toDomain(node).region, expected) << wire;
        CountrySummaryDTO country = plainCountry();
        country.region = wire;
        EXPECT_EQ(toDomain(country).region, expected) << wire;
    }
}

TEST(VPNMappingWords, RouteTypeIsOutboundWhenMissingAndUnknownWhenUnlisted) {
    const std::pair<std::optional<std::string>, RouteType> cases[] = {
        {std::nullopt, RouteType::Outbound}, {"outbound", RouteType::Outbound},  {"inbound_cn", RouteType::InboundCN},
        {"unknown", RouteType::Unknown},     {"INBOUND_CN", RouteType::Unknown}, {"Inbound_CN", RouteType::Unknown},
        {"inbound-cn", RouteType::Unknown},  {"inboundCN", RouteType::Unknown},  {"", RouteType::Unknown},
    };
    for (const auto& [wire, expected] : cases) {
        NodeDTO node = plainNode();
        node.routeType = wire;
        EXPECT_EQ(toDomain(node).routeType, expected) << "node " << word(wire);

        CountrySummaryDTO country = plainCountry();
        country.routeType = wire;
        EXPECT_EQ(toDomain(country).routeType, expected) << "country " << word(wire);

        RoutingDTO routing{.mode = "rule", .routeType = wire};
        TunnelProfileDTO profile;
        profile.routing = routing;
        EXPECT_EQ(toDomain(profile, TunnelMode::Auto).routing.routeType, expected) << "routing " << word(wire);
    }
}

TEST(VPNMappingWords, LoadLevelIsNoneWhenMissingAndUnknownWhenUnlisted) {
    const std::pair<std::optional<std::string>, std::optional<LoadLevel>> cases[] = {
        {std::nullopt, std::nullopt},
        {"normal", LoadLevel::Normal},
        {"busy", LoadLevel::Busy},
        {"full", LoadLevel::Full},
        {"maintenance", LoadLevel::Maintenance},
        {"unknown", LoadLevel::Unknown},
        {"Full", LoadLevel::Unknown},
        {"idle", LoadLevel::Unknown},
        {"", LoadLevel::Unknown},
    };
    for (const auto& [wire, expected] : cases) {
        NodeDTO node = plainNode();
        node.loadLevel = wire;
        EXPECT_EQ(toDomain(node).loadLevel, expected) << "node " << word(wire);

        CountrySummaryDTO country = plainCountry();
        country.loadLevel = wire;
        EXPECT_EQ(toDomain(country).loadLevel, expected) << "country " << word(wire);

        if (wire) {  // a province's level is required, and it always has one
            const ProvinceSummaryDTO province{.provinceCode = "GD", .name = "广东", .loadLevel = *wire};
            const NodeAreasDTO areas{.countryCode = "CN",
                                     .areas = {{.areaCode = "south", .name = "华南", .provinces = {province}}}};
            EXPECT_EQ(toDomain(areas).areas.at(0).provinces.at(0).loadLevel, expected) << "province " << *wire;
        }
    }
}

TEST(VPNMappingWords, AreaCodeIsNoneWhenMissingAndUnknownWhenUnlisted) {
    const std::pair<std::optional<std::string>, std::optional<AreaCode>> cases[] = {
        {std::nullopt, std::nullopt},
        {"east", AreaCode::East},
        {"south", AreaCode::South},
        {"north", AreaCode::North},
        {"central", AreaCode::Central},
        {"southwest", AreaCode::Southwest},
        {"northwest", AreaCode::Northwest},
        {"northeast", AreaCode::Northeast},
        {"unknown", AreaCode::Unknown},
        {"South", AreaCode::Unknown},
        {"west", AreaCode::Unknown},
        {"south_west", AreaCode::Unknown},
        {"", AreaCode::Unknown},
    };
    for (const auto& [wire, expected] : cases) {
        NodeDTO node = plainNode();
        node.areaCode = wire;
        EXPECT_EQ(toDomain(node).areaCode, expected) << "node " << word(wire);

        if (wire) {  // an area's code is required, and it always has one
            const NodeAreasDTO areas{.countryCode = "CN", .areas = {{.areaCode = *wire, .name = "某区"}}};
            EXPECT_EQ(toDomain(areas).areas.at(0).areaCode, expected) << "area " << *wire;
        }
    }
}

TEST(VPNMappingWords, PinScopeIsUnknownForAnUnlistedWord) {
    const std::pair<std::string, PinScope> cases[] = {
        {"node", PinScope::Node},       {"country", PinScope::Country}, {"province", PinScope::Province},
        {"unknown", PinScope::Unknown}, {"Node", PinScope::Unknown},    {"city", PinScope::Unknown},
        {"", PinScope::Unknown},
    };
    for (const auto& [wire, expected] : cases) {
        EXPECT_EQ(toDomain(PinnedScopeDTO{.scope = wire}).scope, expected) << wire;
    }
}

TEST(VPNMappingWords, ExitIPFamilyIsUnknownForAnUnlistedWord) {
    const std::pair<std::string, ExitIPFamily> cases[] = {
        {"ipv4", ExitIPFamily::IPv4},    {"ipv6", ExitIPFamily::IPv6},    {"unknown", ExitIPFamily::Unknown},
        {"IPv4", ExitIPFamily::Unknown}, {"IPV6", ExitIPFamily::Unknown}, {"v4", ExitIPFamily::Unknown},
        {"", ExitIPFamily::Unknown},
    };
    for (const auto& [wire, expected] : cases) {
        EXPECT_EQ(toDomain(ExitIPDTO{.ipMasked = "1.2.*.*", .family = wire}).family, expected) << wire;
    }
}

TEST(VPNMappingWords, RoutingModeIsRuleForEveryWordButGlobal) {
    const std::pair<std::string, RoutingMode> cases[] = {
        {"rule", RoutingMode::Rule},   {"global", RoutingMode::Global}, {"GLOBAL", RoutingMode::Rule},
        {"Global", RoutingMode::Rule}, {"direct", RoutingMode::Rule},   {"", RoutingMode::Rule},
    };
    for (const auto& [wire, expected] : cases) {
        TunnelProfileDTO profile;
        profile.routing.mode = wire;
        EXPECT_EQ(toDomain(profile, TunnelMode::Auto).routing.mode, expected) << wire;
    }
}

TEST(VPNMappingWords, MatchModeFallsBackToTheRequestedMode) {
    struct Case {
        std::string wire;
        TunnelMode requested;
        TunnelMode expected;
    };
    const Case cases[] = {
        {"auto", TunnelMode::Auto, TunnelMode::Auto},       {"auto", TunnelMode::Pinned, TunnelMode::Auto},
        {"pinned", TunnelMode::Auto, TunnelMode::Pinned},   {"pinned", TunnelMode::Pinned, TunnelMode::Pinned},
        {"", TunnelMode::Pinned, TunnelMode::Pinned},       {"", TunnelMode::Auto, TunnelMode::Auto},
        {"sticky", TunnelMode::Pinned, TunnelMode::Pinned}, {"sticky", TunnelMode::Auto, TunnelMode::Auto},
        {"AUTO", TunnelMode::Pinned, TunnelMode::Pinned},   {"Pinned", TunnelMode::Auto, TunnelMode::Auto},
    };
    for (const Case& c : cases) {
        TunnelProfileDTO profile;
        profile.match = {.mode = c.wire, .reason = "pinned"};
        EXPECT_EQ(toDomain(profile, c.requested).match.mode, c.expected)
            << "\"" << c.wire << "\" requested " << toWire(c.requested);
    }
}

TEST(VPNMappingWords, MatchReasonIsBestScoreForAnUnlistedWord) {
    const std::pair<std::string, MatchReason> cases[] = {
        {"pinned", MatchReason::Pinned},
        {"sticky", MatchReason::Sticky},
        {"latency_hint", MatchReason::LatencyHint},
        {"best_score", MatchReason::BestScore},
        {"latencyHint", MatchReason::BestScore},
        {"STICKY", MatchReason::BestScore},
        {"random", MatchReason::BestScore},
        {"", MatchReason::BestScore},
    };
    for (const auto& [wire, expected] : cases) {
        TunnelProfileDTO profile;
        profile.match = {.mode = "auto", .reason = wire};
        EXPECT_EQ(toDomain(profile, TunnelMode::Auto).match.reason, expected) << wire;
    }
}

// ----- Nodes, countries, catalogue -----

TEST(VPNMappings, NodeCopiesEveryFieldAndCapitalisesOnlyTheCountryCode) {
    EXPECT_EQ(toDomain(decoded<NodeDTO>(kVPNMappingsNodeJSON)), kExpectedNode);

    // Absent optionals stay absent; nothing gets a default but the route type.
    const Node bare = toDomain(decoded<NodeDTO>(R"({"node_id": "n", "name": "", "country_code": "jp", "city": "",
        "region": "apac", "available": true, "tags": [], "sort": 0, "latency_ms": null})"));
    EXPECT_EQ(bare, (Node{.nodeId = "n",
                          .countryCode = "JP",
                          .region = Region::Apac,
                          .routeType = RouteType::Outbound,
                          .available = true}));
}

TEST(VPNMappings, CountryCodesAreUpperCasedWithoutOtherChanges) {
    const std::pair<std::string, std::string> cases[] = {
        {"jp", "JP"}, {"Cn", "CN"}, {"US", "US"}, {" hk", " HK"}, {"", ""}, {"é", "É"},
    };
    for (const auto& [wire, expected] : cases) {
        NodeDTO node = plainNode();
        node.countryCode = wire;
        EXPECT_EQ(toDomain(node).countryCode, expected) << wire;
        CountrySummaryDTO country = plainCountry();
        country.countryCode = wire;
        EXPECT_EQ(toDomain(country).countryCode, expected) << wire;
        EXPECT_EQ(toDomain(NodeAreasDTO{.countryCode = wire}).countryCode, expected) << wire;
    }
}

TEST(VPNMappings, CountryCopiesEveryFieldAndHasNoAreasWhenTheFlagIsMissing) {
    const CountrySummary full = toDomain(decoded<CountrySummaryDTO>(R"({
        "country_code": "cn", "region": "apac", "node_count": 42, "country_name": "中国", "sort": 1,
        "route_type": "inbound_cn", "has_areas": true, "province_count": 31, "min_latency_ms": 18,
        "load_level": "normal"})"));
    EXPECT_EQ(full, (CountrySummary{.countryCode = "CN",
                                    .region = Region::Apac,
                                    .nodeCount = 42,
                                    .routeType = RouteType::InboundCN,
                                    .countryName = "中国",
                                    .sort = 1,
                                    .hasAreas = true,
                                    .provinceCount = 31,
                                    .minLatencyMs = 18,
                                    .loadLevel = LoadLevel::Normal}));

    const CountrySummary bare =
        toDomain(decoded<CountrySummaryDTO>(R"({"country_code": "de", "region": "eu", "node_count": 0})"));
    EXPECT_EQ(bare, (CountrySummary{.countryCode = "DE", .region = Region::Eu, .routeType = RouteType::Outbound}));
    EXPECT_FALSE(bare.hasAreas);

    CountrySummaryDTO withoutAreas = plainCountry();
    withoutAreas.hasAreas = false;
    EXPECT_FALSE(toDomain(withoutAreas).hasAreas);
}

TEST(VPNMappings, CatalogueConvertsItsListsInOrderAndDropsTheStats) {
    const NodeCatalogDTO record = decoded<NodeCatalogDTO>(R"({
        "pinned_node_id": "jp-tyo-01",
        "countries": [
          {"country_code": "jp", "region": "apac", "node_count": 2, "sort": 2},
          {"country_code": "us", "region": "na", "node_count": 1, "sort": 1}
        ],
        "nodes": [
          {"node_id": "jp-tyo-01", "name": "东京 01", "country_code": "jp", "city": "tokyo", "region": "apac",
           "available": true, "tags": [], "sort": 2},
          {"node_id": "us-lax-01", "name": "洛杉矶 01", "country_code": "us", "city": "los angeles", "region": "NA",
           "available": true, "tags": ["streaming"], "sort": 1}
        ],
        "stats": {"country_count": 99, "node_count": 99},
        "pinned": {"scope": "country", "country_code": "jp"},
        "updated_at": "2024-05-01T08:00:00.250Z"})");
    const NodeCatalog catalog = toDomain(record);

    EXPECT_EQ(catalog.selectionMode, NodeSelection::Auto);
    EXPECT_EQ(catalog.pinnedNodeId, "jp-tyo-01");
    ASSERT_EQ(catalog.countries.size(), 2u);
    EXPECT_EQ(catalog.countries[0], toDomain(record.countries[0]));
    EXPECT_EQ(catalog.countries[1].countryCode, "US");
    ASSERT_EQ(catalog.nodes.size(), 2u) << "the stats' counts are not used";
    EXPECT_EQ(catalog.nodes[0].nodeId, "jp-tyo-01");
    EXPECT_EQ(catalog.nodes[1], toDomain(record.nodes[1]));
    EXPECT_EQ(catalog.nodes[1].region, std::nullopt);
    EXPECT_EQ(catalog.updatedAt, vpnMappingsAt("2024-05-01T08:00:00.250Z"));
    EXPECT_EQ(catalog.pinned, (PinnedScope{.scope = PinScope::Country, .countryCode = "jp"}))
        << "a pinned scope keeps its country code as sent";
}

TEST(VPNMappings, CatalogueWithoutPinIsEmptyAndUnpinned) {
    const NodeCatalog catalog = toDomain(decoded<NodeCatalogDTO>(
        R"({"pinned_node_id": null, "countries": [], "nodes": [], "updated_at": "2024-05-01T08:00:00Z"})"));
    EXPECT_EQ(catalog,
              (NodeCatalog{.selectionMode = NodeSelection::Auto, .updatedAt = vpnMappingsAt("2024-05-01T08:00:00Z")}));
}

// ----- Pins -----

TEST(VPNMappings, PinnedScopeConvertsBothWaysWithIdentifiersAsSent) {
    const PinnedScopeDTO record{.scope = "province", .countryCode = "cn", .provinceCode = "gd"};
    const PinnedScope scope = toDomain(record);
    EXPECT_EQ(scope, (PinnedScope{.scope = PinScope::Province, .countryCode = "cn", .provinceCode = "gd"}))
        << "a province pin with only a country code converts as sent, no case change";
    EXPECT_EQ(fromDomain(scope), record);

    const std::pair<PinScope, std::string> scopes[] = {
        {PinScope::Node, "node"},
        {PinScope::Country, "country"},
        {PinScope::Province, "province"},
        {PinScope::Unknown, "unknown"},
    };
    for (const auto& [domainScope, wire] : scopes) {
        const PinnedScope pin{.scope = domainScope, .nodeId = "n-1"};
        EXPECT_EQ(fromDomain(pin), (PinnedScopeDTO{.scope = wire, .nodeId = "n-1"})) << wire;
    }
    EXPECT_EQ(JSONCoding::encode(fromDomain(PinnedScope{.scope = PinScope::Country, .countryCode = "JP"}), true),
              R"({"country_code":"JP","scope":"country"})");
}

TEST(VPNMappings, PinBodyHoldsTheScopeAndItsOneIdentifier) {
    struct Case {
        PinTarget target;
        PinNodeRequestDTO body;
        std::string json;
    };
    const Case cases[] = {
        {{PinScope::Node, "jp-tyo-01"},
         {.scope = "node", .nodeId = "jp-tyo-01"},
         R"({"node_id":"jp-tyo-01","scope":"node"})"},
        {{PinScope::Country, "jp"},
         {.scope = "country", .countryCode = "jp"},
         R"({"country_code":"jp","scope":"country"})"},
        {{PinScope::Province, "GD"},
         {.scope = "province", .provinceCode = "GD"},
         R"({"province_code":"GD","scope":"province"})"},
        {{PinScope::Node, ""}, {.scope = "node", .nodeId = ""}, R"({"node_id":"","scope":"node"})"},
        {{PinScope::Country, " j/p "},
         {.scope = "country", .countryCode = " j/p "},
         R"({"country_code":" j/p ","scope":"country"})"},
    };
    for (const Case& c : cases) {
        const PinNodeRequestDTO body = fromDomain(c.target);
        EXPECT_EQ(body, c.body) << c.target.value;
        EXPECT_EQ(JSONCoding::encode(body, /*snakeCaseKeys=*/true), c.json);
    }
}

TEST(VPNMappings, PinningAnUnknownScopeFailsWithTheValidationError) {
    try {
        (void)fromDomain(PinTarget{PinScope::Unknown, "jp-tyo-01"});
        ADD_FAILURE() << "a body was built";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::validation("不支持的固定范围"));
        EXPECT_EQ(error.message(), "不支持的固定范围");
        EXPECT_EQ(error.reason(), std::nullopt);
    }
}

TEST(VPNMappings, PinResultConvertsItsNodeAndOptionalScope) {
    const PinNodeResult result = toDomain(decoded<PinNodeResultDTO>(
        std::string(R"({"pinned_node_id": "cn-gd-sz-03", "pinned": {"scope": "node", "node_id": "cn-gd-sz-03"},
                       "node": )") +
        std::string(kVPNMappingsNodeJSON) + "}"));
    EXPECT_EQ(result, (PinNodeResult{.pinnedNodeId = "cn-gd-sz-03",
                                     .node = kExpectedNode,
                                     .pinned = PinnedScope{.scope = PinScope::Node, .nodeId = "cn-gd-sz-03"}}));

    const PinNodeResult bare =
        toDomain(decoded<PinNodeResultDTO>(std::string(R"({"pinned": null, "node": )") + std::string(kVPNMappingsNodeJSON) + "}"));
    EXPECT_EQ(bare, (PinNodeResult{.node = kExpectedNode}));
}

// ----- Areas, exit IP, probe targets -----

TEST(VPNMappings, AreasKeepTheirOrderAndGiveEveryAreaAndProvinceAValue) {
    const NodeAreas areas = toDomain(decoded<NodeAreasDTO>(R"({
        "country_code": "cn", "province_count": 3, "node_count": 12, "updated_at": "2024-05-01T08:00:00Z",
        "areas": [
          {"area_code": "south", "name": "华南", "provinces": [
            {"province_code": "GD", "name": "广东", "node_count": 5, "min_latency_ms": 21, "load_level": "busy"},
            {"province_code": "GX", "name": "广西", "node_count": 1, "min_latency_ms": null, "load_level": "overload"}
          ]},
          {"area_code": "far-west", "name": "西部", "provinces": []},
          {"area_code": "east", "name": "华东", "provinces": [
            {"province_code": "SH", "name": "上海", "node_count": 6, "load_level": "unknown"}
          ]}
        ]})"));
    EXPECT_EQ(areas, (NodeAreas{.countryCode = "CN",
                                .provinceCount = 3,
                                .nodeCount = 12,
                                .areas = {{.areaCode = AreaCode::South,
                                           .name = "华南",
                                           .provinces = {{"GD", "广东", 5, 21, LoadLevel::Busy},
                                                         {"GX", "广西", 1, std::nullopt, LoadLevel::Unknown}}},
                                          {.areaCode = AreaCode::Unknown, .name = "西部"},
                                          {.areaCode = AreaCode::East,
                                           .name = "华东",
                                           .provinces = {{"SH", "上海", 6, std::nullopt, LoadLevel::Unknown}}}},
                                .updatedAt = vpnMappingsAt("2024-05-01T08:00:00Z")}));

    EXPECT_TRUE(toDomain(NodeAreasDTO{.countryCode = "jp"}).areas.empty());
}

TEST(VPNMappings, ExitIPCopiesTheMaskedAddressAndTime) {
    EXPECT_EQ(toDomain(decoded<ExitIPDTO>(
                  R"({"ip_masked": "2001:db8:****::*", "family": "ipv6", "observed_at": "2024-05-01T08:00:00.123Z"})")),
              (ExitIP{"2001:db8:****::*", ExitIPFamily::IPv6, vpnMappingsAt("2024-05-01T08:00:00.123Z")}));
}

TEST(VPNMappings, ProbeTargetsAreCopiedInOrderWithoutChecks) {
    EXPECT_EQ(
        toDomain(decoded<ProbeTargetsDTO>(R"({
                  "targets": [
                    {"node_id": "jp-tyo-01", "host": "203.0.113.10", "port": 443, "region": "apac"},
                    {"node_id": "us-lax-01", "host": "Probe.Example.COM", "port": 70000},
                    {"node_id": "jp-tyo-01", "host": "", "port": -1}
                  ],
                  "expires_at": "2024-05-01T08:05:00Z"})")),
        (ProbeTargets{
            {{"jp-tyo-01", "203.0.113.10", 443}, {"us-lax-01", "Probe.Example.COM", 70000}, {"jp-tyo-01", "", -1}},
            vpnMappingsAt("2024-05-01T08:05:00Z")}));
    EXPECT_EQ(toDomain(ProbeTargetsDTO{.expiresAt = vpnMappingsAt("2024-05-01T08:05:00Z")}),
              (ProbeTargets{{}, vpnMappingsAt("2024-05-01T08:05:00Z")}));
}

// ----- Tunnel profile -----

constexpr std::string_view kProfileJSON = R"({
  "node": {"node_id": "jp-tyo-01", "name": "东京 01", "country_code": "jp", "city": "tokyo", "region": "apac",
           "route_type": "outbound", "available": true, "load_pct": 37, "latency_ms": 48, "load_level": "normal",
           "tags": ["streaming"], "sort": 10},
  "outbound": {"protocol": "stream", "address": "203.0.113.10", "port": 443,
               "uuid": "6f1c2e4a-8a9b-4c2d-9e1f-0a1b2c3d4e5f", "flow": "direct-splice", "network": "tcp",
               "security": "reality",
               "reality": {"server_name": "www.example.com", "public_key": "Zm9vYmFyYmF6", "short_id": "a1b2c3d4",
                           "fingerprint": "default", "spider_x": "/"}},
  "routing": {"mode": "global", "route_type": "outbound", "direct_domains": ["example.cn", "example.cn"],
              "direct_ips": ["10.0.0.0/8"], "proxy_domains": ["example.org"], "proxy_ips": ["198.51.100.0/24"],
              "block_domains": ["ads.example.net"]},
  "dns": {"servers": ["1.1.1.1", "8.8.8.8"], "direct_servers": ["223.5.5.5"], "proxy_servers": ["1.0.0.1"],
          "system_servers": ["9.9.9.9"]},
  "tunnel": {"mtu": 65536, "ipv4_address": "172.19.0.1", "ipv4_subnet_mask": "255.255.255.252", "ipv6_enabled": true},
  "limits": {"speed_limit_kbps": 0, "traffic_quota_bytes": 107374182400, "traffic_used_bytes": 5368709120},
  "match": {"mode": "pinned", "reason": "sticky"},
  "exit_ip_host": "IP.Example.com",
  "probe": {"urls": ["https://probe.example.com/generate_204"], "timeout_ms": 0, "credential_grace_sec": 999999},
  "health_check": {"interval_sec": 1, "url": "https://probe.example.com/health", "timeout_ms": -5,
                   "rejected_threshold": 2, "unreachable_threshold": 3},
  "issued_at": "2024-05-01T08:00:00.000Z",
  "expires_at": "2024-05-01T20:00:00Z"
})";

TEST(VPNMappings, TunnelProfileCopiesEveryPartUnclamped) {
    const TunnelProfile profile = toDomain(decoded<TunnelProfileDTO>(kProfileJSON), TunnelMode::Auto);

    const TunnelProfile expected{
        .node = {.nodeId = "jp-tyo-01",
                 .name = "东京 01",
                 .countryCode = "JP",
                 .city = "tokyo",
                 .region = Region::Apac,
                 .routeType = RouteType::Outbound,
                 .available = true,
                 .loadPct = 37,
                 .latencyMs = 48,
                 .tags = {"streaming"},
                 .sort = 10,
                 .loadLevel = LoadLevel::Normal},
        .outbound = {.protocolName = "stream",
                     .address = "203.0.113.10",
                     .port = 443,
                     .uuid = "6f1c2e4a-8a9b-4c2d-9e1f-0a1b2c3d4e5f",
                     .flow = "direct-splice",
                     .network = "tcp",
                     .security = "reality",
                     .reality = {.serverName = "www.example.com",
                                 .publicKey = "Zm9vYmFyYmF6",
                                 .shortId = "a1b2c3d4",
                                 .fingerprint = "default",
                                 .spiderX = "/"}},
        .routing = {.mode = RoutingMode::Global,
                    .routeType = RouteType::Outbound,
                    .directDomains = {"example.cn", "example.cn"},
                    .directIps = {"10.0.0.0/8"},
                    .proxyDomains = {"example.org"},
                    .proxyIps = {"198.51.100.0/24"},
                    .blockDomains = {"ads.example.net"}},
        .dns = {.servers = {"1.1.1.1", "8.8.8.8"},
                .directServers = {"223.5.5.5"},
                .proxyServers = {"1.0.0.1"},
                .systemServers = {"9.9.9.9"}},
        .tunnel = {.mtu = 65536, .ipv4Address = "172.19.0.1", .ipv4SubnetMask = "255.255.255.252", .ipv6Enabled = true},
        .match = {.mode = TunnelMode::Pinned, .reason = MatchReason::Sticky},
        .exitIPHost = "IP.Example.com",
        .probe =
            TunnelProfile::ProbeSettings{
                .urls = Words{"https://probe.example.com/generate_204"}, .timeoutMs = 0, .credentialGraceSec = 999999},
        .healthCheck = TunnelProfile::HealthCheck{.intervalSec = 1,
                                                  .url = "https://probe.example.com/health",
                                                  .timeoutMs = -5,
                                                  .rejectedThreshold = 2,
                                                  .unreachableThreshold = 3},
        .issuedAt = vpnMappingsAt("2024-05-01T08:00:00Z"),
        .expiresAt = vpnMappingsAt("2024-05-01T20:00:00Z"),
        .expiryReason = TunnelExpiryReason::ProfileExpired,
        .accountId = std::nullopt,
    };
    EXPECT_EQ(profile, expected);
}

TEST(VPNMappings, TunnelProfileFillsMissingListsAndDropsTheFailoverPlan) {
    TunnelProfileDTO record = decoded<TunnelProfileDTO>(kProfileJSON);
    record.routing.proxyIps.reset();
    record.dns.proxyServers.reset();
    record.dns.systemServers.reset();
    record.exitIpHost.reset();
    record.probe.reset();
    record.healthCheck.reset();
    record.failover = FailoverPlanDTO{.version = 2, .primaryNodeId = "jp-tyo-01"};

    const TunnelProfile profile = toDomain(record, TunnelMode::Pinned);
    EXPECT_EQ(profile.routing.proxyIps, Words{});
    EXPECT_EQ(profile.dns.proxyServers, Words{});
    EXPECT_EQ(profile.dns.systemServers, (Words{"1.1.1.1", "8.8.8.8"})) << "system servers default to the servers";
    EXPECT_EQ(profile.exitIPHost, std::nullopt);
    EXPECT_EQ(profile.probe, std::nullopt);
    EXPECT_EQ(profile.healthCheck, std::nullopt);

    record.failover.reset();
    EXPECT_EQ(toDomain(record, TunnelMode::Pinned), profile) << "the failover plan leaves no trace";

    // Present but empty lists are kept empty, not replaced.
    record.dns.systemServers = Words{};
    EXPECT_EQ(toDomain(record, TunnelMode::Pinned).dns.systemServers, Words{});
}

TEST(VPNMappings, TunnelProfileKeepsPartialProbeAndHealthCheckSettingsAsSent) {
    TunnelProfileDTO record = decoded<TunnelProfileDTO>(kProfileJSON);
    record.probe = TunnelProbeSettingsDTO{.urls = Words{"https://a.example/204"}};
    record.healthCheck = TunnelHealthCheckDTO{};

    const TunnelProfile profile = toDomain(record, TunnelMode::Auto);
    EXPECT_EQ(profile.probe, (TunnelProfile::ProbeSettings{.urls = Words{"https://a.example/204"}}));
    ASSERT_TRUE(profile.healthCheck.has_value()) << "empty settings are settings, not absent ones";
    EXPECT_EQ(*profile.healthCheck, TunnelProfile::HealthCheck{});

    record.probe = TunnelProbeSettingsDTO{.urls = Words{}, .credentialGraceSec = 30};
    EXPECT_EQ(toDomain(record, TunnelMode::Auto).probe,
              (TunnelProfile::ProbeSettings{.urls = Words{}, .credentialGraceSec = 30}))
        << "an empty URL list is kept, not dropped";
}

// ----- Tunnel request body -----

TEST(VPNMappings, TunnelRequestBody) {
    struct Case {
        const char* name;
        TunnelRequest request;
        std::string json;
    };
    const Case cases[] = {
        {"auto, nothing else", {TunnelMode::Auto, {}, {}}, R"({"mode":"auto"})"},
        {"auto with both",
         {TunnelMode::Auto, {"node-a"}, {{"node-b", 42}}},
         R"({"exclude_node_ids":["node-a"],"latency_hints":[{"node_id":"node-b","rtt_ms":42}],"mode":"auto"})"},
        {"auto, exclusions only, as held",
         {TunnelMode::Auto, {"b", "a", "b"}, {}},
         R"({"exclude_node_ids":["b","a","b"],"mode":"auto"})"},
        {"auto, hints only, order kept",
         {TunnelMode::Auto, {}, {{"x/1", 90}, {"y", 10}}},
         R"({"latency_hints":[{"node_id":"x/1","rtt_ms":90},{"node_id":"y","rtt_ms":10}],"mode":"auto"})"},
        {"pinned, nothing else", {TunnelMode::Pinned, {}, {}}, R"({"mode":"pinned"})"},
        {"pinned never names nodes", {TunnelMode::Pinned, {"node-a"}, {{"node-b", 42}}}, R"({"mode":"pinned"})"},
    };
    for (const Case& c : cases) {
        const TunnelProfileRequestDTO body = fromDomain(c.request);
        EXPECT_EQ(body.failoverVersion, std::nullopt) << c.name;
        EXPECT_EQ(body.failoverMode, std::nullopt) << c.name;
        EXPECT_EQ(JSONCoding::encode(body, /*snakeCaseKeys=*/true), c.json) << c.name;
    }

    EXPECT_EQ(fromDomain(TunnelRequest{TunnelMode::Auto, {"n1", "n2"}, {{"n3", 7}, {"n4", 8}}}),
              (TunnelProfileRequestDTO{.mode = "auto",
                                       .excludeNodeIds = Words{"n1", "n2"},
                                       .latencyHints = std::vector<LatencyHintDTO>{{"n3", 7}, {"n4", 8}}}));
    EXPECT_EQ(JSONCoding::encode(fromDomain(TunnelRequest::automatic({"a", "a", ""}, {{"a", 1}, {"c", 5}})), true),
              R"({"exclude_node_ids":["a"],"latency_hints":[{"node_id":"c","rtt_ms":5}],"mode":"auto"})");
}

}  // namespace
}  // namespace qiv
