#include "VPNFeature/tests/SpeedtestModelFixture.h"

#include <algorithm>

namespace qiv::test {
namespace {

using SpeedtestModelPhase = SpeedtestPhase;
struct SpeedtestModelTest : ::testing::Test, SpeedtestModelRig {};

const QString speedtestModelConnecting = QStringLiteral("正在连接测速服务器…");

SpeedtestHistoryEntry speedtestModelStored(int seconds, std::string server) {
    return SpeedtestHistoryEntry{dateFromUnixMilliseconds(std::int64_t(seconds) * 1000), std::move(server)};
}

TEST_F(SpeedtestModelTest, ATestRunsThroughItsStagesAndIsRemembered) {
    build();
    model->setContext([] {
        SpeedtestContext context;
        context.nodeId = "n1";
        context.routingMode = "rule";
        context.viaVPN = true;
        return context;
    });
    const Date began = clock.now();
    startTest();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Running);
    EXPECT_EQ(state().progress, SpeedtestProgress{});
    EXPECT_EQ(state().message, speedtestModelConnecting);
    EXPECT_TRUE(model->hasTask());

    advance(7s);
    ASSERT_EQ(state().phase, SpeedtestModelPhase::Completed);
    EXPECT_EQ(state().message, QStringLiteral("测速完成 · 服务器 a"));
    EXPECT_EQ(state().progress, std::nullopt);
    EXPECT_FALSE(model->hasTask());
    ASSERT_TRUE(state().result);
    const SpeedtestHistoryEntry& entry = *state().result;
    EXPECT_EQ(entry.serverName, "服务器 a");
    EXPECT_EQ(entry.countryCode, "JP");
    EXPECT_EQ(entry.downloadMbps, 10.0);
    EXPECT_EQ(entry.uploadMbps, 1.0);
    EXPECT_EQ(entry.lossPercent, 5);
    EXPECT_EQ(entry.viaVPN, true);
    EXPECT_GT(entry.at, began + 6s);
    EXPECT_LE(entry.at, clock.now());
    EXPECT_EQ(state().history, std::vector{entry});
    EXPECT_EQ(store->stored(), std::vector{entry});
    EXPECT_EQ(state().testedServer, (SpeedtestServerOption{"a", "服务器 a", "JP"}));
    EXPECT_EQ(state().serverOptions.size(), 3u);
    EXPECT_EQ(state().maxBytes, 100'000'000);
    ASSERT_EQ(repository->calls.size(), 1u);
    EXPECT_EQ(repository->calls[0].nodeId, "n1");
    EXPECT_EQ(repository->calls[0].routingMode, "rule");

    // Each stage's text once, in order; the completed stage never shows.
    std::vector<QString> messages;
    for (const auto& s : published) {
        if (s.message && (messages.empty() || messages.back() != *s.message)) messages.push_back(*s.message);
        if (s.progress) EXPECT_NE(s.progress->stage, SpeedtestStage::Completed);
    }
    EXPECT_EQ(messages, (std::vector<QString>{speedtestModelConnecting, QStringLiteral("正在测试网络丢包…"),
                                              QStringLiteral("正在测试下载速度，请保持网络连接…"),
                                              QStringLiteral("正在测试上传速度，请保持网络连接…"),
                                              QStringLiteral("测速完成 · 服务器 a")}));
    // The last report was applied before the outcome.
    const auto lastRunning = std::find_if(published.rbegin(), published.rend(), [](const SpeedtestModelState& s) {
        return s.phase == SpeedtestModelPhase::Running;
    });
    ASSERT_NE(lastRunning, published.rend());
    EXPECT_EQ(lastRunning->progress->uploadMbps, 1.0);
}

TEST_F(SpeedtestModelTest, EndingsWithoutAResult) {
    struct Case {
        const char* name;
        std::function<void(SpeedtestModelRig&)> script;
        SpeedtestModelPhase phase;
        const char* message;
    };
    const std::vector<Case> cases{
        {"plan fails",
         [](SpeedtestModelRig& f) {
             f.repository->answers.push_back({1s, std::nullopt});
         },
         SpeedtestModelPhase::Failed, "测速失败，请稍后重试"},
        {"no servers",
         [](SpeedtestModelRig& f) {
             f.repository->answers.push_back({1s, speedtestModelPlan(0)});
         },
         SpeedtestModelPhase::Unavailable, "当前线路暂无可用测速服务器"},
        {"no ping answers",
         [](SpeedtestModelRig& f) {
             for (const char* id : {"a", "b", "c"}) f.pinger->roundTrips[id] = std::nullopt;
         },
         SpeedtestModelPhase::Failed, "测速服务器连接失败，请稍后重试"},
        {"download fails",
         [](SpeedtestModelRig& f) {
             f.transport->downloadScript.failure = std::make_exception_ptr(DomainError::network());
         },
         SpeedtestModelPhase::Failed, "测速失败，请稍后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedtestModelRig f;
        c.script(f);
        f.build();
        f.startTest();
        f.advance(8s);
        EXPECT_EQ(f.state().phase, c.phase);
        EXPECT_EQ(f.state().message, QString::fromUtf8(c.message));
        EXPECT_EQ(f.state().progress, std::nullopt);
        EXPECT_FALSE(f.model->hasTask());
        EXPECT_EQ(f.state().result, std::nullopt);
        EXPECT_TRUE(f.store->stored().empty());
        EXPECT_EQ(f.transport->runningTransfers, 0);
    }
}

TEST_F(SpeedtestModelTest, AnEmptyPlanStillGivesItsByteCap) {
    auto plan = speedtestModelPlan(0);
    plan.maxBytes = 5'000'000;
    repository->answers.push_back({1s, plan});
    build();
    startTest();
    advance(2s);
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Unavailable);
    EXPECT_EQ(state().maxBytes, 5'000'000);
    EXPECT_TRUE(state().serverOptions.empty());
}

TEST_F(SpeedtestModelTest, TheNetworkCheckBeforeATest) {
    networkAnswer.emplace(false);
    build();
    startTest();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Failed);
    EXPECT_EQ(state().message, QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_EQ(state().progress, std::nullopt);
    EXPECT_FALSE(model->hasTask());
    EXPECT_EQ(model->generation(), 0);
    EXPECT_TRUE(repository->calls.empty());

    // An unknown answer counts as usable.
    networkAnswer.emplace(std::nullopt);
    startTest();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Running);
    EXPECT_EQ(model->generation(), 1);
}

