#pragma once

#include <optional>
#include <string>

namespace qiv {

// The VPN facts of a diagnostics report. Never the error's message itself:
// only the stable code derived from it.
struct DiagnosticsSnapshot {
    // "idle", "connecting", "connected", "disconnecting", "unknown", or
    // "unavailable" without a VPN feature.
    std::string vpnState = "unknown";
    // None while the authorization is undetermined.
    std::optional<bool> vpnAuthorized;
    std::optional<std::string> lastErrorCode;

    // `lastErrorCode` from the message the VPN page shows, when there is one.
    static DiagnosticsSnapshot make(std::string vpnState, std::optional<bool> vpnAuthorized,
                                    const std::optional<std::string>& lastErrorMessage);

    bool operator==(const DiagnosticsSnapshot&) const = default;
};

}  // namespace qiv
