#include "DomainKit/VPN/ActiveTunnelSummary.h"
#include "DomainKit/VPN/CountryDisplayNames.h"
#include "DomainKit/VPN/ExitIPTarget.h"
#include "DomainKit/VPN/NodeAreas.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "DomainKit/VPN/TunnelDisconnectReason.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "DomainKit/VPN/TunnelRequest.h"
#include "DomainKit/VPN/VPNStatus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

TEST(TunnelDisconnectReason, NoticeMessages) {
    const std::pair<TunnelDisconnectReason, std::string> cases[] = {
        {TunnelDisconnectReason::connectionInvalid(), "连接已失效，请重新连接"},
        {TunnelDisconnectReason::nodeRetired(), "服务器已下线，已为你断开"},
        {TunnelDisconnectReason::nodeUnreachable(), "节点暂时连不上，已为你断开"},
        {TunnelDisconnectReason::other("握手失败"), "连接已断开：握手失败"},
        {TunnelDisconnectReason::other(""), "连接已断开："},
    };
    for (const auto& [reason, notice] : cases) EXPECT_EQ(reason.noticeMessage(), notice);
    EXPECT_EQ(TunnelDisconnectReason::connectionInvalidTitle, "连接已失效");
    EXPECT_EQ(TunnelDisconnectReason::connectionInvalidBody, "当前连接无法访问网络，已为你断开。请重新连接。");
}

TEST(ExitIPTarget, ResolveFromHostAndRouteType) {
    struct Case {
        std::optional<std::string> host;
        RouteType routeType;
        ExitIPTarget expected;
    };
    const Case cases[] = {
        {"ip.example.com", RouteType::Outbound, ExitIPTarget::host("ip.example.com")},
        {"ip.example.com", RouteType::InboundCN, ExitIPTarget::host("ip.example.com")},
        {"ip.example.com", RouteType::Unknown, ExitIPTarget::host("ip.example.com")},
        {std::nullopt, RouteType::Outbound, ExitIPTarget::apiHost()},
        {std::nullopt, RouteType::InboundCN, ExitIPTarget::hidden()},
        {std::nullopt, RouteType::Unknown, ExitIPTarget::hidden()},
        {"IP.Example.com", RouteType::Outbound, ExitIPTarget::apiHost()},  // not a valid host: not used
        {"127.1", RouteType::InboundCN, ExitIPTarget::hidden()},
        {"", RouteType::Outbound, ExitIPTarget::apiHost()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExitIPTarget::resolve(c.host, c.routeType), c.expected) << c.host.value_or("(none)");

        TunnelProfile profile;
        profile.exitIPHost = c.host;
        profile.routing.routeType = c.routeType;
        EXPECT_EQ(profile.exitIPTarget(), c.expected);

        ActiveTunnelSummary summary;
        summary.exitIPHost = c.host;
        summary.routeType = c.routeType;
        EXPECT_EQ(summary.exitIPTarget(), c.expected);
    }
}

ProvinceSummary province(std::string code, std::int64_t nodes, std::optional<std::int64_t> latency,
                         LoadLevel load = LoadLevel::Normal) {
    return ProvinceSummary{code, code, nodes, latency, load};
}

TEST(NodeAreas, SortsAreasByDisplayOrderKeepingTies) {
    NodeAreas areas;
    areas.areas = {{AreaCode::Unknown, "u", {}},    {AreaCode::Northeast, "ne", {}}, {AreaCode::East, "e1", {}},
                   {AreaCode::Southwest, "sw", {}}, {AreaCode::East, "e2", {}},      {AreaCode::South, "s", {}},
                   {AreaCode::Central, "c", {}},    {AreaCode::North, "n", {}},      {AreaCode::Northwest, "nw", {}}};
    std::vector<std::string> names;
    for (const AreaSummary& area : areas.sortedByAreaOrder().areas) names.push_back(area.name);
    EXPECT_EQ(names, (std::vector<std::string>{"e1", "e2", "s", "n", "c", "sw", "nw", "ne", "u"}));
}