TEST_F(SpeedtestModelTest, StartDoesNothingWhileStartingRunningOrConfirming) {
    networkAnswer.emplace(true);
    networkDelay = 1s;
    build();
    auto first = startTest();
    EXPECT_TRUE(model->isStarting());
    startTest();
    EXPECT_EQ(networkQuestions, 1);
    advance(1s);
    EXPECT_TRUE(*first);
    EXPECT_FALSE(model->isStarting());
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Running);
    EXPECT_EQ(model->generation(), 1);
    startTest();
    EXPECT_EQ(networkQuestions, 1);
    EXPECT_EQ(model->generation(), 1);
    advance(8s);
    ASSERT_EQ(state().phase, SpeedtestModelPhase::Completed);

    model->requestClearHistory();
    ASSERT_TRUE(state().isConfirmingClear);
    startTest();
    advance(2s);
    EXPECT_EQ(networkQuestions, 1);
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Completed);
}

TEST_F(SpeedtestModelTest, StoppingEndsTheRunAndNothingOfItAppliesLater) {
    build();
    (void)speedtestModelBegin(model->appear());
    startTest();
    advance(3500ms);
    ASSERT_EQ(state().progress->stage, SpeedtestStage::Download);
    EXPECT_EQ(transport->runningTransfers, 1);
    model->cancel();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Interrupted);
    EXPECT_EQ(state().message, QStringLiteral("测速已停止"));
    EXPECT_EQ(state().progress, std::nullopt);
    EXPECT_FALSE(model->hasTask());
    const auto stopped = state();
    advance(10s);
    EXPECT_EQ(state(), stopped);
    EXPECT_EQ(transport->runningTransfers, 0);
    EXPECT_TRUE(store->stored().empty());

    // Outside a test a stop changes nothing.
    const std::size_t count = published.size();
    model->cancel();
    model->interruptForEnvironmentChange();
    networkChanges.yield({});
    settle();
    EXPECT_EQ(published.size(), count);

    // A change of the network path stops the next test.
    startTest();
    advance(1500ms);
    networkChanges.yield({});
    settle();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Interrupted);
    EXPECT_EQ(state().message, QStringLiteral("网络发生变化，测速已中断"));

    // The line's change; the main button.
    startTest();
    model->interruptForEnvironmentChange();
    EXPECT_EQ(state().message, QStringLiteral("网络发生变化，测速已中断"));
    model->primaryAction();
    settle();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Running);
    model->primaryAction();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Interrupted);
    EXPECT_EQ(state().message, QStringLiteral("测速已停止"));
}

