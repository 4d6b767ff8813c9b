#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;
using LoadState = VPNHomeModel::LoadState;

struct VPNModelState : VPNModelFixture {};

TEST_F(VPNModelState, StartsFromTheLocalStore) {
    store.saveLastScope(ProtectionScope::InboundCN);
    store.saveRecentNodes({RecentNodeEntry{"country", "JP", "JP", "日本"}});
    build();
    EXPECT_EQ(state().scope, ProtectionScope::InboundCN);
    EXPECT_EQ(places().recentNodes.size(), 1u);
    EXPECT_EQ(state().phase, Phase::idle());
    EXPECT_EQ(places().catalogState, LoadState::idle());
    EXPECT_EQ(nodes.catalogLoads, 0);
    // The fixture observes the status stream itself; a model alone does not.
    const int subscriptions = tunnel.statusSubscriptions;

    InMemoryVPNLocalStore empty({}, std::nullopt);
    auto services =
        VPNServices::assemble(account, nodes, telemetry, prober, tunnel, empty, nullptr, nullptr, clock, &clock);
    VPNHomeModel fresh(std::move(services));
    EXPECT_EQ(tunnel.statusSubscriptions, subscriptions);
    EXPECT_EQ(fresh.state().scope, ProtectionScope::Rule);
    EXPECT_TRUE(fresh.connection().isRunningFromInstallLayout());
}

TEST_F(VPNModelState, StartTwiceObservesOnceAndLoadsTwice) {
    build();
    runTask(model->start());
    runTask(model->start());
    EXPECT_EQ(tunnel.statusSubscriptions, 1);
    EXPECT_EQ(tunnel.authorizationSubscriptions, 1);
    EXPECT_EQ(account.calls, 2);
    EXPECT_EQ(nodes.catalogLoads, 2);
    EXPECT_EQ(places().catalogState, LoadState::loaded());
    EXPECT_EQ(places().profile.value_or(UserProfile{}).uid, "u1");

    TunnelAuthorizationStatus approved;
    approved.tunnelProgram = TunnelProgramApproval::approved();
    approved.vpnConfigurationInstalled = true;
    tunnel.authorizations.yield(approved);
    settle();
    EXPECT_EQ(state().authorization, approved);

    model->stop();
    runTask(model->start());
    EXPECT_EQ(tunnel.statusSubscriptions, 2);
}

TEST_F(VPNModelState, CatalogueFailures) {
    build();
    nodes.catalog.reset();
    runTask(model->nodeChoice().reloadCatalog());
    EXPECT_EQ(places().catalogState, LoadState::failed("节点加载失败"));
    NodeCatalog catalog;
    catalog.nodes = {nodeOf("n1")};
    nodes.catalog = catalog;
    runTask(model->nodeChoice().reloadCatalog());
    EXPECT_EQ(places().catalogState, LoadState::loaded());
    nodes.catalog.reset();
    int changes = 0;
    QObject::connect(model.get(), &VPNHomeModel::changed, [&] { ++changes; });
    runTask(model->nodeChoice().reloadCatalog());
    // A failed reload while a catalogue is shown: no loading state, nothing changes.
    EXPECT_EQ(places().catalogState, LoadState::loaded());
    EXPECT_EQ(places().catalog, catalog);
    EXPECT_EQ(changes, 0);
}

