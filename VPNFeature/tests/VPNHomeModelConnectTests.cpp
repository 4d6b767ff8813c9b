#include "VPNFeature/tests/VPNModelFixture.h"

#include "VPNFeature/Model/HomeConnectInteraction.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;
using Kind = DomainError::Kind;

struct VPNModelConnect : VPNModelFixture {
    // Connects through the real use case with `profile` and lets the attempt end.
    void connectWith(std::variant<TunnelProfile, std::exception_ptr> answer) {
        nodes.profiles.push_back(std::move(answer));
        model->connection().connect(false, "user");
        advance(1s);
    }
};

TEST_F(VPNModelConnect, FailureTexts) {
    struct Case {
        const char* name;
        DomainError error;
        std::optional<QString> errorLine;
        std::optional<QString> toast;
        std::optional<VPNPrompt> prompt;
    };
    const std::vector<Case> cases{
        {"session changed", DomainError::sessionChanged(), std::nullopt, std::nullopt, std::nullopt},
        {"no node", DomainError::business(3303, "x"), "暂无可用节点，请稍后重试", std::nullopt, std::nullopt},
        {"other business, phone becomes computer", DomainError::business(3001, "请在手机上确认，手机"),
         "请在电脑上确认，电脑", std::nullopt, std::nullopt},
        {"network", DomainError::network(), "网络连接失败，请检查网络后重试", std::nullopt, std::nullopt},
        {"permission", DomainError::vpnPermissionDenied(), "需要允许添加 VPN 配置才能连接", std::nullopt,
         std::nullopt},
        {"identity", DomainError::deviceIdentityUnavailable(), "暂时无法读取本机设备身份，请稍后重试", std::nullopt,
         std::nullopt},
        {"server message as a toast", DomainError::server(5000, "手机繁忙"), std::nullopt, "电脑繁忙", std::nullopt},
        {"decoding as a toast", DomainError::decoding(), std::nullopt,
         QString::fromStdString(DomainError::decoding().userMessage()), std::nullopt},
        {"rate limited as a toast", DomainError::rateLimited(std::nullopt, std::nullopt), std::nullopt,
         QString::fromStdString(DomainError::rateLimited().userMessage()), std::nullopt},
        {"pinned unavailable", DomainError::pinnedNodeUnavailable(), std::nullopt, std::nullopt,
         VPNPrompt::pinnedServerProblem("固定的服务器暂不可用")},
        {"pinned unreachable", DomainError::pinnedNodeUnreachable(), std::nullopt, std::nullopt,
         VPNPrompt::pinnedServerProblem("固定的服务器暂时连不上")},
        {"unknown", DomainError::unknown("坏了"), QString::fromStdString(DomainError::unknown("坏了").userMessage()),
         std::nullopt, std::nullopt},
    };
    int failures = 0;
    for (const auto& c : cases) {
        build();
        attention = 0;
        connectWith(std::make_exception_ptr(c.error));
        ++failures;
        EXPECT_EQ(state().phase, Phase::idle()) << c.name;
        EXPECT_EQ(state().errorMessage, c.errorLine) << c.name;
        EXPECT_EQ(state().toastMessage, c.toast) << c.name;
        EXPECT_EQ(state().prompt, c.prompt) << c.name;
        EXPECT_EQ(state().failureCount, 1) << c.name;
        EXPECT_EQ(state().rateLimitedUntil, std::nullopt) << c.name;
        EXPECT_EQ(attention, c.prompt ? 1 : 0) << c.name;
        EXPECT_TRUE(notifier.posted.empty()) << c.name;
    }
    EXPECT_EQ(failures, static_cast<int>(cases.size()));
}

TEST_F(VPNModelConnect, TunnelStartFailureAfterTheRetriesIsTheNodeLine) {
    build();
    tunnel.connectOutcomes = {DomainError::tunnelConnectFailed("a"), DomainError::tunnelConnectFailed("b"),
                              DomainError::tunnelConnectFailed("c")};
    nodes.profiles = {tunnelProfile(nodeOf("n1")), tunnelProfile(nodeOf("n2"))};
    connectWith(tunnelProfile(nodeOf("n3")));
    EXPECT_EQ(state().errorMessage, QStringLiteral("节点暂时连不上，请稍后重试"));
    EXPECT_EQ(tunnel.connectedNodes, (std::vector<std::string>{"n1", "n2", "n3"}));
}

