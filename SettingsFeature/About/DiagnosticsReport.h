#pragma once

#include "SettingsFeature/About/DiagnosticsSnapshot.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qiv {

// The text of the diagnostics ticket: a JSON object of the version, build,
// platform, system version and the snapshot's VPN facts, one member per line
// in ascending key order. Nothing else ever enters it.
class DiagnosticsReport {
public:
    DiagnosticsReport() = delete;

    // The platform word the backend knows this client by.
    static constexpr const char* platform = "macos";

    // "{}" when the members cannot be written (text that is not UTF-8); cut
    // to `maxCodePoints` scalars without splitting a character.
    static std::string text(std::string_view appVersion, std::string_view appBuild, std::string_view osVersion,
                            const DiagnosticsSnapshot& snapshot, std::size_t maxCodePoints);
};

}  // namespace qiv
