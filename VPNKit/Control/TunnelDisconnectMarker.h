#pragma once

#include "CoreKit/Types.h"
#include "VPNKit/Health/TunnelHealthVerdict.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qiv {

struct SharedTunnelConfig;

// Why the tunnel side cut a tunnel, for which configuration and credential, so
// that a rejected credential or a retired node is not started again and an
// unreachable node not for a while. A new configuration is never blocked.
struct TunnelDisconnectMarker {
    // One to one with TunnelHealthVerdict, by name and order.
    enum class Kind { Invalid, Retired, Unreachable };

    static constexpr std::chrono::seconds unreachableLifetime{600};
    static constexpr std::chrono::seconds futureTolerance{60};

    Kind kind = Kind::Invalid;
    std::string configId;
    std::string credentialFingerprint;
    Date writtenAt{};

    static TunnelDisconnectMarker make(Kind kind, const SharedTunnelConfig& config, Date writtenAt);

    // Why this marker forbids starting the configuration now, if it does.
    std::optional<TunnelHealthVerdict> startRejection(const SharedTunnelConfig& config, Date now) const;
    bool blocksStart(const SharedTunnelConfig& config, Date now) const {
        return startRejection(config, now).has_value();
    }

    // {"configId", "credentialFingerprint", "kind", "writtenAt"}.
    std::string encoded() const;
    // Every key required; nothing for anything else. Never throws.
    static std::optional<TunnelDisconnectMarker> decode(std::string_view text);

    bool operator==(const TunnelDisconnectMarker&) const = default;
};

std::string_view toWire(TunnelDisconnectMarker::Kind kind);
TunnelDisconnectMarker::Kind markerKind(TunnelHealthVerdict verdict);

}  // namespace qiv
