#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;

struct VPNModelRecovery : VPNModelFixture {
    void buildConnected(bool active, bool inView) {
        build();
        isAppActive = [active] { return active; };
        isVPNPageInView = [inView] { return inView; };
        (void)model->start();
        settle();
        tunnel.report(VPNStatus::connected(clock.now() - 10s));
        settle();
        ASSERT_EQ(state().phase, Phase::connected());
    }
};

// Reason × application active × page in view → line, toast, prompt, notification.
TEST_F(VPNModelRecovery, SystemDisconnectReactions) {
    struct Case {
        const char* name;
        TunnelDisconnectReason reason;
        bool active;
        bool inView;
        std::optional<QString> errorLine;
        std::optional<QString> toast;
        bool promptShown;
        bool promptDeferred;
        std::optional<std::string> notificationBody;
        std::optional<std::string> errorCode;
    };
    const auto invalid = TunnelDisconnectReason::connectionInvalid();
    const auto retired = TunnelDisconnectReason::nodeRetired();
    const auto unreachable = TunnelDisconnectReason::nodeUnreachable();
    const auto other = TunnelDisconnectReason::other("隧道进程已退出");
    const std::vector<Case> cases{
        {"invalid, active", invalid, true, true, {}, {}, true, false, {}, "health_check_rejected"},
        {"invalid, active, page elsewhere", invalid, true, false, {}, {}, true, false, {}, "health_check_rejected"},
        {"invalid, inactive", invalid, false, true, {}, {}, false, true, "连接已失效，请重新连接",
         "health_check_rejected"},
        {"retired, page on screen", retired, true, true, "服务器已下线，已为你断开", {}, false, false, {},
         "node_retired"},
        {"retired, page elsewhere", retired, true, false, "服务器已下线，已为你断开", {}, false, false,
         "服务器已下线，已为你断开", "node_retired"},
        {"unreachable, inactive", unreachable, false, true, "节点暂时连不上，已为你断开", {}, false, false,
         "节点暂时连不上，已为你断开", "health_check_unreachable"},
        {"other, page on screen", other, true, true, {}, "连接已断开：隧道进程已退出", false, false, {}, {}},
        {"other, inactive", other, false, false, {}, "连接已断开：隧道进程已退出", false, false, "隧道进程已退出", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.posted.clear();
        telemetry.events.clear();
        windowAttention = attention = 0;
        buildConnected(c.active, c.inView);
        tunnel.lastReason = c.reason;
        tunnel.report(VPNStatus::disconnected());
        settle();
        EXPECT_EQ(state().phase, Phase::idle());
        EXPECT_EQ(state().errorMessage, c.errorLine);
        EXPECT_EQ(state().toastMessage, c.toast);
        EXPECT_EQ(state().prompt == VPNPrompt::connectionInvalid(), c.promptShown);
        EXPECT_EQ(attention, c.promptShown ? 1 : 0);
        EXPECT_EQ(model->connection().deferredPrompt() == VPNPrompt::connectionInvalid(), c.promptDeferred);
        if (c.notificationBody) {
            ASSERT_EQ(notifier.posted.size(), 1u);
            EXPECT_EQ(notifier.posted[0], (VPNNotificationContent{"vpn.disconnected", "VPN 已断开",
                                                                   *c.notificationBody}));
        } else {
            EXPECT_TRUE(notifier.posted.empty());
        }
        ASSERT_EQ(telemetry.events.size(), 1u);
        const auto& props = telemetry.events[0].props;
        const auto code = props.find(TelemetryEvent::PropKey::errorCode);
        EXPECT_EQ(code != props.end(), c.errorCode.has_value());
        // No reason ever reconnects by itself.
        EXPECT_EQ(model->connection().attempt(), 0);
        model.reset();
    }
}

TEST_F(VPNModelRecovery, InvalidConnectionInTheWindowLayerOpensTheMainWindow) {
    buildConnected(true, false);
    ShellWindowModalHost host;
    model->connection().attachWindowModalLayer(host, []() -> QWidget* { return nullptr; });
    tunnel.lastReason = TunnelDisconnectReason::connectionInvalid();
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_EQ(state().prompt, VPNPrompt::connectionInvalid());
    EXPECT_EQ(windowAttention, 1);
    EXPECT_EQ(attention, 0);
}

TEST_F(VPNModelRecovery, AReasonArrivingAfterANewConnectIsOnlyRecorded) {
    buildConnected(true, true);
    tunnel.lastReason = TunnelDisconnectReason::nodeRetired();
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    tunnel.report(VPNStatus::disconnected());
    // The user presses the power button before the reason comes back.
    model->connection().connect(false, "user");
    settle();
    EXPECT_EQ(state().errorMessage, std::nullopt);
    EXPECT_TRUE(notifier.posted.empty() || notifier.posted.back().identifier != "vpn.disconnected");
    EXPECT_FALSE(telemetry.events.empty());
}

TEST_F(VPNModelRecovery, NoReasonNothingRecordedNothingShown) {
    buildConnected(false, false);
    tunnel.lastReason.reset();
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_TRUE(telemetry.events.empty());
    EXPECT_TRUE(notifier.posted.empty());
    EXPECT_EQ(state().errorMessage, std::nullopt);
    EXPECT_EQ(state().toastMessage, std::nullopt);
}

TEST_F(VPNModelRecovery, ASummaryArrivingAfterTheUserDisconnectedAdoptsNothing) {
    NodeCatalog catalog;
    catalog.nodes = {nodeOf("n1")};
    nodes.catalog = catalog;
    tunnel.summary = runningSummary("n1");
    build();
    runTask(model->start());
    tunnel.report(VPNStatus::connected(clock.now()));
    // The disconnect goes first; the summary's answer comes after it.
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(state().activeNode, std::nullopt);
}

TEST_F(VPNModelRecovery, NodeAssignedSavesTheScopeEachTime) {
    build();
    (void)model->start();
    nodes.profileDelay = 5s;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().connect(false, "user");
    settle();
    const Node node = nodeOf("n1", "CN", RouteType::InboundCN);
    store.saveLastScope(ProtectionScope::Global);
    model->connection().handle(ConnectStage::nodeAssigned(node, TunnelProfile::RoutingMode::Rule),
                               model->connection().attempt());
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::InboundCN);
    store.saveLastScope(ProtectionScope::Global);
    model->connection().handle(ConnectStage::nodeAssigned(node, TunnelProfile::RoutingMode::Rule),
                               model->connection().attempt());
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::InboundCN);
    EXPECT_EQ(state().activeNode, node);
    EXPECT_EQ(state().scope, ProtectionScope::InboundCN);
    // Another attempt's event changes nothing.
    model->connection().handle(ConnectStage::nodeAssigned(nodeOf("n2"), TunnelProfile::RoutingMode::Global),
                               model->connection().attempt() - 1);
    EXPECT_EQ(state().activeNode, node);
}

}  // namespace
}  // namespace qiv::test
