#pragma once

#include "VPNFeature/Presentation/SpeedtestFormat.h"
#include "VPNFeature/State/SpeedtestModelState.h"

#include <QtCore/QTimeZone>

#include <optional>
#include <vector>

namespace qiv {

// What the speed-test page shows, derived afresh from the model's published
// state (and, for the server line, its context). Pure; the model's getters
// of the same names forward here.
struct SpeedtestDisplay {
    // The byte cap shown while no server list has given one.
    static constexpr std::int64_t defaultMaxBytes = 20'000'000;

    // The running result, else the newest history entry.
    static std::optional<SpeedtestHistoryEntry> latest(const SpeedtestModelState& state);
    // Download, upload and loss, in that order.
    static std::vector<SpeedtestMetric> metrics(const SpeedtestModelState& state);
    // The big number under the gauge.
    static double readingMbps(const SpeedtestModelState& state);
    static bool readoutIsActive(const SpeedtestModelState& state);
    // None: the gauge shows no needle.
    static std::optional<double> needleMbps(const SpeedtestModelState& state);
    static QString gaugeEndLabel(const SpeedtestModelState& state);
    static QString statusText(const SpeedtestModelState& state);
    static SpeedtestTone statusTone(const SpeedtestModelState& state);
    static QString buttonTitle(const SpeedtestModelState& state);
    static bool buttonIsStop(const SpeedtestModelState& state) { return state.phase == SpeedtestPhase::Running; }
    static bool canChangeServer(const SpeedtestModelState& state) { return state.phase != SpeedtestPhase::Running; }
    static std::optional<SpeedtestServerOption> displayedServer(const SpeedtestModelState& state);
    static QString serverTitle(const SpeedtestModelState& state);
    static QString serverSubtitle(const SpeedtestContext& context);
    static QString budgetTip(const SpeedtestModelState& state);
    // Newest first; `now` ages the time labels.
    static std::vector<SpeedtestHistoryRow> historyRows(const SpeedtestModelState& state, Date now,
                                                        const QTimeZone& timeZone);
};

}  // namespace qiv