TEST_F(SpeedtestModelTest, CancellingReachesThePlanRequest) {
    build();
    startTest();
    advance(500ms);
    model->cancel();
    settle();
    ASSERT_EQ(repository->calls.size(), 1u);
    EXPECT_TRUE(repository->calls[0].cancelled);
    EXPECT_FALSE(repository->calls[0].answered);
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Interrupted);
}

TEST_F(SpeedtestModelTest, ThePreferredServer) {
    build();
    model->chooseServer("zz");
    startTest();
    advance(8s);
    EXPECT_EQ(state().preferredServerId, std::nullopt);
    EXPECT_EQ(pinger->pinged, (std::vector<std::string>{"a", "b", "c"}));

    pinger->pinged.clear();
    model->chooseServer("b");
    startTest();
    advance(2s);
    EXPECT_EQ(pinger->pinged, (std::vector<std::string>{"b"}));
    // Ignored while a test runs.
    model->chooseServer("c");
    EXPECT_EQ(state().preferredServerId, "b");
    EXPECT_EQ(state().testedServer, (SpeedtestServerOption{"b", "服务器 b", "JP"}));
    // The options keep the whole list.
    EXPECT_EQ(state().serverOptions.size(), 3u);
    advance(8s);
    EXPECT_EQ(state().result->serverName, "服务器 b");
}

TEST_F(SpeedtestModelTest, EightOptionsAndTenEntries) {
    repository->fallback = speedtestModelPlan(12);
    build();
    // Downloads that use the budget up end the test there.
    transport->downloadScript.steps = {{1s, 100'000'000}};
    for (int run = 0; run < 11; ++run) {
        startTest();
        advance(4s);
        ASSERT_EQ(state().phase, SpeedtestModelPhase::Completed) << run;
    }
    ASSERT_EQ(state().serverOptions.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(state().serverOptions[i].id, std::string(1, char('a' + i)));
    ASSERT_EQ(state().history.size(), 10u);
    EXPECT_EQ(state().history.front(), *state().result);
    EXPECT_TRUE(std::is_sorted(state().history.begin(), state().history.end(),
                               [](const auto& a, const auto& b) { return a.at > b.at; }));
    EXPECT_EQ(store->stored(), state().history);
    EXPECT_EQ(state().result->uploadMbps, std::nullopt);
}

TEST_F(SpeedtestModelTest, Reset) {
    store->write({speedtestModelStored(1000, "A")}).isReady();
    build();
    (void)speedtestModelBegin(model->appear());
    settle();
    ASSERT_EQ(state().history.size(), 1u);
    model->chooseServer("b");
    startTest();
    advance(3s);
    ASSERT_EQ(state().phase, SpeedtestModelPhase::Running);
    model->reset(false);
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Idle);
    EXPECT_EQ(state().message, std::nullopt);
    EXPECT_EQ(state().progress, std::nullopt);
    EXPECT_TRUE(state().serverOptions.empty());
    EXPECT_EQ(state().preferredServerId, std::nullopt);
    EXPECT_EQ(state().testedServer, std::nullopt);
    EXPECT_EQ(state().maxBytes, std::nullopt);
    EXPECT_EQ(state().history.size(), 1u);
    EXPECT_FALSE(model->hasTask());
    advance(10s);
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Idle);
    EXPECT_EQ(state().history.size(), 1u);

    model->reset(true);
    settle();
    EXPECT_TRUE(state().history.empty());
    EXPECT_TRUE(store->stored().empty());
    // Read once only: what the store holds now is not read again.
    store->write({speedtestModelStored(2000, "B")}).isReady();
    model->disappear();
    (void)speedtestModelBegin(model->appear());
    settle();
    EXPECT_TRUE(state().history.empty());
}

TEST_F(SpeedtestModelTest, AResetOvertakesAStart) {
    networkAnswer.emplace(true);
    networkDelay = 1s;
    build();
    auto first = startTest();
    model->reset(false);
    EXPECT_FALSE(model->isStarting());
    // A new start while the old one still waits on the network.
    auto second = startTest();
    EXPECT_TRUE(model->isStarting());
    advance(1s);
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    // Only the second one ran.
    EXPECT_EQ(model->generation(), 2);
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Running);
    EXPECT_FALSE(model->isStarting());
}

