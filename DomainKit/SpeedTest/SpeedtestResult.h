#pragma once

#include <optional>
#include <string>

namespace qiv {

// The figures of a finished test.
struct SpeedtestResult {
    std::string serverId;
    std::string serverName;
    std::optional<double> downloadMbps = std::nullopt;
    // None when the download used up the byte budget.
    std::optional<double> uploadMbps = std::nullopt;
    std::optional<int> lossPercent = std::nullopt;

    bool operator==(const SpeedtestResult&) const = default;
};

}  // namespace qiv