TEST_F(VPNModelConnect, RateLimitThirtyThenTen) {
    build();
    const Date start = clock.now();
    connectWith(std::make_exception_ptr(DomainError::rateLimited(30, std::nullopt)));
    ASSERT_TRUE(state().rateLimitedUntil);
    EXPECT_EQ(*state().rateLimitedUntil, start + 30s);
    EXPECT_EQ(state().errorMessage, std::nullopt);
    const auto toast = state().toastMessage;
    EXPECT_TRUE(toast);

    // Inside the window nothing moves, not even the texts.
    const int attempt = model->connection().attempt();
    model->connection().connect(false, "user");
    EXPECT_EQ(model->connection().attempt(), attempt);
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(state().toastMessage, toast);

    // At the deadline it connects again; the server clock then steps back and
    // the next limit, 10 s, would end before the first: the later one stays.
    clock.setNow(start + 30s);
    nodes.profileDelay = 5s;
    nodes.profiles.push_back(std::make_exception_ptr(DomainError::rateLimited(10, std::nullopt)));
    model->connection().connect(false, "user");
    EXPECT_EQ(state().phase, Phase::preparing());
    clock.setNow(start);
    advance(6s);
    EXPECT_EQ(state().failureCount, 2);
    EXPECT_EQ(*state().rateLimitedUntil, start + 30s);

    // A limit from the server that does not fit in a date saturates.
    clock.setNow(start + 60s);
    nodes.profileDelay = 0s;
    connectWith(std::make_exception_ptr(DomainError::rateLimited(std::numeric_limits<std::int64_t>::max(), {})));
    EXPECT_EQ(*state().rateLimitedUntil, Date::max());
}

TEST_F(VPNModelConnect, ConnectsPostsAndRemembersTheScope) {
    build();
    tunnel.summary = runningSummary("n1");
    Node node = nodeOf("n1", "CN", RouteType::InboundCN);
    node.provinceName = "广东";
    connectWith(tunnelProfile(node, TunnelProfile::RoutingMode::Global));
    EXPECT_EQ(state().phase, Phase::connected());
    EXPECT_EQ(state().activeNode, node);
    EXPECT_EQ(state().scope, ProtectionScope::InboundCN);
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::InboundCN);
    EXPECT_TRUE(state().connectedSince);
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0], (VPNNotificationContent{"vpn.connected", "已连接到 中国大陆 · 广东", "回国专线已连接"}));
    EXPECT_EQ(places().exitIP.value_or(ExitIP{}).ipMasked, "203.0.*.*");
}

TEST_F(VPNModelConnect, StatusFirstKeepsItsStartTime) {
    build();
    (void)model->start();
    settle();
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    tunnel.connectDelay = 3s;
    model->connection().connect(false, "user");
    advance(1s);
    const Date since = clock.now() - 10s;
    tunnel.report(VPNStatus::connected(since));
    settle();
    EXPECT_EQ(state().phase, Phase::connected());
    advance(3s);
    EXPECT_EQ(state().connectedSince, since);
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0].body, "海外流量已加密");
}

TEST_F(VPNModelConnect, ToggleDebounce) {
    build();
    nodes.profileDelay = 60s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().toggleConnection();
    EXPECT_EQ(state().phase, Phase::preparing());
    advance(300ms);
    model->connection().toggleConnection();  // 0.3 s later: ignored
    settle();
    EXPECT_EQ(state().phase, Phase::preparing());
    advance(200ms);
    model->connection().toggleConnection();  // 0.5 s after the accepted one: acts
    EXPECT_EQ(tunnel.calls, std::vector<std::string>{});
    settle();
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(tunnel.calls, std::vector<std::string>{"disconnect"});
    EXPECT_EQ(state().errorMessage, std::nullopt);
    EXPECT_EQ(state().failureCount, 0);
}

