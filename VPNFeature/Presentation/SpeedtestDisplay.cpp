#include "VPNFeature/Presentation/SpeedtestDisplay.h"

namespace qiv {

namespace {

using Phase = SpeedtestPhase;

bool isRunning(const SpeedtestModelState& state) {
    return state.phase == Phase::Running;
}

std::optional<SpeedtestStage> progressStage(const SpeedtestModelState& state) {
    if (!state.progress) return std::nullopt;
    return state.progress->stage;
}

// The progress's figure when it holds one; none while running; otherwise the latest test's.
template <class T>
std::optional<T> shown(const SpeedtestModelState& state, std::optional<T> SpeedtestProgress::*inProgress,
                       std::optional<T> SpeedtestHistoryEntry::*inEntry) {
    if (state.progress && (*state.progress).*inProgress) return (*state.progress).*inProgress;
    if (isRunning(state)) return std::nullopt;
    const auto latest = SpeedtestDisplay::latest(state);
    if (!latest) return std::nullopt;
    return (*latest).*inEntry;
}

std::optional<double> shownDownload(const SpeedtestModelState& state) {
    return shown(state, &SpeedtestProgress::downloadMbps, &SpeedtestHistoryEntry::downloadMbps);
}

std::optional<double> shownUpload(const SpeedtestModelState& state) {
    return shown(state, &SpeedtestProgress::uploadMbps, &SpeedtestHistoryEntry::uploadMbps);
}

std::optional<int> shownLoss(const SpeedtestModelState& state) {
    return shown(state, &SpeedtestProgress::lossPercent, &SpeedtestHistoryEntry::lossPercent);
}

}  // namespace

std::optional<SpeedtestHistoryEntry> SpeedtestDisplay::latest(const SpeedtestModelState& state) {
    if (state.result) return state.result;
    if (!state.history.empty()) return state.history.front();
    return std::nullopt;
}

std::vector<SpeedtestMetric> SpeedtestDisplay::metrics(const SpeedtestModelState& state) {
    using Kind = SpeedtestMetric::Kind;
    using Emphasis = SpeedtestMetric::Emphasis;
    const auto stage = progressStage(state);
    const auto download = shownDownload(state);
    const auto upload = shownUpload(state);
    const auto loss = shownLoss(state);
    const bool uploading = stage == SpeedtestStage::Upload;
    return {
        SpeedtestMetric{Kind::Download, QStringLiteral("↓ 下载"), SpeedtestFormat::mbps(download), download.has_value(),
                        download || stage == SpeedtestStage::Download ? Emphasis::Brand : Emphasis::None},
        SpeedtestMetric{Kind::Upload, QStringLiteral("↑ 上传"), SpeedtestFormat::mbps(upload), upload.has_value(),
                        uploading ? Emphasis::Brand : (upload ? Emphasis::Success : Emphasis::None)},
        SpeedtestMetric{Kind::Loss, QStringLiteral("丢包"),
                        loss ? QString::number(*loss) + QStringLiteral(" %") : QStringLiteral("-- %"), loss.has_value(),
                        Emphasis::None},
    };
}

double SpeedtestDisplay::readingMbps(const SpeedtestModelState& state) {
    if (progressStage(state) == SpeedtestStage::Upload) return shownUpload(state).value_or(0);
    return shownDownload(state).value_or(0);
}

bool SpeedtestDisplay::readoutIsActive(const SpeedtestModelState& state) {
    return isRunning(state) || latest(state).has_value();
}

std::optional<double> SpeedtestDisplay::needleMbps(const SpeedtestModelState& state) {
    if (isRunning(state)) {
        if (state.progress && state.progress->instantMbps) return state.progress->instantMbps;
        return readingMbps(state);
    }
    if (!latest(state)) return std::nullopt;
    return readingMbps(state);
}

QString SpeedtestDisplay::gaugeEndLabel(const SpeedtestModelState& state) {
    const auto needle = needleMbps(state);
    return needle && *needle > SpeedtestFormat::gaugeMax ? QStringLiteral("1000+") : QStringLiteral("1000");
}

QString SpeedtestDisplay::statusText(const SpeedtestModelState& state) {
    if (state.phase == Phase::Idle)
        return latest(state) ? QStringLiteral("点击重新测速，结果仅代表当前时段")
                             : QStringLiteral("点击开始测速，将依次测试丢包、下载与上传速度");
    return state.message.value_or(QString());
}

SpeedtestTone SpeedtestDisplay::statusTone(const SpeedtestModelState& state) {
    switch (state.phase) {
        case Phase::Idle:
        case Phase::Running: return SpeedtestTone::Secondary;
        case Phase::Completed: return SpeedtestTone::Success;
        case Phase::Failed: return SpeedtestTone::Danger;
        case Phase::Unavailable:
        case Phase::Interrupted: return SpeedtestTone::Muted;
    }
    return SpeedtestTone::Secondary;
}

QString SpeedtestDisplay::buttonTitle(const SpeedtestModelState& state) {
    if (isRunning(state)) return QStringLiteral("停止测速");
    if (state.phase == Phase::Idle && !latest(state)) return QStringLiteral("开始测速");
    return QStringLiteral("重新测速");
}

std::optional<SpeedtestServerOption> SpeedtestDisplay::displayedServer(const SpeedtestModelState& state) {
    if (state.preferredServerId) {
        for (const auto& option : state.serverOptions)
            if (option.id == *state.preferredServerId) return option;
        return std::nullopt;
    }
    if (state.phase == Phase::Running || state.phase == Phase::Completed) return state.testedServer;
    return std::nullopt;
}

QString SpeedtestDisplay::serverTitle(const SpeedtestModelState& state) {
    const auto server = displayedServer(state);
    return server ? QString::fromStdString(server->name) : QStringLiteral("自动选择测速服务器");
}

QString SpeedtestDisplay::serverSubtitle(const SpeedtestContext& context) {
    if (!context.viaVPN) return QStringLiteral("未连接 VPN · 本地网络");
    if (context.vpnPlace) return QStringLiteral("经 VPN · ") + *context.vpnPlace;
    return QStringLiteral("经 VPN");
}

QString SpeedtestDisplay::budgetTip(const SpeedtestModelState& state) {
    return QStringLiteral("测速最多消耗约 ") + SpeedtestFormat::budget(state.maxBytes.value_or(defaultMaxBytes)) +
           QStringLiteral(" 流量 · 结果仅代表当前时段");
}

std::vector<SpeedtestHistoryRow> SpeedtestDisplay::historyRows(const SpeedtestModelState& state, Date now,
                                                               const QTimeZone& timeZone) {
    std::vector<SpeedtestHistoryRow> rows;
    rows.reserve(state.history.size());
    for (const auto& entry : state.history) {
        QString subtitle = SpeedtestFormat::time(entry.at, now, timeZone);
        SpeedtestTone tone = SpeedtestTone::Secondary;
        if (entry.viaVPN) {
            subtitle += *entry.viaVPN ? QStringLiteral(" · 经 VPN") : QStringLiteral(" · 未连接 VPN");
            tone = *entry.viaVPN ? SpeedtestTone::Success : SpeedtestTone::Warning;
        }
        rows.push_back(SpeedtestHistoryRow{
            QString::fromStdString(entry.id()),
            QString::fromStdString(entry.serverName),
            subtitle,
            QStringLiteral("↓") + SpeedtestFormat::shortSpeed(entry.downloadMbps) + QStringLiteral("  ↑") +
                SpeedtestFormat::shortSpeed(entry.uploadMbps),
            tone,
        });
    }
    return rows;
}

}  // namespace qiv
