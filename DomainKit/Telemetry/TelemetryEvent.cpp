#include "DomainKit/Telemetry/TelemetryEvent.h"

#include "CoreKit/Unicode.h"
#include "CoreKit/WordTable.h"

#include <cmath>
#include <utility>

namespace qiv {
namespace {

using EventType = TelemetryEvent::EventType;

constexpr WordTable<EventType, 17> wireNames{{{
    {EventType::AppLaunch, "app_launch"},
    {EventType::AppForeground, "app_foreground"},
    {EventType::VpnConnectAttempt, "vpn_connect_attempt"},
    {EventType::VpnConnectSuccess, "vpn_connect_success"},
    {EventType::VpnConnectFail, "vpn_connect_fail"},
    {EventType::VpnDisconnect, "vpn_disconnect"},
    {EventType::SearchSubmitted, "search_submitted"},
    {EventType::SysextApproval, "sysext_approval"},
    {EventType::TunnelServiceUnavailable, "tunnel_service_unavailable"},
    {EventType::PromotionImpression, "promotion_impression"},
    {EventType::PromotionClick, "promotion_click"},
    {EventType::AppUsage, "app_usage"},
    {EventType::VpnUsage, "vpn_usage"},
    {EventType::VpnHealthObserved, "vpn_health_observed"},
    {EventType::VpnRecoveryStarted, "vpn_recovery_started"},
    {EventType::VpnRecoverySucceeded, "vpn_recovery_succeeded"},
    {EventType::VpnRecoveryFailed, "vpn_recovery_failed"},
}}};
static_assert(wireNames.isOneToOne());

// Text cut to at most maxStringLength user-perceived characters; other values
// unchanged. Nothing when the value cannot be uploaded at all.
std::optional<TelemetryEvent::PropValue> sanitizedValue(const TelemetryEvent::PropValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        // A text of no more bytes than the limit cannot have more characters.
        if (text->size() > TelemetryEvent::maxStringLength) {
            return unicode::graphemePrefix(*text, TelemetryEvent::maxStringLength);
        }
        return value;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        // NaN and the infinities have no JSON form: one of them would make the
        // whole upload batch fail to encode.
        if (!std::isfinite(*number)) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

const std::array<EventType, 17>& TelemetryEvent::allEventTypes() {
    static const std::array<EventType, 17> all = [] {
        std::array<EventType, 17> types{};
        for (std::size_t i = 0; i < wireNames.entries.size(); ++i) {
            types[i] = wireNames.entries[i].first;
        }
        return types;
    }();
    return all;
}

const std::set<std::string>& TelemetryEvent::PropKey::allowed() {
    // A function-local static: concurrent first uses build it exactly once.
    static const std::set<std::string> keys{
        nodeId,         durationMs,    errorCode,    errorDomain, networkType,        trigger,  matchMode,  matchReason,
        queryLength,    approvalState, serviceState, promotionId, promotionPlacement, configId, fromNodeId, toNodeId,
        recoveryReason, recoveryState, generation,   probeStage,  probeOutcome,
    };
    return keys;
}

TelemetryEvent::TelemetryEvent(std::string eventId, EventType type, Date ts, std::optional<std::string> sessionId,
                               Props props)
    : eventId(std::move(eventId)), type(type), ts(ts), sessionId(std::move(sessionId)), props(sanitize(props)) {}

TelemetryEvent::Props TelemetryEvent::sanitize(const Props& props) {
    const auto& allowedKeys = PropKey::allowed();
    Props result;
    // The map walks its keys in ascending byte order, so the limit keeps the
    // allowed keys that sort first.
    for (const auto& [key, value] : props) {
        if (result.size() == maxProps) {
            break;
        }
        if (!allowedKeys.contains(key)) {
            continue;
        }
        if (auto kept = sanitizedValue(value)) {
            result.emplace(key, std::move(*kept));
        }
    }
    return result;
}

std::string_view toWire(TelemetryEvent::EventType type) {
    return wireNames.word(type);
}

template <>
std::optional<TelemetryEvent::EventType> fromWire<TelemetryEvent::EventType>(std::string_view word) {
    return wireNames.value(word);
}

}  // namespace qiv
