#include "DomainKit/VPN/TunnelRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

std::vector<std::string> tunnelRequestIds(int count, const std::string& prefix = "n") {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(prefix + std::to_string(i));
    return result;
}

TEST(TunnelRequest, ModeWords) {
    EXPECT_EQ(toWire(TunnelMode::Auto), "auto");
    EXPECT_EQ(toWire(TunnelMode::Pinned), "pinned");
    EXPECT_EQ(fromWire<TunnelMode>("auto"), TunnelMode::Auto);
    EXPECT_EQ(fromWire<TunnelMode>("pinned"), TunnelMode::Pinned);
    EXPECT_EQ(fromWire<TunnelMode>("Pinned"), std::nullopt);
    EXPECT_EQ(fromWire<TunnelMode>(""), std::nullopt);
}

TEST(TunnelRequest, AutomaticWithNothingIsOnlyTheMode) {
    const TunnelRequest request = TunnelRequest::automatic();
    EXPECT_EQ(request.mode, TunnelMode::Auto);
    EXPECT_TRUE(request.excludeNodeIds.empty());
    EXPECT_TRUE(request.latencyHints.empty());
}

TEST(TunnelRequest, ExclusionsAreDistinctNonEmptyAndAtMostTenInTheGivenOrder) {
    EXPECT_EQ(TunnelRequest::automatic({"b", "", "a", "b", "c", "a"}).excludeNodeIds,
              (std::vector<std::string>{"b", "a", "c"}));

    std::vector<std::string> many = tunnelRequestIds(12);
    many.insert(many.begin() + 3, "n0");  // a repeat does not use up a place
    EXPECT_EQ(TunnelRequest::automatic(many).excludeNodeIds, tunnelRequestIds(10));
}

TEST(TunnelRequest, HintsAreSortedByRoundTripTimeStablyAndCutToTwenty) {
    const TunnelRequest request =
        TunnelRequest::automatic({}, {{"slow", 300}, {"fast", 12}, {"tie-a", 50}, {"mid", 80}, {"tie-b", 50}});
    EXPECT_EQ(request.latencyHints,
              (std::vector<LatencyHint>{{"fast", 12}, {"tie-a", 50}, {"tie-b", 50}, {"mid", 80}, {"slow", 300}}));

    std::vector<LatencyHint> hints;
    for (int i = 25; i > 0; --i) hints.push_back({"n" + std::to_string(i), i});
    const TunnelRequest cut = TunnelRequest::automatic({}, hints);
    ASSERT_EQ(cut.latencyHints.size(), TunnelRequest::maxLatencyHints);
    EXPECT_EQ(cut.latencyHints.front(), (LatencyHint{"n1", 1}));
    EXPECT_EQ(cut.latencyHints.back(), (LatencyHint{"n20", 20})) << "the fastest twenty are kept";
}

TEST(TunnelRequest, NoHintForAnExcludedNodeEvenOneBeyondTheLimit) {
    std::vector<std::string> excluded = tunnelRequestIds(11, "x");  // x10 is past the limit
    std::vector<LatencyHint> hints{{"x0", 5}, {"ok", 40}, {"x10", 1}, {"fine", 20}};
    for (int i = 0; i < 19; ++i) hints.push_back({"o" + std::to_string(i), 100 + i});

    const TunnelRequest request = TunnelRequest::automatic(excluded, hints);
    EXPECT_EQ(request.excludeNodeIds, tunnelRequestIds(10, "x"));
    ASSERT_EQ(request.latencyHints.size(), 20u) << "excluded nodes do not take places among the twenty";
    EXPECT_EQ(request.latencyHints[0], (LatencyHint{"fine", 20}));
    EXPECT_EQ(request.latencyHints[1], (LatencyHint{"ok", 40}));
    for (const LatencyHint& hint : request.latencyHints) EXPECT_NE(hint.nodeId.front(), 'x') << hint.nodeId;
}

}  // namespace
}  // namespace qiv