TEST_F(VPNModelState, StatusTable) {
    struct Case {
        const char* name;
        std::vector<VPNStatus> before;  // brings the model into its phase
        bool attempt;                   // a connect attempt runs
        std::optional<ConnectStage> stage;
        VPNStatus status;
        Phase expected;
    };
    const Date t = dateFromUnixMilliseconds(1'704'067'200'000);
    const std::vector<Case> cases{
        {"idle, connecting", {}, false, {}, VPNStatus::connecting(), Phase::connecting()},
        {"idle, connected", {}, false, {}, VPNStatus::connected(t), Phase::connected()},
        {"idle, disconnected", {}, false, {}, VPNStatus::disconnected(), Phase::idle()},
        {"connected, reasserting",
         {VPNStatus::connected(t)},
         false,
         {},
         VPNStatus::reasserting(),
         Phase::reasserting()},
        {"connected, disconnecting",
         {VPNStatus::connected(t)},
         false,
         {},
         VPNStatus::disconnecting(),
         Phase::disconnecting()},
        {"connected, invalid", {VPNStatus::connected(t)}, false, {}, VPNStatus::invalid(), Phase::idle()},
        {"reasserting, disconnected",
         {VPNStatus::connected(t), VPNStatus::reasserting()},
         false,
         {},
         VPNStatus::disconnected(),
         Phase::idle()},
        {"disconnecting, disconnected",
         {VPNStatus::connected(t), VPNStatus::disconnecting()},
         false,
         {},
         VPNStatus::disconnected(),
         Phase::idle()},
        {"connecting without attempt, disconnected",
         {VPNStatus::connecting()},
         false,
         {},
         VPNStatus::disconnected(),
         Phase::idle()},
        {"preparing with attempt, connecting", {}, true, {}, VPNStatus::connecting(), Phase::connecting()},
        {"preparing with attempt, disconnected", {}, true, {}, VPNStatus::disconnected(), Phase::preparing()},
        {"preparing with attempt, invalid", {}, true, {}, VPNStatus::invalid(), Phase::preparing()},
        {"retrying, connecting", {}, true, ConnectStage::retrying(2, 2), VPNStatus::connecting(), Phase::retrying(2)},
        {"retrying, disconnected",
         {},
         true,
         ConnectStage::retrying(2, 2),
         VPNStatus::disconnected(),
         Phase::retrying(2)},
        {"awaiting the user, connecting",
         {},
         true,
         ConnectStage::awaitingUser(ConnectUserStep::SystemPermission),
         VPNStatus::connecting(),
         Phase::connecting()},
        {"preparing with attempt, connected", {}, true, {}, VPNStatus::connected(t), Phase::connected()},
        {"connecting with attempt, disconnected",
         {VPNStatus::connecting()},
         true,
         {},
         VPNStatus::disconnected(),
         Phase::connecting()},
    };
    for (const auto& c : cases) {
        build();
        nodes.profileDelay = 600s;
        nodes.profiles = {tunnelProfile(nodeOf("n1"))};
        (void)model->start();
        settle();
        if (c.attempt) model->connection().connect(false, "user");
        settle();
        for (const auto& status : c.before) tunnel.report(status);
        settle();
        if (c.stage) model->connection().handle(*c.stage, model->connection().attempt());
        tunnel.report(c.status);
        settle();
        EXPECT_EQ(state().phase, c.expected) << c.name;
        EXPECT_EQ(model->connection().hasConnectTask(), c.attempt) << c.name;
    }
}

TEST_F(VPNModelState, StagesOfOtherAttemptsAndLateStages) {
    build();
    nodes.profileDelay = 600s;
    nodes.profiles = {tunnelProfile(nodeOf("n1"))};
    model->connection().connect(false, "user");
    settle();
    model->connection().handle(ConnectStage::retrying(1, 2), model->connection().attempt() - 1);
    EXPECT_EQ(state().phase, Phase::preparing());
    const Node node = nodeOf("n9", "US");
    model->connection().handle(ConnectStage::nodeAssigned(node, TunnelProfile::RoutingMode::Global),
                               model->connection().attempt());
    EXPECT_EQ(state().scope, ProtectionScope::Global);
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::Global);
    store.saveLastScope(ProtectionScope::Rule);
    model->connection().handle(ConnectStage::nodeAssigned(node, TunnelProfile::RoutingMode::Global),
                               model->connection().attempt());
    // Saved again each time, even for the same node.
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::Global);
    (void)model->start();
    settle();
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    model->connection().handle(ConnectStage::preparing(clock.now()), model->connection().attempt());
    EXPECT_EQ(state().phase, Phase::connected());
}

