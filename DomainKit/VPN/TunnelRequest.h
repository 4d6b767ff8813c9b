#pragma once

#include "CoreKit/WireWord.h"
#include "DomainKit/VPN/LatencyHint.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// How the node of a connection is chosen: by the backend, or the account's pin.
enum class TunnelMode {
    Auto,    // "auto"
    Pinned,  // "pinned"
};

std::string_view toWire(TunnelMode mode);
// Exact match of the two words; any other word gives nothing.
template <>
std::optional<TunnelMode> fromWire<TunnelMode>(std::string_view word);

// What the client asks for when it fetches a tunnel profile.
struct TunnelRequest {
    static constexpr std::size_t maxExcludedNodes = 10;
    static constexpr std::size_t maxLatencyHints = 20;

    TunnelMode mode = TunnelMode::Auto;
    std::vector<std::string> excludeNodeIds;
    std::vector<LatencyHint> latencyHints;

    // An automatic request: the first `maxExcludedNodes` distinct, non-empty
    // ids in the given order; the hints sorted by round-trip time (ties keep
    // their order), without those for any node the caller excluded (even one
    // beyond the limit: a node to avoid is never offered as fast), at most
    // `maxLatencyHints` of them.
    static TunnelRequest automatic(const std::vector<std::string>& excluding = {},
                                   const std::vector<LatencyHint>& latencyHints = {});

    // The request of a pinned connect: the backend takes the account's pin, so
    // nothing is excluded and no hints are sent.
    static TunnelRequest pinned() {
        TunnelRequest request;
        request.mode = TunnelMode::Pinned;
        return request;
    }

    bool operator==(const TunnelRequest&) const = default;
};

}  // namespace qiv
