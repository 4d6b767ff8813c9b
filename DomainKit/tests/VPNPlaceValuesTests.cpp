#include "DomainKit/VPN/InMemoryVPNLocalStore.h"
#include "DomainKit/VPN/LocalAccountDigest.h"
#include "DomainKit/VPN/ProtectionScope.h"
#include "DomainKit/VPN/RecentNodes.h"
#include "DomainKit/VPN/ServerOrder.h"
#include "DomainKit/VPN/VPNNotificationContent.h"

#include "CoreKit/Digest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using Mode = TunnelProfile::RoutingMode;

TEST(ProtectionScope, FollowsTheRouteTypeBeforeTheRoutingMode) {
    struct Case {
        Mode mode;
        RouteType route;
        ProtectionScope scope;
    };
    const std::vector<Case> cases{
        {Mode::Global, RouteType::InboundCN, ProtectionScope::InboundCN},
        {Mode::Rule, RouteType::InboundCN, ProtectionScope::InboundCN},
        {Mode::Global, RouteType::Outbound, ProtectionScope::Global},
        {Mode::Rule, RouteType::Outbound, ProtectionScope::Rule},
        {Mode::Rule, RouteType::Unknown, ProtectionScope::Rule},
        {Mode::Global, RouteType::Unknown, ProtectionScope::Global},
    };
    for (const auto& c : cases) EXPECT_EQ(protectionScopeFrom(c.mode, c.route), c.scope);
}

TEST(ProtectionScope, TextsPerScope) {
    struct Row {
        ProtectionScope scope;
        ProtectionScopeTexts texts;
    };
    // Written out again here, apart from the table in the code.
    const std::vector<Row> rows{
        {ProtectionScope::Global,
         {"已连接 · 真实 IP 已隐藏", "连接后将为你隐藏真实 IP 并加密全部流量", "加密传输中", "已生效", "全局加速",
          "真实 IP 已隐藏", "真实 IP 已隐藏", "全部流量",
          "连接 VPN 后，网站只能看到节点的出口 IP，你的真实 IP 与浏览内容由加密隧道保护。"}},
        {ProtectionScope::Rule,
         {"已连接 · 海外流量已加密", "连接后访问海外网站将隐藏真实 IP 并加密传输", "海外流量加密中", "已生效", "智能分流",
          "海外流量已加密", "访问海外网站时已隐藏真实 IP", "海外网站",
          "海外网站只能看到节点的出口 IP；国内网站为保证速度直接连接，对方可以看到你的真实 IP。"}},
        {ProtectionScope::InboundCN,
         {"已连接 · 回国专线", "连接后访问国内服务将经回国专线加密传输", "国内服务加密中", "国内服务已生效", "回国专线",
          "回国专线已连接", "访问国内服务时使用中国大陆出口 IP", "国内服务",
          "国内视频、音乐、银行等服务经回国专线访问，对方看到的是中国大陆出口 IP；其他网站直接连接，对方可以看到你的真实 IP。"}},
    };
    ASSERT_EQ(allProtectionScopes.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& expected = rows[i].texts;
        const auto& actual = textsOf(rows[i].scope);
        EXPECT_EQ(allProtectionScopes[i], rows[i].scope);
        EXPECT_EQ(actual.connectedPill, expected.connectedPill);
        EXPECT_EQ(actual.idleDetail, expected.idleDetail);
        EXPECT_EQ(actual.connectedSuffix, expected.connectedSuffix);
        EXPECT_EQ(actual.dnsConnected, expected.dnsConnected);
        EXPECT_EQ(actual.modeLabel, expected.modeLabel);
        EXPECT_EQ(actual.notificationBody, expected.notificationBody);
        EXPECT_EQ(actual.ipProtectionStatus, expected.ipProtectionStatus);
        EXPECT_EQ(actual.protectedTraffic, expected.protectedTraffic);
        EXPECT_EQ(actual.ipProtectionExplanation, expected.ipProtectionExplanation);
    }
    EXPECT_EQ(protectionScopeModeHelp, "分流模式由服务端配置");
}

RecentNodeEntry place(std::string scope, std::string value, std::string title = "t") {
    return RecentNodeEntry{std::move(scope), std::move(value), "JP", std::move(title)};
}

std::vector<std::string> idsOf(const std::vector<RecentNodeEntry>& list) {
    std::vector<std::string> ids;
    for (const auto& e : list) ids.push_back(e.id());
    return ids;
}

