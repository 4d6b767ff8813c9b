#include "DomainKit/VPN/ProbeTargets.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(ProbeTargets, ExpiredFromItsExpiryInstantOn) {
    const Date expiry = dateFromUnixMilliseconds(1'700'000'000'000);
    const ProbeTargets targets{{{"n-1", "probe.example.com", 443}}, expiry};
    EXPECT_FALSE(targets.isExpired(expiry - std::chrono::milliseconds(1)));
    EXPECT_TRUE(targets.isExpired(expiry)) << "at the expiry instant the list is stale";
    EXPECT_TRUE(targets.isExpired(expiry + std::chrono::hours(1)));
}

TEST(ProbeTargets, AnEmptyListExpiresLikeAnyOther) {
    const Date expiry = dateFromUnixMilliseconds(0);
    EXPECT_TRUE((ProbeTargets{{}, expiry}).isExpired(expiry));
    EXPECT_FALSE((ProbeTargets{{}, expiry}).isExpired(expiry - std::chrono::seconds(1)));
}

}  // namespace
}  // namespace qiv
