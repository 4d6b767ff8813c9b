#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using Phase = VPNHomeModel::Phase;

struct VPNModelTiming : VPNModelFixture {
    int changes = 0;

    void bringUp() {
        build();
        QObject::connect(model.get(), &VPNHomeModel::changed, [this] { ++changes; });
        tunnel.summary = runningSummary("n1");
        (void)model->start();
        nodes.profiles.push_back(tunnelProfile(nodeOf("n1")));
        model->connection().connect(false, "user");
        advance(1s);
        ASSERT_EQ(state().phase, Phase::connected());
    }
};

TEST_F(VPNModelTiming, TwoExitIPFetchesInARowOnlyTheLatestWrites) {
    nodes.exitIPDelay = 2s;
    nodes.exitIPs = {"first", "second"};
    bringUp();  // the connected path starts the first fetch
    EXPECT_TRUE(places().isFetchingExitIP);
    advance(500ms);
    model->connection().refreshExitIP();
    advance(1600ms);  // the first fetch's answer is due now: it is dropped
    EXPECT_TRUE(places().isFetchingExitIP);
    EXPECT_EQ(places().exitIP, std::nullopt);
    advance(1s);
    EXPECT_FALSE(places().isFetchingExitIP);
    EXPECT_EQ(places().exitIP.value_or(ExitIP{}).ipMasked, "second");
}

TEST_F(VPNModelTiming, StopDuringAFetchLeavesNoFlagBehind) {
    nodes.exitIPDelay = 2s;
    bringUp();
    ASSERT_TRUE(places().isFetchingExitIP);
    model->stop();
    EXPECT_FALSE(places().isFetchingExitIP);
    advance(3s);
    EXPECT_FALSE(places().isFetchingExitIP);
    EXPECT_EQ(places().exitIP, std::nullopt);
}

TEST_F(VPNModelTiming, SignOutDuringAFetchLeavesNoFlagBehind) {
    nodes.exitIPDelay = 2s;
    bringUp();
    model->resetForSignOut(false);
    EXPECT_FALSE(places().isFetchingExitIP);
    advance(3s);
    EXPECT_FALSE(places().isFetchingExitIP);
    EXPECT_EQ(places().exitIP, std::nullopt);
}

TEST_F(VPNModelTiming, FetchEndingAfterADisconnectWritesNothing) {
    nodes.exitIPDelay = 2s;
    bringUp();
    tunnel.report(VPNStatus::disconnected());
    settle();
    ASSERT_EQ(state().phase, Phase::idle());
    advance(3s);
    EXPECT_FALSE(places().isFetchingExitIP);
    EXPECT_EQ(places().exitIP, std::nullopt);
}

TEST_F(VPNModelTiming, TheRateLimitDeadlineIsPublished) {
    build();
    QObject::connect(model.get(), &VPNHomeModel::changed, [this] { ++changes; });
    nodes.profiles.push_back(std::make_exception_ptr(DomainError::rateLimited(30, std::nullopt)));
    model->connection().connect(false, "user");
    advance(1s);
    ASSERT_TRUE(model->connection().isRateLimited());
    const int before = changes;
    advance(28s, 1s);
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(model->connection().isRateLimited());
    advance(2s, 1s);
    EXPECT_FALSE(model->connection().isRateLimited());
    EXPECT_EQ(changes, before + 1);

    // A sign-out forgets the limit; its timer publishes nothing later.
    nodes.profiles.push_back(std::make_exception_ptr(DomainError::rateLimited(30, std::nullopt)));
    model->connection().connect(false, "user");
    advance(1s);
    model->resetForSignOut(false);
    const int afterReset = changes;
    advance(40s, 1s);
    EXPECT_EQ(changes, afterReset);
}

}  // namespace
}  // namespace qiv::test
