#include "DomainKit/VPN/TunnelModeResolver.h"

#include "VPNFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;

struct ResolverFixture : ::testing::Test {
    ManualClock clock;
    FakeNodeRepository nodes{clock};
    FakePinnedScopeCache cache;
    UserProfile user = [] {
        UserProfile profile;
        profile.uid = "u1";
        return profile;
    }();

    ResolvedTunnelMode resolve(bool forceAuto = false, PinnedScopeCache* withCache = nullptr) {
        return runTask(TunnelModeResolver::resolve(user, nodes, withCache, forceAuto));
    }
};

TEST_F(ResolverFixture, ForceAutoAsksNobodyAndWritesNothing) {
    nodes.pinAnswer = PinnedScope{PinScope::Node, "n9", {}, {}};
    EXPECT_EQ(resolve(true, &cache), (ResolvedTunnelMode{TunnelMode::Auto, std::nullopt}));
    EXPECT_EQ(nodes.pinFetches, 0);
    EXPECT_EQ(cache.reads + cache.saves, 0);
}

TEST_F(ResolverFixture, BackendPinIsStoredThenUsed) {
    struct Case {
        std::optional<PinnedScope> pin;
        ResolvedTunnelMode expected;
    };
    const Case cases[] = {
        {std::nullopt, {TunnelMode::Auto, std::nullopt}},
        {PinnedScope{PinScope::Node, "n9", {}, {}}, {TunnelMode::Pinned, "n9"}},
        {PinnedScope{PinScope::Country, "n9", "JP", {}}, {TunnelMode::Pinned, std::nullopt}},
        {PinnedScope{PinScope::Province, {}, {}, "GD"}, {TunnelMode::Pinned, std::nullopt}},
        {PinnedScope{PinScope::Unknown, {}, {}, {}}, {TunnelMode::Pinned, std::nullopt}},
    };
    for (const Case& c : cases) {
        cache.stored.clear();
        nodes.pinAnswer = c.pin;
        EXPECT_EQ(resolve(false, &cache), c.expected);
        ASSERT_TRUE(cache.stored.contains("u1"));
        EXPECT_EQ(cache.stored["u1"].scope, c.pin);  // "no pin" is stored too
        EXPECT_EQ(resolve(false, nullptr), c.expected);
    }
}

TEST_F(ResolverFixture, FallsBackToTheCacheOnlyForTransientErrors) {
    const std::pair<DomainError, bool> cases[] = {
        {DomainError::rateLimited(), true},     {DomainError::server(500, "x"), true},
        {DomainError::unknown("x"), true},      {DomainError::network(), true},
        {DomainError::decoding(), true},        {DomainError::unauthenticated(), false},
        {DomainError::sessionChanged(), false}, {DomainError::validation("x"), false},
        {DomainError::business(1, "x"), false}, {DomainError::sessionExpired(), false},
        {DomainError::noPinnedNode(), false},   {DomainError::tunnelConnectFailed("x"), false},
        {DomainError::accountBanned(), false},  {DomainError::vpnConfigurationFailed("x"), false},
    };
    for (const auto& [error, fallsBack] : cases) {
        EXPECT_EQ(TunnelModeResolver::fallsBackToCache(error), fallsBack) << error.code();
        nodes.pinAnswer = std::make_exception_ptr(error);
        cache.stored = {{"u1", CachedPinnedScope{PinnedScope{PinScope::Node, "n9", {}, {}}}}};
        if (fallsBack) {
            // A stored pin of any scope: pinned, but the node is the backend's to choose.
            EXPECT_EQ(resolve(false, &cache), (ResolvedTunnelMode{TunnelMode::Pinned, std::nullopt})) << error.code();
        } else {
            try {
                resolve(false, &cache);
                ADD_FAILURE() << "no error for " << error.code();
            } catch (const DomainError& thrown) {
                EXPECT_EQ(thrown, error);
            }
        }
    }
}

TEST_F(ResolverFixture, CacheFallBackCases) {
    nodes.pinAnswer = std::make_exception_ptr(DomainError::network());
    // Stored "no pin": automatic.
    cache.stored = {{"u1", CachedPinnedScope{std::nullopt}}};
    EXPECT_EQ(resolve(false, &cache), (ResolvedTunnelMode{TunnelMode::Auto, std::nullopt}));
    // Nothing stored for this account (another's entry does not count): the backend's error.
    cache.stored = {{"other", CachedPinnedScope{PinnedScope{PinScope::Country, {}, "JP", {}}}}};
    EXPECT_THROW(resolve(false, &cache), DomainError);
    // No cache: the backend's error.
    EXPECT_THROW(resolve(false, nullptr), DomainError);
}

TEST_F(ResolverFixture, OtherFailuresPassUnchanged) {
    nodes.pinAnswer = std::make_exception_ptr(std::runtime_error("boom"));
    EXPECT_THROW(resolve(false, &cache), std::runtime_error);
    EXPECT_EQ(cache.reads, 0);
}

TEST_F(ResolverFixture, CancelledWhileAskingGivesCancellationNotTheCache) {
    nodes.pinDelay = 5s;
    cache.stored = {{"u1", CachedPinnedScope{std::nullopt}}};
    CancelSource source;
    auto started = start(TunnelModeResolver::resolve(user, nodes, &cache, false, source.token()));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    source.cancel();
    ASSERT_TRUE(spinUntil([&] { return started->done; }));
    EXPECT_TRUE(wasCancelled(*started));
    EXPECT_EQ(cache.reads, 0);
}

}  // namespace
}  // namespace qiv
