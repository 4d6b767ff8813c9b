#include "DomainKit/VPN/TunnelProfile.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

using RoutingMode = TunnelProfile::RoutingMode;
using MatchReason = TunnelProfile::MatchReason;

constexpr WordTable<RoutingMode, 2> routingModeWords{{{
    {RoutingMode::Rule, "rule"},
    {RoutingMode::Global, "global"},
}}};
static_assert(routingModeWords.isOneToOne());

constexpr WordTable<MatchReason, 4> matchReasonWords{{{
    {MatchReason::Pinned, "pinned"},
    {MatchReason::Sticky, "sticky"},
    {MatchReason::LatencyHint, "latency_hint"},
    {MatchReason::BestScore, "best_score"},
}}};
static_assert(matchReasonWords.isOneToOne());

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
