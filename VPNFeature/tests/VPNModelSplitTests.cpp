#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Model/VPNReconnecting.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"
#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNConnectionPhase;

// The texts are functions of the states alone: no model is built here.
TEST(VPNHomePresentationOfStates, TextsFollowThePhaseAndThePlace) {
    VPNNodeChoiceState places;
    places.catalog = NodeCatalog{};
    places.catalog->pinned = PinnedScope{PinScope::Country, std::nullopt, std::string("JP"), std::nullopt};
    places.profile = UserProfile{};
    places.exitIP = ExitIP{};
    places.exitIP->ipMasked = "198.51.*.*";

    struct Case {
        const char* name;
        Phase phase;
        bool rateLimited;
        const char* pill;
        const char* button;
        const char* detail;
        bool canPress;
        TrayStatus menuBar;
    };
    const std::vector<Case> cases{
        {"idle", Phase::idle(), false, "未连接 · 真实 IP 已暴露", "点击连接",
         "连接后访问海外网站将隐藏真实 IP 并加密传输", true, TrayStatus::Disconnected},
        {"idle, rate limited", Phase::idle(), true, "未连接 · 真实 IP 已暴露", "点击连接",
         "连接后访问海外网站将隐藏真实 IP 并加密传输", false, TrayStatus::Disconnected},
        {"preparing", Phase::preparing(), false, "正在建立加密通道…", "连接中…", "正在匹配最佳节点，请稍候", true,
         TrayStatus::Connecting},
        {"connected", Phase::connected(), false, "已连接 · 海外流量已加密", "已连接",
         "出口 IP 198.51.*.* · 海外流量加密中", true, TrayStatus::Connected},
        {"disconnecting", Phase::disconnecting(), false, "正在断开连接…", "断开中…",
         "正在安全关闭隧道，稍后恢复本地网络", false, TrayStatus::Connecting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VPNConnectionState connection;
        connection.phase = c.phase;
        EXPECT_EQ(VPNHomePresentation::pillText(connection), QString::fromUtf8(c.pill));
        EXPECT_EQ(VPNHomePresentation::buttonTitle(connection), QString::fromUtf8(c.button));
        EXPECT_EQ(VPNHomePresentation::detailText(connection, places), QString::fromUtf8(c.detail));
        EXPECT_EQ(VPNHomePresentation::canPressButton(connection, c.rateLimited), c.canPress);
        EXPECT_EQ(VPNHomePresentation::trayStatus(connection), c.menuBar);
        const auto summary = VPNHomePresentation::traySummary(connection, places, Date{}, c.rateLimited);
        EXPECT_EQ(summary.isToggleEnabled, c.canPress);
        EXPECT_EQ(summary.nodeSubtitle, std::optional<QString>(QStringLiteral("已固定")));
    }
    // The pinned country is the pill's place while idle.
    const NodePill pill = VPNHomePresentation::nodePill(VPNConnectionState{}, places);
    EXPECT_EQ(pill.kind(), NodePill::Kind::Region);
    EXPECT_EQ(pill.countryCode(), std::optional<std::string>("JP"));
    EXPECT_EQ(VPNHomePresentation::shellAccountSummary(VPNNodeChoiceState{}), std::nullopt);
}

// Carries out nothing itself: what the node choice asked for.
struct RecordingReconnecting final : VPNReconnecting {
    std::vector<std::pair<PendingPin, bool>> asked;
    void reconnectTo(PendingPin pending, bool connectAfterPin) override {
        asked.emplace_back(pending, connectAfterPin);
    }
};

struct VPNNodeChoiceAlone : VPNModelFixture {
    std::unique_ptr<VPNNodeChoiceModel> places;

    VPNNodeChoiceModel& buildPlaces() {
        places = std::make_unique<VPNNodeChoiceModel>(
            VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store, nullptr, nullptr, clock, &clock));
        return *places;
    }
};

CountrySummary country(std::string code) {
    CountrySummary summary;
    summary.countryCode = std::move(code);
    summary.nodeCount = 2;
    return summary;
}

TEST_F(VPNNodeChoiceAlone, WithoutAPortAPinRunsAtOnceAndNothingConnects) {
    buildPlaces();
    runTask(places->reloadCatalog());
    places->selectCountry(country("US"));
    advance(1s);
    EXPECT_EQ(nodes.pins, (std::vector<std::optional<PinTarget>>{PinTarget{PinScope::Country, "US"}}));
    EXPECT_TRUE(places->isCurrentPin(PinTarget{PinScope::Country, "US"}));
    EXPECT_EQ(places->state().pinningId, std::nullopt);
    EXPECT_TRUE(tunnel.connectedNodes.empty());

    // A failed pin is told as a toast for whoever shows it.
    std::vector<QString> toasts;
    QObject::connect(places.get(), &VPNNodeChoiceModel::toastRequested,
                     [&toasts](const QString& text) { toasts.push_back(text); });
    nodes.pinFailure = DomainError::sessionChanged();
    places->selectCountry(country("JP"));
    advance(1s);
    EXPECT_EQ(toasts, std::vector<QString>{QStringLiteral("固定失败，请稍后重试")});
}

TEST_F(VPNNodeChoiceAlone, WithAPortANewPlaceGoesToIt) {
    buildPlaces();
    RecordingReconnecting port;
    places->setReconnecting(&port);
    runTask(places->reloadCatalog());
    places->selectCountry(country("US"));
    settle();
    EXPECT_TRUE(nodes.pins.empty());
    ASSERT_EQ(port.asked.size(), 1u);
    EXPECT_EQ(port.asked[0].first.target, (PinTarget{PinScope::Country, "US"}));
    EXPECT_FALSE(port.asked[0].second);
}

struct VPNConnectedFromTheStatus : VPNModelFixture {};

TEST_F(VPNConnectedFromTheStatus, AResultFirstWaitsForTheStatus) {
    build();
    tunnel.summary = runningSummary("n1");
    tunnel.reportsConnected = false;
    nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
    model->connection().connect(false, "user");
    advance(1s);
    // The attempt ended with a connection: known, told, but not up yet.
    EXPECT_EQ(state().phase, Phase::preparing());
    EXPECT_EQ(state().activeNode, nodeOf("n1"));
    EXPECT_EQ(notifier.posted.size(), 1u);
    EXPECT_EQ(nodes.exitIPFetches, 0);
    EXPECT_EQ(state().connectedSince, std::nullopt);

    const Date since = clock.now();
    tunnel.report(VPNStatus::connected(since));
    advance(1s);
    EXPECT_EQ(state().phase, Phase::connected());
    EXPECT_EQ(state().connectedSince, since);
    EXPECT_EQ(nodes.exitIPFetches, 1);
    EXPECT_EQ(places().exitIP.value_or(ExitIP{}).ipMasked, "203.0.*.*");
}

}  // namespace
}  // namespace qiv::test
