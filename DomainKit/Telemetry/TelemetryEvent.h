#pragma once

#include "CoreKit/WireWord.h"

#include "CoreKit/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace qiv {

// One client telemetry event. Producers build it and hand it to the telemetry
// repository, which uploads it in batches. The event names and property keys
// reach the backend verbatim.
struct TelemetryEvent {
    // Declaration order is the order of allEventTypes().
    enum class EventType {
        AppLaunch,                 // "app_launch"
        AppForeground,             // "app_foreground"
        VpnConnectAttempt,         // "vpn_connect_attempt"
        VpnConnectSuccess,         // "vpn_connect_success"
        VpnConnectFail,            // "vpn_connect_fail"
        VpnDisconnect,             // "vpn_disconnect"
        SearchSubmitted,           // "search_submitted"
        SysextApproval,            // "sysext_approval"
        TunnelServiceUnavailable,  // "tunnel_service_unavailable"
        PromotionImpression,       // "promotion_impression"
        PromotionClick,            // "promotion_click"
        AppUsage,                  // "app_usage"
        VpnUsage,                  // "vpn_usage"
        VpnHealthObserved,         // "vpn_health_observed"
        VpnRecoveryStarted,        // "vpn_recovery_started"
        VpnRecoverySucceeded,      // "vpn_recovery_succeeded"
        VpnRecoveryFailed,         // "vpn_recovery_failed"
    };
    static const std::array<EventType, 17>& allEventTypes();

    // A property keeps its case: nothing converts between text, integer,
    // double and flag. Pass integers as std::int64_t-compatible signed values.
    using PropValue = std::variant<std::string, std::int64_t, double, bool>;
    using Props = std::map<std::string, PropValue>;

    // The property keys the backend accepts. Producers name properties only
    // through these constants.
    struct PropKey {
        PropKey() = delete;

        static constexpr const char* nodeId = "node_id";
        static constexpr const char* durationMs = "duration_ms";
        static constexpr const char* errorCode = "error_code";
        static constexpr const char* errorDomain = "error_domain";
        static constexpr const char* networkType = "network_type";
        static constexpr const char* trigger = "trigger";
        static constexpr const char* matchMode = "match_mode";
        static constexpr const char* matchReason = "match_reason";
        static constexpr const char* queryLength = "query_length";
        static constexpr const char* approvalState = "approval_state";
        static constexpr const char* serviceState = "service_state";
        static constexpr const char* promotionId = "promotion_id";
        static constexpr const char* promotionPlacement = "promotion_placement";
        static constexpr const char* configId = "config_id";
        static constexpr const char* fromNodeId = "from_node_id";
        static constexpr const char* toNodeId = "to_node_id";
        static constexpr const char* recoveryReason = "recovery_reason";
        static constexpr const char* recoveryState = "recovery_state";
        static constexpr const char* generation = "generation";
        static constexpr const char* probeStage = "probe_stage";
        static constexpr const char* probeOutcome = "probe_outcome";

        // Exactly the 21 keys above.
        static const std::set<std::string>& allowed();
    };

    static constexpr std::size_t maxProps = 20;
    // In user-perceived characters.
    static constexpr std::size_t maxStringLength = 256;

    // Stores `props` sanitized; the other fields unchanged.
    TelemetryEvent(std::string eventId, EventType type, Date ts, std::optional<std::string> sessionId, Props props);

    // Keeps allowed keys only, in ascending key order, at most maxProps of them;
    // cuts texts to maxStringLength characters; drops doubles that are not finite
    // numbers, which JSON cannot carry. Pure; never fails.
    static Props sanitize(const Props& props);

    // Unique per event; lowercase UUID text from the producer.
    std::string eventId;
    EventType type;
    Date ts;
    // Left empty by producers; the upload fills in the application session.
    std::optional<std::string> sessionId;
    // Sanitized by the constructor only; assigning later stores the map as given.
    Props props;

    bool operator==(const TelemetryEvent&) const = default;
};

std::string_view toWire(TelemetryEvent::EventType type);

// Exact, case-sensitive match of one of the 17 wire names; anything else gives nothing.
template <>
std::optional<TelemetryEvent::EventType> fromWire<TelemetryEvent::EventType>(std::string_view word);

}  // namespace qiv
