#pragma once

#include "DomainKit/SpeedTest/SpeedtestStage.h"

#include <optional>
#include <string>

namespace qiv {

// What a running test reports after each step and each transfer sample.
struct SpeedtestProgress {
    SpeedtestStage stage = SpeedtestStage::Connecting;
    // The chosen server's name; none while connecting.
    std::optional<std::string> serverName = std::nullopt;
    // The average since the download began, then the final download speed.
    std::optional<double> downloadMbps = std::nullopt;
    // The same for the upload.
    std::optional<double> uploadMbps = std::nullopt;
    // None until measured, and for good when the loss test was skipped or gave nothing.
    std::optional<int> lossPercent = std::nullopt;
    // The speed since the previous sample of the running transfer; none
    // outside the transfers.
    std::optional<double> instantMbps = std::nullopt;

    bool operator==(const SpeedtestProgress&) const = default;
};

}  // namespace qiv
