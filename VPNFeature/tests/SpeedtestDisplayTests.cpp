#include "VPNFeature/Presentation/SpeedtestDisplay.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace qiv {
namespace {

using Phase = SpeedtestPhase;
using Kind = SpeedtestMetric::Kind;
using Emphasis = SpeedtestMetric::Emphasis;

SpeedtestHistoryEntry speedtestDisplayEntry(double seconds, std::string server, std::optional<double> down,
                                            std::optional<double> up, std::optional<int> loss,
                                            std::optional<bool> viaVPN) {
    return SpeedtestHistoryEntry{dateFromUnixMilliseconds(static_cast<std::int64_t>(seconds * 1000)),
                                 std::move(server),
                                 "JP",
                                 down,
                                 up,
                                 loss,
                                 viaVPN};
}

SpeedtestProgress speedtestDisplayProgress(SpeedtestStage stage, std::optional<double> down = std::nullopt,
                                           std::optional<double> up = std::nullopt,
                                           std::optional<int> loss = std::nullopt,
                                           std::optional<double> instant = std::nullopt) {
    return SpeedtestProgress{stage, std::string("S"), down, up, loss, instant};
}

// The three blocks as value, hasValue and emphasis.
struct SpeedtestDisplayBlocks {
    const char* download;
    bool hasDownload;
    Emphasis downloadEmphasis;
    const char* upload;
    bool hasUpload;
    Emphasis uploadEmphasis;
    const char* loss;
    bool hasLoss;
};

void speedtestDisplayExpectBlocks(const SpeedtestModelState& state, const SpeedtestDisplayBlocks& want) {
    const auto metrics = SpeedtestDisplay::metrics(state);
    ASSERT_EQ(metrics.size(), 3u);
    EXPECT_EQ(metrics[0], (SpeedtestMetric{Kind::Download, QStringLiteral("↓ 下载"), QString::fromUtf8(want.download),
                                           want.hasDownload, want.downloadEmphasis}));
    EXPECT_EQ(metrics[1], (SpeedtestMetric{Kind::Upload, QStringLiteral("↑ 上传"), QString::fromUtf8(want.upload),
                                           want.hasUpload, want.uploadEmphasis}));
    EXPECT_EQ(metrics[2], (SpeedtestMetric{Kind::Loss, QStringLiteral("丢包"), QString::fromUtf8(want.loss),
                                           want.hasLoss, Emphasis::None}));
}

TEST(SpeedtestDisplay, IdleWithoutAnyTest) {
    const SpeedtestModelState state;
    speedtestDisplayExpectBlocks(state,
                                 {"-- Mbps", false, Emphasis::None, "-- Mbps", false, Emphasis::None, "-- %", false});
    EXPECT_EQ(SpeedtestDisplay::needleMbps(state), std::nullopt);
    EXPECT_EQ(SpeedtestDisplay::readingMbps(state), 0);
    EXPECT_FALSE(SpeedtestDisplay::readoutIsActive(state));
    EXPECT_EQ(SpeedtestDisplay::buttonTitle(state), QStringLiteral("开始测速"));
    EXPECT_EQ(SpeedtestDisplay::statusText(state), QStringLiteral("点击开始测速，将依次测试丢包、下载与上传速度"));
    EXPECT_EQ(SpeedtestDisplay::statusTone(state), SpeedtestTone::Secondary);
    EXPECT_EQ(SpeedtestDisplay::gaugeEndLabel(state), QStringLiteral("1000"));
    EXPECT_FALSE(SpeedtestDisplay::buttonIsStop(state));
    EXPECT_TRUE(SpeedtestDisplay::canChangeServer(state));
    EXPECT_EQ(SpeedtestDisplay::budgetTip(state), QStringLiteral("测速最多消耗约 20 MB 流量 · 结果仅代表当前时段"));
}

TEST(SpeedtestDisplay, IdleWithHistoryShowsTheNewestEntry) {
    SpeedtestModelState state;
    state.history = {speedtestDisplayEntry(2000, "B", 85.34, 12.0, 3, true),
                     speedtestDisplayEntry(1000, "A", 1.0, 1.0, 0, true)};
    state.maxBytes = 1'500'000'000;
    speedtestDisplayExpectBlocks(
        state, {"85.3 Mbps", true, Emphasis::Brand, "12.0 Mbps", true, Emphasis::Success, "3 %", true});
    EXPECT_EQ(SpeedtestDisplay::latest(state), state.history.front());
    EXPECT_DOUBLE_EQ(*SpeedtestDisplay::needleMbps(state), 85.34);
    EXPECT_TRUE(SpeedtestDisplay::readoutIsActive(state));
    EXPECT_EQ(SpeedtestDisplay::buttonTitle(state), QStringLiteral("重新测速"));
    EXPECT_EQ(SpeedtestDisplay::statusText(state), QStringLiteral("点击重新测速，结果仅代表当前时段"));
    EXPECT_EQ(SpeedtestDisplay::budgetTip(state), QStringLiteral("测速最多消耗约 1.5 GB 流量 · 结果仅代表当前时段"));
    // The result wins over the history.
    state.result = speedtestDisplayEntry(3000, "C", 2000.0, std::nullopt, std::nullopt, false);
    speedtestDisplayExpectBlocks(
        state, {"2000.0 Mbps", true, Emphasis::Brand, "-- Mbps", false, Emphasis::None, "-- %", false});
    EXPECT_EQ(SpeedtestDisplay::gaugeEndLabel(state), QStringLiteral("1000+"));
}

TEST(SpeedtestDisplay, RunningStages) {
    SpeedtestModelState state;
    state.phase = Phase::Running;
    state.history = {speedtestDisplayEntry(2000, "B", 85.3, 12.0, 3, true)};
    state.message = QStringLiteral("正在连接测速服务器…");

    // Connecting after an earlier test: placeholders, yet the readout is live.
    state.progress = speedtestDisplayProgress(SpeedtestStage::Connecting);
    speedtestDisplayExpectBlocks(state,
                                 {"-- Mbps", false, Emphasis::None, "-- Mbps", false, Emphasis::None, "-- %", false});
    EXPECT_TRUE(SpeedtestDisplay::readoutIsActive(state));
    EXPECT_EQ(SpeedtestDisplay::needleMbps(state), 0.0);
    EXPECT_EQ(SpeedtestDisplay::buttonTitle(state), QStringLiteral("停止测速"));
    EXPECT_TRUE(SpeedtestDisplay::buttonIsStop(state));
    EXPECT_FALSE(SpeedtestDisplay::canChangeServer(state));
    EXPECT_EQ(SpeedtestDisplay::statusText(state), QStringLiteral("正在连接测速服务器…"));

    // Download: highlighted before its first figure; the needle follows the instant speed.
    state.progress = speedtestDisplayProgress(SpeedtestStage::Download, std::nullopt, std::nullopt, 2);
    speedtestDisplayExpectBlocks(state,
                                 {"-- Mbps", false, Emphasis::Brand, "-- Mbps", false, Emphasis::None, "2 %", true});
    state.progress = speedtestDisplayProgress(SpeedtestStage::Download, 40.0, std::nullopt, 2, 1000.01);
    EXPECT_EQ(SpeedtestDisplay::readingMbps(state), 40.0);
    EXPECT_EQ(SpeedtestDisplay::needleMbps(state), 1000.01);
    EXPECT_EQ(SpeedtestDisplay::gaugeEndLabel(state), QStringLiteral("1000+"));
    state.progress->instantMbps = 1000.0;
    EXPECT_EQ(SpeedtestDisplay::gaugeEndLabel(state), QStringLiteral("1000"));

    // Upload: the final download stays brand, the running upload is brand too.
    state.progress = speedtestDisplayProgress(SpeedtestStage::Upload, 95.0, 10.5, 2);
    speedtestDisplayExpectBlocks(state,
                                 {"95.0 Mbps", true, Emphasis::Brand, "10.5 Mbps", true, Emphasis::Brand, "2 %", true});
    EXPECT_EQ(SpeedtestDisplay::readingMbps(state), 10.5);
    EXPECT_EQ(SpeedtestDisplay::needleMbps(state), 10.5);
    state.progress = speedtestDisplayProgress(SpeedtestStage::Upload, 95.0, std::nullopt, 2);
    speedtestDisplayExpectBlocks(state,
                                 {"95.0 Mbps", true, Emphasis::Brand, "-- Mbps", false, Emphasis::Brand, "2 %", true});
    EXPECT_EQ(SpeedtestDisplay::readingMbps(state), 0.0);

    // Completed: the upload turns success, the download stays brand.
    state.phase = Phase::Completed;
    state.progress.reset();
    state.result = speedtestDisplayEntry(3000, "S", 95.0, 11.0, 2, true);
    state.message = QStringLiteral("测速完成 · S");
    speedtestDisplayExpectBlocks(
        state, {"95.0 Mbps", true, Emphasis::Brand, "11.0 Mbps", true, Emphasis::Success, "2 %", true});
    EXPECT_EQ(SpeedtestDisplay::statusTone(state), SpeedtestTone::Success);
    EXPECT_EQ(SpeedtestDisplay::statusText(state), QStringLiteral("测速完成 · S"));
}

TEST(SpeedtestDisplay, StatusToneAndTextPerPhase) {
    struct Case {
        Phase phase;
        SpeedtestTone tone;
        const char* button;
    };
    const std::vector<Case> cases{
        {Phase::Idle, SpeedtestTone::Secondary, "开始测速"},    {Phase::Running, SpeedtestTone::Secondary, "停止测速"},
        {Phase::Completed, SpeedtestTone::Success, "重新测速"}, {Phase::Failed, SpeedtestTone::Danger, "重新测速"},
        {Phase::Unavailable, SpeedtestTone::Muted, "重新测速"}, {Phase::Interrupted, SpeedtestTone::Muted, "重新测速"},
    };
    for (const auto& c : cases) {
        SpeedtestModelState state;
        state.phase = c.phase;
        EXPECT_EQ(SpeedtestDisplay::statusTone(state), c.tone) << int(c.phase);
        EXPECT_EQ(SpeedtestDisplay::buttonTitle(state), QString::fromUtf8(c.button)) << int(c.phase);
        if (c.phase != Phase::Idle) EXPECT_EQ(SpeedtestDisplay::statusText(state), QString()) << int(c.phase);
    }
}

TEST(SpeedtestDisplay, DisplayedServer) {
    const SpeedtestServerOption tokyo{"t", "东京 1", "JP"};
    const SpeedtestServerOption osaka{"o", "大阪 1", "JP"};
    SpeedtestModelState state;
    state.serverOptions = {tokyo, osaka};
    state.testedServer = tokyo;
    struct Case {
        Phase phase;
        std::optional<std::string> preferred;
        std::optional<SpeedtestServerOption> shown;
    };
    const std::vector<Case> cases{
        {Phase::Idle, std::nullopt, std::nullopt},
        {Phase::Running, std::nullopt, tokyo},
        {Phase::Completed, std::nullopt, tokyo},
        {Phase::Failed, std::nullopt, std::nullopt},
        {Phase::Idle, "o", osaka},
        {Phase::Running, "o", osaka},
        // A preferred id among none of the options: automatic, even while running.
        {Phase::Running, "gone", std::nullopt},
    };
    for (const auto& c : cases) {
        state.phase = c.phase;
        state.preferredServerId = c.preferred;
        EXPECT_EQ(SpeedtestDisplay::displayedServer(state), c.shown) << int(c.phase);
        EXPECT_EQ(SpeedtestDisplay::serverTitle(state),
                  c.shown ? QString::fromStdString(c.shown->name) : QStringLiteral("自动选择测速服务器"));
    }
}

TEST(SpeedtestDisplay, ServerSubtitle) {
    SpeedtestContext context;
    EXPECT_EQ(SpeedtestDisplay::serverSubtitle(context), QStringLiteral("未连接 VPN · 本地网络"));
    context.vpnPlace = QStringLiteral("日本 · 东京");
    EXPECT_EQ(SpeedtestDisplay::serverSubtitle(context), QStringLiteral("未连接 VPN · 本地网络"));
    context.viaVPN = true;
    EXPECT_EQ(SpeedtestDisplay::serverSubtitle(context), QStringLiteral("经 VPN · 日本 · 东京"));
    context.vpnPlace.reset();
    EXPECT_EQ(SpeedtestDisplay::serverSubtitle(context), QStringLiteral("经 VPN"));
}

TEST(SpeedtestDisplay, HistoryRows) {
    const QTimeZone zone(8 * 3600);
    const Date now = dateFromUnixMilliseconds(QDateTime(QDate(2026, 3, 15), QTime(12, 0), zone).toMSecsSinceEpoch());
    const double nowSeconds = static_cast<double>(unixMilliseconds(now)) / 1000;
    SpeedtestModelState state;
    state.history = {
        speedtestDisplayEntry(nowSeconds - 30.5, "A", 85.34, 12.0, 1, true),
        speedtestDisplayEntry(nowSeconds - 3600, "B", std::nullopt, std::nullopt, std::nullopt, false),
        speedtestDisplayEntry(nowSeconds - 86400, "C", 5.0, std::nullopt, std::nullopt, std::nullopt),
    };
    const auto rows = SpeedtestDisplay::historyRows(state, now, zone);
    const std::vector<SpeedtestHistoryRow> want{
        {QString::number(static_cast<std::int64_t>(nowSeconds) - 31) + QStringLiteral(".5:A"), QStringLiteral("A"),
         QStringLiteral("刚刚 · 经 VPN"), QStringLiteral("↓85.3  ↑12.0"), SpeedtestTone::Success},
        {QString::number(static_cast<std::int64_t>(nowSeconds) - 3600) + QStringLiteral(".0:B"), QStringLiteral("B"),
         QStringLiteral("今天 11:00 · 未连接 VPN"), QStringLiteral("↓--  ↑--"), SpeedtestTone::Warning},
        {QString::number(static_cast<std::int64_t>(nowSeconds) - 86400) + QStringLiteral(".0:C"), QStringLiteral("C"),
         QStringLiteral("昨天 12:00"), QStringLiteral("↓5.0  ↑--"), SpeedtestTone::Secondary},
    };
    EXPECT_EQ(rows, want);
}

}  // namespace
}  // namespace qiv