TEST_F(SpeedtestModelTest, AppearingWatchesOnceAndReadsTheStoreOnce) {
    std::vector<SpeedtestHistoryEntry> stored;
    for (int i = 0; i < 12; ++i) stored.push_back(speedtestModelStored(1000 - i, "S" + std::to_string(i)));
    store->write(stored).isReady();
    build();
    (void)speedtestModelBegin(model->appear());
    settle();
    ASSERT_EQ(state().history.size(), 10u);
    EXPECT_EQ(state().history.front(), stored.front());
    store->write({}).isReady();
    (void)speedtestModelBegin(model->appear());
    settle();
    EXPECT_EQ(networkStreams, 1);
    EXPECT_EQ(state().history.size(), 10u);

    // Leaving ends a running test and the watcher; coming back watches anew.
    startTest();
    model->disappear();
    EXPECT_EQ(state().phase, SpeedtestModelPhase::Interrupted);
    EXPECT_EQ(state().message, QStringLiteral("测速已停止"));
    EXPECT_FALSE(model->hasNetworkWatcher());
    (void)speedtestModelBegin(model->appear());
    settle();
    EXPECT_EQ(networkStreams, 2);
}

// The path observer keeps a stream until its reader lets it go: a watch that
// ends must say so, or each visit leaves one behind.
TEST_F(SpeedtestModelTest, EachWatchLetsItsStreamGoWhenItEnds) {
    build();
    for (int visit = 0; visit < 3; ++visit) {
        (void)speedtestModelBegin(model->appear());
        // The first visit ends before its watch has started.
        if (visit > 0) settle();
        model->disappear();
        settle();
    }
    (void)speedtestModelBegin(model->appear());
    settle();
    ASSERT_EQ(handedOutChanges.size(), 4u);
    for (std::size_t i = 0; i + 1 < handedOutChanges.size(); ++i)
        EXPECT_TRUE(handedOutChanges[i].isTerminated()) << "visit " << i;
    EXPECT_FALSE(handedOutChanges.back().isTerminated());
    model.reset();
    settle();
    EXPECT_TRUE(handedOutChanges.back().isTerminated()) << "the model's end";
}

// A history store whose answers take a second on the manual clock.
class SpeedtestModelSlowStore final : public SpeedtestHistoryStoring {
public:
    SpeedtestModelSlowStore(ManualClock& clock, std::vector<SpeedtestHistoryEntry> entries)
        : clock_(clock), entries_(std::move(entries)) {}

    QCoro::Task<std::vector<SpeedtestHistoryEntry>> read() override {
        co_await clock_.sleep(1s);
        co_return entries_;
    }
    QCoro::Task<void> write(std::vector<SpeedtestHistoryEntry> entries) override {
        entries_ = std::move(entries);
        co_return;
    }

private:
    ManualClock& clock_;
    std::vector<SpeedtestHistoryEntry> entries_;
};

TEST_F(SpeedtestModelTest, AStoredHistoryReadBeforeAClearingIsDropped) {
    historyPort = std::make_shared<SpeedtestModelSlowStore>(clock, std::vector{speedtestModelStored(1000, "A")});
    build();
    auto appeared = speedtestModelBegin(model->appear());
    advance(500ms);
    model->reset(true);
    advance(1s);
    EXPECT_TRUE(*appeared);
    EXPECT_TRUE(state().history.empty());

    // Without a clearing the answer is kept, also across a plain sign-out.
    historyPort = std::make_shared<SpeedtestModelSlowStore>(clock, std::vector{speedtestModelStored(1000, "A")});
    model->reset(false);
    model.reset();
    build();
    appeared = speedtestModelBegin(model->appear());
    advance(500ms);
    model->reset(false);
    advance(1s);
    EXPECT_EQ(state().history.size(), 1u);
}

TEST_F(SpeedtestModelTest, TheHistoryAgesEveryThirtySecondsWhileShown) {
    build();
    int aged = 0;
    QObject::connect(model.get(), &SpeedtestModel::historyAged, [&] { ++aged; });
    (void)speedtestModelBegin(model->appear());
    advance(29s, 1s);
    EXPECT_EQ(aged, 0);
    advance(1s, 1s);
    EXPECT_EQ(aged, 1);
    advance(30s, 1s);
    EXPECT_EQ(aged, 2);
    model->disappear();
    advance(60s, 1s);
    EXPECT_EQ(aged, 2);
}