TEST_F(VPNModelConnect, ToggleWhileDisconnectingOnlyRestartsTheWindow) {
    build();
    (void)model->start();
    settle();
    tunnel.report(VPNStatus::connected(clock.now()));
    tunnel.report(VPNStatus::disconnecting());
    settle();
    model->connection().toggleConnection();
    settle();
    EXPECT_TRUE(tunnel.calls.empty());
    advance(400ms);
    tunnel.report(VPNStatus::disconnected());
    settle();
    model->connection().toggleConnection();  // 0.4 s after the ignored one: still inside its window
    EXPECT_EQ(state().phase, Phase::idle());
    advance(100ms);
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().toggleConnection();
    EXPECT_EQ(state().phase, Phase::preparing());
}

TEST_F(VPNModelConnect, GuardsLeaveEverythingAlone) {
    build();
    bool permits = false;
    permitsConnection = [&] { return permits; };
    model->connection().connect(false, "user");
    EXPECT_EQ(model->connection().attempt(), 0);
    EXPECT_EQ(state().phase, Phase::idle());
    permits = true;
    (void)model->start();
    settle();
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    model->connection().connect(false, "user");
    EXPECT_EQ(model->connection().attempt(), 0);
    EXPECT_EQ(state().phase, Phase::connected());
}

TEST_F(VPNModelConnect, UserDisconnectFromConnected) {
    build();
    tunnel.summary = runningSummary("n1");
    (void)model->start();
    connectWith(tunnelProfile(nodeOf("n1")));
    tunnel.report(VPNStatus::connected(clock.now() - 5s));
    settle();
    advance(2s);
    ASSERT_TRUE(places().exitIP);
    auto done = begin(model->connection().disconnect("user"));
    EXPECT_EQ(state().phase, Phase::idle());  // the scripted tunnel goes down at once
    EXPECT_EQ(state().frozenElapsed, 7.0);
    EXPECT_EQ(places().exitIP, std::nullopt);
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_TRUE(*done);
    EXPECT_EQ(state().phase, Phase::idle());
    // A disconnect the user asked for is no system disconnect.
    EXPECT_EQ(notifier.posted.size(), 1u);
}

TEST_F(VPNModelConnect, LateConnectAfterTheUserDisconnectedIsDropped) {
    build();
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1"), TunnelProfile::RoutingMode::Global));
    tunnel.connectDelay = 5s;
    model->connection().connect(false, "user");
    advance(1s);
    (void)begin(model->connection().disconnect("user"));
    advance(6s);
    EXPECT_EQ(state().phase, Phase::idle());
    // The stage's node went with the attempt; the late profile changes nothing.
    EXPECT_EQ(state().activeNode, std::nullopt);
    EXPECT_EQ(state().activeRoutingMode, std::nullopt);
    EXPECT_TRUE(notifier.posted.empty());
    EXPECT_EQ(state().failureCount, 0);
}

TEST_F(VPNModelConnect, ADisconnectEndingLateLeavesANewerAttemptAlone) {
    build();
    runTask(model->start());
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    tunnel.disconnectDelay = 5s;
    auto disconnect = begin(model->connection().disconnect("user"));
    EXPECT_EQ(state().phase, Phase::disconnecting());
    // The tunnel is down before the disconnect returns, and the user connects again.
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_EQ(state().phase, Phase::idle());
    nodes.profileDelay = 600s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().connect(false, "user");
    advance(6s);
    EXPECT_TRUE(*disconnect);
    EXPECT_EQ(state().phase, Phase::preparing());
    EXPECT_TRUE(model->connection().hasConnectTask());
}

TEST_F(VPNModelConnect, SystemDisconnectWhileConnected) {
    build();
    (void)model->start();
    settle();
    const Date since = clock.now();
    tunnel.report(VPNStatus::connected(since));
    tunnel.lastReason = TunnelDisconnectReason::nodeRetired();
    isVPNPageInView = [] { return false; };
    settle();
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(state().connectedSince, std::nullopt);
    EXPECT_EQ(state().errorMessage, QStringLiteral("服务器已下线，已为你断开"));
    ASSERT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(notifier.posted[0],
              (VPNNotificationContent{"vpn.disconnected", "VPN 已断开", "服务器已下线，已为你断开"}));
    ASSERT_FALSE(telemetry.events.empty());
}

}  // namespace
}  // namespace qiv::test