TEST_F(VPNModelState, ResetWhileALoadIsInFlight) {
    build();
    runTask(model->start());
    nodes.profiles.push_back(std::make_exception_ptr(DomainError::rateLimited(600, std::nullopt)));
    model->connection().connect(false, "user");
    advance(1s);
    ASSERT_TRUE(model->connection().isRateLimited());
    model->connection().showIPProtection();

    account.delay = 5s;
    nodes.catalogDelay = 5s;
    auto loads = begin(model->refresh());
    settle();
    model->resetForSignOut(false);
    EXPECT_EQ(places().profile, std::nullopt);
    EXPECT_EQ(places().catalog, std::nullopt);
    EXPECT_EQ(places().catalogState, LoadState::idle());
    EXPECT_EQ(state().prompt, std::nullopt);
    EXPECT_EQ(state().toastMessage, std::nullopt);
    EXPECT_EQ(state().scope, ProtectionScope::Rule);
    // One account's rate limit does not block the next.
    EXPECT_FALSE(model->connection().isRateLimited());
    EXPECT_EQ(state().rateLimitedUntil, std::nullopt);
    advance(11s);
    EXPECT_TRUE(*loads);
    // The previous account's loads came back after the reset and were dropped.
    EXPECT_EQ(places().profile, std::nullopt);
    EXPECT_EQ(places().catalog, std::nullopt);
    EXPECT_EQ(places().catalogState, LoadState::idle());
    settle();
    ASSERT_EQ(notifier.removed.size(), 1u);
    EXPECT_EQ(notifier.removed[0], (std::vector<std::string>{"vpn.connected", "vpn.disconnected"}));
    EXPECT_EQ(store.loadLastScope(), std::nullopt);
}

TEST_F(VPNModelState, ResetWhileConnectedKeepsTheConnection) {
    build();
    runTask(model->start());
    const Date since = clock.now();
    tunnel.report(VPNStatus::connected(since));
    settle();
    model->resetForSignOut(true);
    EXPECT_EQ(state().phase, Phase::connected());
    EXPECT_EQ(state().connectedSince, since);
}

TEST_F(VPNModelState, ResetCancelsATypingRecheck) {
    build();
    isUserTyping = [] { return true; };
    model->connection().deferPrompt(VPNPrompt::ipProtection(), true);
    model->connection().presentDeferredPrompt();
    settle();
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    model->resetForSignOut(false);
    settle();
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    advance(40s);
    EXPECT_EQ(state().prompt, std::nullopt);
}

TEST_F(VPNModelState, NoNotifierPostsNothingAndRecordsTheDisconnect) {
    withNotifier = false;
    build();
    runTask(model->start());
    tunnel.lastReason = TunnelDisconnectReason::other("掉线");
    isAppActive = [] { return false; };
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    tunnel.report(VPNStatus::disconnected());
    settle();
    EXPECT_EQ(state().toastMessage, QStringLiteral("连接已断开：掉线"));
    EXPECT_TRUE(notifier.posted.empty());
    EXPECT_FALSE(telemetry.events.empty());
}

TEST_F(VPNModelState, RecoversARunningTunnelOnceTheCatalogueKnowsIt) {
    build();
    tunnel.summary = runningSummary("n7");
    runTask(model->start());
    tunnel.report(VPNStatus::connected(clock.now()));
    settle();
    EXPECT_EQ(state().activeNode, std::nullopt);
    NodeCatalog catalog;
    catalog.nodes = {nodeOf("n7", "SG")};
    nodes.catalog = catalog;
    runTask(model->nodeChoice().reloadCatalog());
    EXPECT_EQ(state().activeNode, nodeOf("n7", "SG"));
}

TEST_F(VPNModelState, PlaceLabels) {
    build();
    struct Case {
        const char* name;
        Node node;
        const char* label;
    };
    Node mainland = nodeOf("c", "CN");
    mainland.provinceName = "广东";
    mainland.cityName = "深圳";
    Node named = nodeOf("j", "JP");
    named.cityName = "大阪";
    Node contained = nodeOf("h", "HK");
    contained.city = "香港";
    Node empty = nodeOf("e", "JP");
    empty.city = "";
    const std::vector<Case> cases{
        {"mainland province", mainland, "中国大陆 · 广东"},
        {"city name first", named, "日本 · 大阪"},
        {"city", nodeOf("t", "JP"), "日本 · 东京"},
        {"city inside the name", contained, "中国香港"},
        {"no city", empty, "日本"},
    };
    for (const auto& c : cases) EXPECT_EQ(model->nodeChoice().placeLabel(c.node), QString::fromUtf8(c.label)) << c.name;
}

}  // namespace
}  // namespace qiv::test
