#include "DomainKit/Telemetry/TelemetryEvent.h"

#include "CoreKit/Unicode.h"

#include <gtest/gtest.h>

#include <limits>

namespace qiv {
namespace {

using EventType = TelemetryEvent::EventType;
using PropKey = TelemetryEvent::PropKey;
using Props = TelemetryEvent::Props;

std::string repeated(std::string_view unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// The allowed keys in ascending order.
const std::vector<std::string> sortedAllowedKeys = {
    "approval_state", "config_id",       "duration_ms",    "error_code",    "error_domain",
    "from_node_id",   "generation",      "match_mode",     "match_reason",  "network_type",
    "node_id",        "probe_outcome",   "probe_stage",    "promotion_id",  "promotion_placement",
    "query_length",   "recovery_reason", "recovery_state", "service_state", "to_node_id",
    "trigger",
};

TEST(TelemetryEventType, WireNamesInDeclarationOrder) {
    const std::vector<std::string_view> names = {
        "app_launch",
        "app_foreground",
        "vpn_connect_attempt",
        "vpn_connect_success",
        "vpn_connect_fail",
        "vpn_disconnect",
        "search_submitted",
        "sysext_approval",
        "tunnel_service_unavailable",
        "promotion_impression",
        "promotion_click",
        "app_usage",
        "vpn_usage",
        "vpn_health_observed",
        "vpn_recovery_started",
        "vpn_recovery_succeeded",
        "vpn_recovery_failed",
    };
    const auto& all = TelemetryEvent::allEventTypes();
    ASSERT_EQ(all.size(), names.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
        EXPECT_EQ(toWire(all[i]), names[i]);
        EXPECT_EQ(fromWire<EventType>(names[i]), all[i]);
    }
}

TEST(TelemetryEventType, OnlyExactWireNamesParse) {
    EXPECT_EQ(fromWire<EventType>("vpn_usage"), EventType::VpnUsage);
    for (const std::string_view word : {"VPN_USAGE", "", "vpnUsage", "vpn_usage ", "unknown"}) {
        EXPECT_EQ(fromWire<EventType>(word), std::nullopt) << word;
    }
}

TEST(TelemetryPropKey, AllowedHoldsExactlyTheConstants) {
    const std::set<std::string> constants = {
        PropKey::nodeId,
        PropKey::durationMs,
        PropKey::errorCode,
        PropKey::errorDomain,
        PropKey::networkType,
        PropKey::trigger,
        PropKey::matchMode,
        PropKey::matchReason,
        PropKey::queryLength,
        PropKey::approvalState,
        PropKey::serviceState,
        PropKey::promotionId,
        PropKey::promotionPlacement,
        PropKey::configId,
        PropKey::fromNodeId,
        PropKey::toNodeId,
        PropKey::recoveryReason,
        PropKey::recoveryState,
        PropKey::generation,
        PropKey::probeStage,
        PropKey::probeOutcome,
    };
    EXPECT_EQ(PropKey::allowed(), constants);
    EXPECT_EQ(PropKey::allowed(), std::set<std::string>(sortedAllowedKeys.begin(), sortedAllowedKeys.end()));
}

TEST(TelemetrySanitize, DropsKeysOutsideTheAllowedSet) {
    EXPECT_TRUE(TelemetryEvent::sanitize({}).empty());
    EXPECT_TRUE(
        TelemetryEvent::sanitize({{"foo", "x"}, {"Node_ID", "x"}, {"node-id", "x"}, {"", "x"}, {"node_id ", "x"}})
            .empty());
    const Props mixed = {{"foo", "x"}, {PropKey::nodeId, "n1"}, {"NODE_ID", "n2"}};
    EXPECT_EQ(TelemetryEvent::sanitize(mixed), (Props{{"node_id", "n1"}}));
}

TEST(TelemetrySanitize, CutsTextToTwoHundredFiftySixCharacters) {
    const auto exact = repeated("a", 256);
    const auto longer = repeated("a", 257);
    const auto emoji = repeated("\U0001F600", 300);
    // A letter with a combining mark is one character of three bytes.
    const auto accented = repeated("e\u0301", 257);

    const auto result = TelemetryEvent::sanitize({{PropKey::nodeId, exact},
                                                  {PropKey::errorCode, longer},
                                                  {PropKey::trigger, emoji},
                                                  {PropKey::errorDomain, accented},
                                                  {PropKey::configId, "短"}});
    EXPECT_EQ(std::get<std::string>(result.at(PropKey::nodeId)), exact);
    EXPECT_EQ(std::get<std::string>(result.at(PropKey::errorCode)), repeated("a", 256));
    EXPECT_EQ(std::get<std::string>(result.at(PropKey::trigger)), repeated("\U0001F600", 256));
    EXPECT_EQ(std::get<std::string>(result.at(PropKey::errorDomain)), repeated("e\u0301", 256));
    EXPECT_EQ(std::get<std::string>(result.at(PropKey::configId)), "短");
}

TEST(TelemetrySanitize, OtherValuesKeepTheirCaseAndValue) {
    const Props props = {
        {PropKey::durationMs, std::int64_t{std::numeric_limits<std::int64_t>::max()}},
        {PropKey::generation, std::int64_t{std::numeric_limits<std::int64_t>::min()}},
        {PropKey::queryLength, 1e300},
        {PropKey::probeStage, -0.0},
        {PropKey::probeOutcome, std::numeric_limits<double>::denorm_min()},
        {PropKey::approvalState, false},
        {PropKey::serviceState, true},
        {PropKey::matchMode, "1"},  // text stays text
    };
    const auto result = TelemetryEvent::sanitize(props);
    EXPECT_EQ(result, props);
    EXPECT_TRUE(std::holds_alternative<std::string>(result.at(PropKey::matchMode)));
    EXPECT_TRUE(std::holds_alternative<bool>(result.at(PropKey::approvalState)));
}

// JSON has no form for these; one of them would make a whole upload batch fail.
TEST(TelemetrySanitize, DropsDoublesThatAreNotFiniteNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Props props = {
        {PropKey::durationMs, nan},
        {PropKey::queryLength, inf},
        {PropKey::generation, -inf},
        {PropKey::probeOutcome, 2.5},
        {PropKey::probeStage, std::numeric_limits<double>::max()},
    };
    EXPECT_EQ(TelemetryEvent::sanitize(props),
              (Props{{PropKey::probeOutcome, 2.5}, {PropKey::probeStage, std::numeric_limits<double>::max()}}));
}

TEST(TelemetrySanitize, KeepsTheTwentyAllowedKeysThatSortFirst) {
    Props all;
    for (const auto& key : sortedAllowedKeys) {
        all.emplace(key, key);
    }
    const auto result = TelemetryEvent::sanitize(all);
    EXPECT_EQ(result.size(), TelemetryEvent::maxProps);
    EXPECT_FALSE(result.contains("trigger"));

    // Five disallowed keys among them do not take any of the twenty places.
    Props mixed;
    for (std::size_t i = 0; i < 20; ++i) {
        mixed.emplace(sortedAllowedKeys[i], std::int64_t(i));
    }
    for (const char* key : {"a", "aa_extra", "m", "Trigger", "zzz"}) {
        mixed.emplace(key, true);
    }
    ASSERT_EQ(mixed.size(), 25u);
    const auto kept = TelemetryEvent::sanitize(mixed);
    EXPECT_EQ(kept.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(kept.at(sortedAllowedKeys[i]), TelemetryEvent::PropValue(std::int64_t(i)));
    }
}

TEST(TelemetrySanitize, DroppedValuesLeaveTheirPlaceToTheNextKey) {
    Props all;
    for (const auto& key : sortedAllowedKeys) {
        all.emplace(key, std::int64_t{1});
    }
    all[PropKey::configId] = std::numeric_limits<double>::quiet_NaN();
    const auto result = TelemetryEvent::sanitize(all);
    EXPECT_EQ(result.size(), 20u);
    EXPECT_FALSE(result.contains(PropKey::configId));
    EXPECT_TRUE(result.contains(PropKey::trigger));
}

TEST(TelemetryEvent, ConstructorSanitizesButAssignmentDoesNot) {
    const auto ts = dateFromUnixMilliseconds(1'700'000'000'123);
    TelemetryEvent event("6f1d2c3a-0000-4000-8000-000000000001", EventType::VpnConnectFail, ts, std::nullopt,
                         {{PropKey::errorCode, "network"}, {"password", "secret"}, {"Error_Code", "x"}});
    EXPECT_EQ(event.eventId, "6f1d2c3a-0000-4000-8000-000000000001");
    EXPECT_EQ(event.type, EventType::VpnConnectFail);
    EXPECT_EQ(event.ts, ts);
    EXPECT_EQ(event.sessionId, std::nullopt);
    EXPECT_EQ(event.props, (Props{{PropKey::errorCode, "network"}}));

    const Props assigned = {{"anything", repeated("x", 400)}};
    event.props = assigned;
    EXPECT_EQ(event.props, assigned);
}

TEST(TelemetryEvent, EqualityCoversEveryField) {
    const auto ts = dateFromUnixMilliseconds(1'000);
    const TelemetryEvent base("id", EventType::AppLaunch, ts, "s1", {{PropKey::trigger, "cold"}});
    EXPECT_EQ(base, TelemetryEvent("id", EventType::AppLaunch, ts, "s1", {{PropKey::trigger, "cold"}}));

    auto other = base;
    other.eventId = "id2";
    EXPECT_NE(base, other);
    other = base;
    other.type = EventType::AppForeground;
    EXPECT_NE(base, other);
    other = base;
    other.ts += std::chrono::milliseconds(1);
    EXPECT_NE(base, other);
    other = base;
    other.sessionId.reset();
    EXPECT_NE(base, other);
    other = base;
    other.props[PropKey::trigger] = std::int64_t{1};
    EXPECT_NE(base, other);
}

}  // namespace
}  // namespace qiv