TEST(NodeAreas, AllProvincesAreaAfterArea) {
    NodeAreas areas;
    areas.areas = {{AreaCode::South, "s", {province("GD", 1, 5), province("FJ", 1, 6)}},
                   {AreaCode::East, "e", {}},
                   {AreaCode::East, "e", {province("SH", 1, 1)}}};
    std::vector<std::string> codes;
    for (const ProvinceSummary& p : areas.allProvinces()) codes.push_back(p.provinceCode);
    EXPECT_EQ(codes, (std::vector<std::string>{"GD", "FJ", "SH"}));
}

TEST(NodeAreas, FastestSelectableProvince) {
    struct Case {
        const char* name;
        std::vector<ProvinceSummary> provinces;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"lowest latency wins", {province("A", 1, 40), province("B", 1, 20), province("C", 1, 30)}, "B"},
        {"first wins a tie", {province("A", 1, 20), province("B", 1, 20)}, "A"},
        {"no latency never beats one", {province("A", 1, std::nullopt), province("B", 1, 90)}, "B"},
        {"no latency at all: first selectable", {province("A", 0, 1), province("B", 2, std::nullopt)}, "B"},
        {"maintenance and empty are skipped",
         {province("A", 1, 1, LoadLevel::Maintenance), province("B", 0, 2), province("C", 1, 50)},
         "C"},
        {"none selectable", {province("A", 0, 1), province("B", 1, 1, LoadLevel::Maintenance)}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        NodeAreas areas;
        areas.areas = {{AreaCode::East, "e", c.provinces}};
        const auto best = areas.fastestSelectableProvince();
        EXPECT_EQ(best ? std::optional<std::string>(best->provinceCode) : std::nullopt, c.expected) << c.name;
    }
}

TEST(NodeCatalog, NodeById) {
    NodeCatalog catalog;
    Node first;
    first.nodeId = "n1";
    first.name = "first";
    Node duplicate = first;
    duplicate.name = "second";
    catalog.nodes = {first, duplicate};
    ASSERT_NE(catalog.node("n1"), nullptr);
    EXPECT_EQ(catalog.node("n1")->name, "first");
    EXPECT_EQ(catalog.node("n2"), nullptr);
    EXPECT_EQ(catalog.node(std::nullopt), nullptr);
}

TEST(CountryDisplayNames, PrefersLocalizedThenBuiltInThenCode) {
    struct Case {
        std::string code;
        std::optional<std::string> localized;
        std::string expected;
    };
    const Case cases[] = {
        {"JP", "日本国", "日本国"},       {"JP", "", "日本"},         {"JP", std::nullopt, "日本"},
        {"us", std::nullopt, "美国"},     {"ZZ", std::nullopt, "ZZ"}, {"", std::nullopt, ""},
        {"HK", std::nullopt, "中国香港"},
    };
    for (const Case& c : cases) EXPECT_EQ(CountryDisplayNames::name(c.code, c.localized), c.expected) << c.code;
}

TEST(VPNStatus, UpOrComingUp) {
    const std::pair<VPNStatus, bool> cases[] = {
        {VPNStatus::connected(Date{}), true}, {VPNStatus::connecting(), true},     {VPNStatus::reasserting(), true},
        {VPNStatus::disconnected(), false},   {VPNStatus::disconnecting(), false}, {VPNStatus::invalid(), false},
    };
    for (const auto& [status, up] : cases) EXPECT_EQ(status.isUpOrComingUp(), up);
    EXPECT_EQ(VPNStatus::connected(Date{std::chrono::milliseconds(5)}).connectedSince(),
              Date{std::chrono::milliseconds(5)});
    EXPECT_EQ(VPNStatus::connecting().connectedSince(), std::nullopt);
}

TEST(TunnelRequest, PinnedSendsNothingElse) {
    const TunnelRequest request = TunnelRequest::pinned();
    EXPECT_EQ(request.mode, TunnelMode::Pinned);
    EXPECT_TRUE(request.excludeNodeIds.empty());
    EXPECT_TRUE(request.latencyHints.empty());
}

}  // namespace
}  // namespace qiv
