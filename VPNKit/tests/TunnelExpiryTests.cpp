#include "VPNKit/Health/TunnelExpiryPolicy.h"
#include "VPNKit/Health/TunnelExpiryTimer.h"

#include "CoreKit/JSONCoding.h"
#include "TestSupport/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

namespace Policy = TunnelExpiryPolicy;
using std::chrono::milliseconds;
using std::chrono::seconds;
constexpr auto expired = TunnelExpiryReason::ProfileExpired;

Date tunnelExpiryAt(const char* text) {
    return *JSONCoding::parseDate(text);
}

TEST(TunnelExpiryPolicy, LocalExpiryCarriesTheRemainingTimeOver) {
    // The server's clock is 30 s ahead of ours: its expiry is 30 s earlier here.
    EXPECT_EQ(
        Policy::localExpiry(tunnelExpiryAt("2026-01-01T12:00:00.000Z"), tunnelExpiryAt("2026-01-01T11:00:30.000Z"),
                            tunnelExpiryAt("2026-01-01T11:00:00.000Z")),
        tunnelExpiryAt("2026-01-01T11:59:30.000Z"));
}

TEST(TunnelExpiryPolicy, RemainingAndImmediate) {
    const Date expiry = tunnelExpiryAt("2026-01-01T12:00:00.000Z");
    struct Case {
        milliseconds before;
        milliseconds remaining;
        bool immediate;
    };
    const Case cases[] = {{seconds(10), seconds(10), false},
                          {milliseconds(1001), milliseconds(1001), false},
                          {seconds(1), seconds(1), true},
                          {seconds(0), seconds(0), true},
                          {seconds(-5), seconds(0), true}};
    for (const Case& c : cases) {
        EXPECT_EQ(Policy::remainingTime(expiry - c.before, expiry), c.remaining) << c.before.count();
        EXPECT_EQ(Policy::shouldDisconnectImmediately(expiry - c.before, expiry), c.immediate) << c.before.count();
    }
}

TEST(TunnelExpiryPolicy, AProfileExpiryNeverCutsOrRefuses) {
    const Date expiry = tunnelExpiryAt("2026-01-01T12:00:00.000Z");
    EXPECT_FALSE(Policy::isDisconnectDue(expired, expiry + std::chrono::hours(24 * 30), expiry));
    for (const milliseconds remaining : {seconds(-10), seconds(0), seconds(3600)}) {
        EXPECT_EQ(Policy::decision(expired, remaining), Policy::Decision::None);
        EXPECT_EQ(Policy::startRejection(expired, remaining), std::nullopt);
    }
    EXPECT_EQ(Policy::disconnectMessage(expired), "连接配置已过期");
}

TEST(TunnelExpiryTimer, ScheduleAndCancelDisarm) {
    test::ManualClock clock;
    std::vector<TunnelExpiryReason> fired;
    TunnelExpiryTimer timer(clock, [&](TunnelExpiryReason reason) { fired.push_back(reason); });
    EXPECT_FALSE(timer.isArmed()) << "a new timer is disarmed";

    timer.checkDeadline();
    EXPECT_EQ(timer.generation(), 0u) << "checking a disarmed timer does nothing";
    timer.cancel();
    EXPECT_EQ(timer.generation(), 1u) << "cancelling a disarmed timer only bumps the generation";

    for (const milliseconds remaining : {seconds(-1), seconds(0), seconds(60)}) {
        EXPECT_EQ(timer.schedule(expired, remaining), Policy::Decision::None);
        EXPECT_FALSE(timer.isArmed());
    }
    clock.advance(std::chrono::hours(1));
    timer.checkDeadline();
    EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace qiv
