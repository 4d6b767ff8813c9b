#include "DomainKit/VPN/TunnelRequest.h"

#include "CoreKit/WordTable.h"

#include <algorithm>
#include <set>

namespace qiv {
namespace {

constexpr WordTable<TunnelMode, 2> modeWords{{{
    {TunnelMode::Auto, "auto"},
    {TunnelMode::Pinned, "pinned"},
}}};
static_assert(modeWords.isOneToOne());

}  // namespace

std::string_view toWire(TunnelMode mode) {
    return modeWords.word(mode);
}
template <>
std::optional<TunnelMode> fromWire<TunnelMode>(std::string_view word) {
    return modeWords.value(word);
}

TunnelRequest TunnelRequest::automatic(const std::vector<std::string>& excluding,
                                       const std::vector<LatencyHint>& latencyHints) {
    TunnelRequest request;
    request.mode = TunnelMode::Auto;

    std::set<std::string, std::less<>> avoided;
    for (const std::string& id : excluding) {
        if (id.empty() || !avoided.insert(id).second) continue;
        if (request.excludeNodeIds.size() < maxExcludedNodes) request.excludeNodeIds.push_back(id);
    }

    for (const LatencyHint& hint : latencyHints) {
        if (!avoided.contains(hint.nodeId)) request.latencyHints.push_back(hint);
    }
    std::stable_sort(request.latencyHints.begin(), request.latencyHints.end(),
                     [](const LatencyHint& a, const LatencyHint& b) { return a.rttMs < b.rttMs; });
    if (request.latencyHints.size() > maxLatencyHints) request.latencyHints.resize(maxLatencyHints);
    return request;
}

}  // namespace qiv
