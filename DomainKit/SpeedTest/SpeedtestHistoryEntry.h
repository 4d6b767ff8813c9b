#pragma once

#include "CoreKit/Types.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

class JSONValueReader;

// One completed speed test, as the history keeps it.
//
// Stored as an object with the members "at", "serverName", "countryCode",
// "downloadMbps", "uploadMbps", "lossPercent" and "viaVPN" (never converted to
// snake case, whatever key mode the surrounding coding uses). "at" and "serverName" are required; the others are left
// out when absent and read as absent when missing or null. "at" is a number of seconds (with fraction) since 2001-01-01
// 00:00:00 UTC, the form the stored history has always had, not the text form of the system's other dates.
struct SpeedtestHistoryEntry {
    Date at{};
    std::string serverName;
    // None when the result's server was not in that run's list.
    std::optional<std::string> countryCode = std::nullopt;
    std::optional<double> downloadMbps = std::nullopt;
    std::optional<double> uploadMbps = std::nullopt;
    std::optional<int> lossPercent = std::nullopt;
    // Always set by the speed test; older entries may lack it.
    std::optional<bool> viaVPN = std::nullopt;

    // The seconds of `at` since 1970 in the shortest form that reads back the
    // same, always with a fraction, then ":" and the server name: "1000.5:A",
    // "1000.0:A". Tests of the same instant on the same server share it.
    std::string id() const;

    nlohmann::json toJSON(bool snakeCaseKeys) const;
    static SpeedtestHistoryEntry fromJSON(const JSONValueReader& value);

    bool operator==(const SpeedtestHistoryEntry&) const = default;
};

}  // namespace qiv