TEST(RecentNodes, Insertion) {
    struct Case {
        const char* name;
        std::vector<RecentNodeEntry> list;
        RecentNodeEntry entry;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases{
        {"into an empty list", {}, place("country", "JP"), {"country:JP"}},
        {"a known place moves to the front",
         {place("node", "a"), place("country", "JP"), place("node", "b")},
         place("country", "JP", "new"),
         {"country:JP", "node:a", "node:b"}},
        {"a fourth place drops the oldest",
         {place("node", "a"), place("node", "b"), place("node", "c")},
         place("node", "d"),
         {"node:d", "node:a", "node:b"}},
        {"a longer list is cut to three",
         {place("node", "a"), place("node", "b"), place("node", "c"), place("node", "e"), place("node", "f")},
         place("node", "a"),
         {"node:a", "node:b", "node:c"}},
        {"the same value under another scope is another place",
         {place("country", "CN")},
         place("province", "CN"),
         {"province:CN", "country:CN"}},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(RecentNodes::inserting(c.entry, c.list)), c.ids) << c.name;
    // The moved entry carries its new title and country.
    RecentNodeEntry renamed{"country", "JP", "KR", "新"};
    EXPECT_EQ(RecentNodes::inserting(renamed, {place("country", "JP")}).front(), renamed);
}

TEST(RecentNodeEntry, ScopeWordsAndTargets) {
    struct Case {
        std::string scope;
        PinScope pinScope;
        std::optional<PinTarget> target;
    };
    const std::vector<Case> cases{
        {"node", PinScope::Node, PinTarget{PinScope::Node, "v"}},
        {"country", PinScope::Country, PinTarget{PinScope::Country, "v"}},
        {"province", PinScope::Province, PinTarget{PinScope::Province, "v"}},
        {"unknown", PinScope::Unknown, std::nullopt},
        {"Node", PinScope::Unknown, std::nullopt},
        {"", PinScope::Unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        const RecentNodeEntry entry{c.scope, "v", "JP", "t"};
        EXPECT_EQ(entry.pinScope(), c.pinScope) << c.scope;
        EXPECT_EQ(entry.pinTarget(), c.target) << c.scope;
        EXPECT_EQ(entry.id(), c.scope + ":v");
    }
}

TEST(LocalAccountDigest, FirstEightBytesOfTheSha256) {
    EXPECT_EQ(LocalAccountDigest::of(""), "e3b0c44298fc1c14");
    EXPECT_EQ(LocalAccountDigest::of("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(LocalAccountDigest::of("账号"), Digest::sha256Hex(std::string_view("账号")).substr(0, 16));
}

TEST(ServerOrder, BySortThenIdKeepingTies) {
    auto server = [](std::int64_t sort, std::string id, std::string name = {}) {
        Node node;
        node.sort = sort;
        node.nodeId = std::move(id);
        node.name = std::move(name);
        return node;
    };
    const auto sorted = ServerOrder::sorted(
        {server(2, "b"), server(1, "z"), server(1, "a"), server(1, "a", "second"), server(0, "b", "x")});
    std::vector<std::string> order;
    for (const auto& n : sorted) order.push_back(std::to_string(n.sort) + n.nodeId + n.name);
    EXPECT_EQ(order, (std::vector<std::string>{"0bx", "1a", "1asecond", "1z", "2b"}));
}

TEST(VPNNotificationContent, Builders) {
    struct Case {
        std::optional<std::string> place;
        ProtectionScope scope;
        std::string title;
        std::string body;
    };
    const std::vector<Case> cases{
        {std::nullopt, ProtectionScope::Rule, "已连接", "海外流量已加密"},
        {"日本 · 东京", ProtectionScope::Global, "已连接到 日本 · 东京", "真实 IP 已隐藏"},
        {"中国 · 广东", ProtectionScope::InboundCN, "已连接到 中国 · 广东", "回国专线已连接"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VPNNotificationContent::connected(c.place, c.scope),
                  (VPNNotificationContent{"vpn.connected", c.title, c.body}));
    }
    EXPECT_EQ(VPNNotificationContent::disconnected("服务器已下线，已为你断开"),
              (VPNNotificationContent{"vpn.disconnected", "VPN 已断开", "服务器已下线，已为你断开"}));
    EXPECT_EQ(VPNNotificationContent::Identifier::accountScoped[0], "vpn.connected");
    EXPECT_EQ(VPNNotificationContent::Identifier::accountScoped[1], "vpn.disconnected");
}

TEST(InMemoryVPNLocalStore, ReturnsWhatWasSavedAndForgetsOnClear) {
    InMemoryVPNLocalStore store({place("node", "a")}, ProtectionScope::Global);
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::Global);
    // No limit of its own.
    const std::vector<RecentNodeEntry> four{place("node", "a"), place("node", "b"), place("node", "c"),
                                            place("node", "a")};
    store.saveRecentNodes(four);
    EXPECT_EQ(store.loadRecentNodes(), four);
    store.clear();
    EXPECT_EQ(store.loadLastScope(), std::nullopt);
    EXPECT_TRUE(store.loadRecentNodes().empty());
}

}  // namespace
}  // namespace qiv
