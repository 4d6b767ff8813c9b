#pragma once

#include "DomainKit/SpeedTest/SpeedtestHistoryEntry.h"
#include "DomainKit/SpeedTest/SpeedtestProgress.h"
#include "VPNFeature/State/SpeedtestServices.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// Where the speed test stands.
enum class SpeedtestPhase {
    Idle,
    Running,
    Completed,
    Failed,
    Unavailable,
    Interrupted,
};

// What the speed-test model publishes; every change redraws the page.
struct SpeedtestModelState {
    SpeedtestPhase phase = SpeedtestPhase::Idle;
    // The latest report of the running test.
    std::optional<SpeedtestProgress> progress;
    // The entry of the last completed test.
    std::optional<SpeedtestHistoryEntry> result;
    // Newest first, at most ten.
    std::vector<SpeedtestHistoryEntry> history;
    // The status line.
    std::optional<QString> message;
    // At most eight, in the server list's order.
    std::vector<SpeedtestServerOption> serverOptions;
    // None: the runner chooses.
    std::optional<std::string> preferredServerId;
    // The server the current or last test used.
    std::optional<SpeedtestServerOption> testedServer;
    // The byte cap of the last server list received.
    std::optional<std::int64_t> maxBytes;
    bool isLoadingServers = false;
    bool isConfirmingClear = false;

    bool operator==(const SpeedtestModelState&) const = default;
};

}  // namespace qiv
