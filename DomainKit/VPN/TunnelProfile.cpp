#include "DomainKit/VPN/TunnelProfile.h"

#include "DomainKit/VPN/WordTable.h"

namespace qiv {
namespace {

using RoutingMode = TunnelProfile::RoutingMode;
using MatchReason = TunnelProfile::MatchReason;

constexpr WordTable<RoutingMode, 2> routingModeWords{{{
    {RoutingMode::Rule, "rule"},
    {RoutingMode::Global, "global"},
}}};

constexpr WordTable<MatchReason, 4> matchReasonWords{{{
    {MatchReason::Pinned, "pinned"},
    {MatchReason::Sticky, "sticky"},
    {MatchReason::LatencyHint, "latency_hint"},
    {MatchReason::BestScore, "best_score"},
}}};

}  // namespace

std::string_view toWire(RoutingMode mode) {
    return routingModeWords.word(mode);
}
template <>
std::optional<RoutingMode> fromWire<RoutingMode>(std::string_view word) {
    return routingModeWords.value(word);
}

std::string_view toWire(MatchReason reason) {
    return matchReasonWords.word(reason);
}
template <>
std::optional<MatchReason> fromWire<MatchReason>(std::string_view word) {
    return matchReasonWords.value(word);
}

}  // namespace qiv