TEST_F(SpeedtestModelTest, ServerOptionsCooldown) {
    repository->answers.push_back({1s, speedtestModelPlan(0)});
    build();
    auto load = speedtestModelBegin(model->loadServerOptions());
    settle();
    EXPECT_TRUE(state().isLoadingServers);
    (void)speedtestModelBegin(model->loadServerOptions());
    advance(1s);
    EXPECT_TRUE(*load);
    EXPECT_FALSE(state().isLoadingServers);
    EXPECT_EQ(repository->calls.size(), 1u);
    EXPECT_EQ(state().maxBytes, 100'000'000);

    // The cooldown runs on monotonic time: a wall-clock jump does not end it.
    clock.setNow(clock.now() + std::chrono::hours(1));
    clock.advance(299s);
    (void)speedtestModelBegin(model->loadServerOptions());
    settle();
    EXPECT_EQ(repository->calls.size(), 1u);
    clock.advance(1s);
    repository->answers.push_back({1s, std::nullopt});
    (void)speedtestModelBegin(model->loadServerOptions());
    advance(1s);
    EXPECT_EQ(repository->calls.size(), 2u);
    EXPECT_TRUE(state().serverOptions.empty());

    // A failure starts the cooldown too.
    clock.advance(299s);
    (void)speedtestModelBegin(model->loadServerOptions());
    settle();
    EXPECT_EQ(repository->calls.size(), 2u);
    clock.advance(1s);
    (void)speedtestModelBegin(model->loadServerOptions());
    advance(1s);
    EXPECT_EQ(repository->calls.size(), 3u);
    EXPECT_EQ(state().serverOptions.size(), 3u);
    // With options, nothing to do.
    (void)speedtestModelBegin(model->loadServerOptions());
    advance(1s);
    EXPECT_EQ(repository->calls.size(), 3u);
}

TEST_F(SpeedtestModelTest, ServerOptionsWaitForTheEndOfATest) {
    build();
    startTest();
    advance(500ms);
    (void)speedtestModelBegin(model->loadServerOptions());
    settle();
    EXPECT_EQ(repository->calls.size(), 1u);
    EXPECT_FALSE(state().isLoadingServers);
}

TEST_F(SpeedtestModelTest, AServerListAskedBeforeAResetIsDropped) {
    auto previous = speedtestModelPlan(2);
    previous.maxBytes = 7'000'000;
    repository->answers.push_back({1s, previous});
    build();
    (void)speedtestModelBegin(model->loadServerOptions());
    advance(500ms);
    ASSERT_TRUE(state().isLoadingServers);
    model->reset(false);
    advance(1s);
    EXPECT_TRUE(state().serverOptions.empty());
    EXPECT_EQ(state().maxBytes, std::nullopt);
    EXPECT_FALSE(state().isLoadingServers);
    // No cooldown was started by the dropped answer either.
    (void)speedtestModelBegin(model->loadServerOptions());
    advance(1s);
    EXPECT_EQ(repository->calls.size(), 2u);
    EXPECT_EQ(state().serverOptions.size(), 3u);
}

TEST_F(SpeedtestModelTest, ClearingTheHistory) {
    build();
    model->requestClearHistory();
    EXPECT_FALSE(state().isConfirmingClear);
    startTest();
    advance(8s);
    ASSERT_EQ(state().history.size(), 1u);
    model->requestClearHistory();
    EXPECT_TRUE(state().isConfirmingClear);
    model->cancelClearHistory();
    EXPECT_FALSE(state().isConfirmingClear);
    EXPECT_EQ(state().history.size(), 1u);
    model->requestClearHistory();
    model->confirmClearHistory();
    settle();
    EXPECT_FALSE(state().isConfirmingClear);
    EXPECT_TRUE(state().history.empty());
    EXPECT_TRUE(store->stored().empty());
    EXPECT_TRUE(state().result);
}

TEST_F(SpeedtestModelTest, DerivedGettersFollowTheModel) {
    build();
    EXPECT_EQ(model->buttonTitle(), QStringLiteral("开始测速"));
    EXPECT_EQ(model->serverSubtitle(), QStringLiteral("未连接 VPN · 本地网络"));
    model->setContext([] {
        SpeedtestContext context;
        context.viaVPN = true;
        context.vpnPlace = QStringLiteral("日本 · 东京");
        return context;
    });
    EXPECT_EQ(model->serverSubtitle(), QStringLiteral("经 VPN · 日本 · 东京"));
    startTest();
    advance(3500ms);
    EXPECT_EQ(model->buttonTitle(), QStringLiteral("停止测速"));
    EXPECT_EQ(model->serverTitle(), QStringLiteral("服务器 a"));
    EXPECT_EQ(model->readingMbps(), 10.0);
    advance(4s);
    const auto rows = model->historyRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("刚刚 · 经 VPN"));
    EXPECT_EQ(rows[0].values, QStringLiteral("↓10.0  ↑1.0"));
    clock.advance(60s);
    EXPECT_EQ(model->historyRows()[0].subtitle.left(3), QStringLiteral("今天 "));
    EXPECT_EQ(model->budgetTip(), QStringLiteral("测速最多消耗约 100 MB 流量 · 结果仅代表当前时段"));
}

}  // namespace
}  // namespace qiv::test
