#include "VPNFeature/tests/VPNModelFixture.h"

#include "CoreKit/InMemorySecureStore.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Stack/DataStack.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;

struct NoProber final : LatencyProbing {
    QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget>) override { co_return {}; }
};

// The VPN model over the application's data stack, the real Qt transport and
// the development backend on 127.0.0.1, all on the manual clock; only the
// tunnel is scripted.
struct VPNHomeModelEndToEnd : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TimerSleeper transportTimer;  // the transport's own time-outs only
    NetworkAccessTransport transport{transportTimer};
    InMemorySecureStore secure;
    TemporaryFolder folder;
    NoProber prober;
    TaskRetryScheduler retries{clock};
    std::unique_ptr<DataStack> stack = std::make_unique<DataStack>(
        AppEnvironment{QUrl(QString::fromStdString(backend.baseURL() + "/")), "com.example.qiv", "1.2.3", 10203},
        secure, transport, folder.path() / "config", DeviceMetaDTO{"ThinkPad X1", "Debian 12"}, prober, retries, clock,
        clock);
    ScriptedTunnel tunnel{clock};
    InMemoryVPNLocalStore store{{}, std::nullopt};
    RecordingNotifier notifier;
    std::unique_ptr<VPNHomeModel> model;

    ~VPNHomeModelEndToEnd() override {
        model.reset();
        runTask(stack->stopBackgroundTasks());
    }
};

TEST_F(VPNHomeModelEndToEnd, ConnectNotifyThenTheSystemDisconnects) {
    const auto signedIn = runTask(stack->accountServices(tunnel).ensureSession());
    ASSERT_EQ(signedIn.kind, SessionResolution::Kind::SignedIn);

    model = std::make_unique<VPNHomeModel>(
        VPNServices::assemble(stack->account(), stack->nodes(), stack->telemetry(), prober, tunnel, store, &notifier,
                              &stack->pinnedScopeCache(), clock, &clock),
        VPNModelHooks{.clock = &clock, .sleeper = &clock, .isVPNPageInView = [] { return false; }});
    runTask(model->start());
    ASSERT_TRUE(model->nodeChoice().state().profile);
    ASSERT_EQ(model->nodeChoice().state().catalogState, VPNHomeModel::LoadState::loaded());

    model->connection().toggleConnection();
    ASSERT_TRUE(spinUntil([&] { return model->state().phase == Phase::connected(); }));
    ASSERT_EQ(tunnel.connectedNodes.size(), 1u);
    const auto node = model->state().activeNode;
    ASSERT_TRUE(node);
    EXPECT_EQ(node->nodeId, tunnel.connectedNodes[0]);
    ASSERT_TRUE(spinUntil([&] { return !notifier.posted.empty(); }));
    EXPECT_EQ(notifier.posted[0].identifier, "vpn.connected");
    EXPECT_EQ(notifier.posted[0].title, "已连接到 " + model->nodeChoice().placeLabel(*node).toStdString());
    EXPECT_EQ(notifier.posted[0].body, textsOf(model->state().scope).notificationBody);

    // The tunnel reports itself up, then the system ends it.
    tunnel.report(VPNStatus::connected(clock.now()));
    ASSERT_TRUE(spinUntil([&] { return model->state().connectedSince.has_value(); }));
    tunnel.lastReason = TunnelDisconnectReason::nodeUnreachable();
    tunnel.report(VPNStatus::disconnected());
    ASSERT_TRUE(spinUntil([&] { return notifier.posted.size() == 2; }));
    EXPECT_EQ(model->state().phase, Phase::idle());
    EXPECT_EQ(model->state().activeNode, std::nullopt);
    EXPECT_EQ(model->state().errorMessage, QStringLiteral("节点暂时连不上，已为你断开"));
    EXPECT_EQ(notifier.posted[1],
              (VPNNotificationContent{"vpn.disconnected", "VPN 已断开", "节点暂时连不上，已为你断开"}));
    EXPECT_EQ(backend.joinedLog(), "") << "the backend refused nothing";
}

}  // namespace
}  // namespace qiv::test
