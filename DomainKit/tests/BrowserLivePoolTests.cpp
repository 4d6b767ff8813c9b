#include "DomainKit/Browser/BrowserClosedTabStack.h"
#include "DomainKit/Browser/BrowserLiveWebViewPool.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Ids = std::vector<std::string>;

Date at(int seconds) {
    return dateFromUnixMilliseconds(1'700'000'000'000 + seconds * 1000LL);
}

TEST(BrowserLiveWebViewPool, EvictsTheLeastRecentlyActivated) {
    BrowserLiveWebViewPool pool(2);
    EXPECT_EQ(pool.activate("A", at(1)).evicted, Ids{});
    EXPECT_EQ(pool.activate("B", at(2)).evicted, Ids{});
    const auto third = pool.activate("C", at(3));
    EXPECT_EQ(third.evicted, Ids{"A"});
    EXPECT_EQ(third.live, (Ids{"C", "B"}));
    EXPECT_FALSE(pool.isLive("A"));

    // Re-activating moves a tab to the front.
    EXPECT_EQ(pool.activate("B", at(4)).live, (Ids{"B", "C"}));
}

TEST(BrowserLiveWebViewPool, EqualTimesOrderByActivation) {
    BrowserLiveWebViewPool pool(3);
    pool.activate("A", at(1));
    pool.activate("B", at(1));
    EXPECT_EQ(pool.activate("C", at(1)).live, (Ids{"C", "B", "A"}));
    EXPECT_EQ(pool.activate("A", at(1)).live, (Ids{"A", "C", "B"}));
}

TEST(BrowserLiveWebViewPool, PinnedAndActivatedTabsStay) {
    BrowserLiveWebViewPool pool(0);  // counts as 1
    EXPECT_EQ(pool.maxLive(), 1);
    pool.activate("A", at(1));
    const auto b = pool.activate("B", at(2), {"A"});
    EXPECT_EQ(b.evicted, Ids{});
    EXPECT_EQ(b.live, (Ids{"B", "A"}));
    const auto c = pool.activate("C", at(3), {"A"});
    EXPECT_EQ(c.evicted, Ids{"B"});
    EXPECT_EQ(c.live, (Ids{"C", "A"}));
}

// A spared tab (its page still on its way to its first document) goes only
// when every other candidate is pinned, the one activated, or spared too.
TEST(BrowserLiveWebViewPool, SparedTabsGoOnlyWhenNoOtherCan) {
    BrowserLiveWebViewPool pool(2);
    pool.activate("A", at(1));
    pool.activate("B", at(2));
    const auto c = pool.activate("C", at(3), {}, {"A"});
    EXPECT_EQ(c.evicted, Ids{"B"});
    EXPECT_EQ(c.live, (Ids{"C", "A"}));
    const auto d = pool.activate("D", at(4), {"C"}, {"A"});
    EXPECT_EQ(d.evicted, Ids{"A"});
    EXPECT_EQ(d.live, (Ids{"D", "C"}));
    const auto e = pool.activate("E", at(5), {}, {"C", "D"});
    EXPECT_EQ(e.evicted, Ids{"C"});
    EXPECT_EQ(e.live, (Ids{"E", "D"}));
}

TEST(BrowserLiveWebViewPool, MemoryPressure) {
    BrowserLiveWebViewPool pool(10);
    pool.activate("D", at(1));
    pool.activate("A", at(2));
    pool.activate("B", at(3));
    pool.activate("C", at(4));  // live: C, B, A, D
    const auto reclaimed = pool.reclaimForMemoryPressure(std::string("A"), {"B"});
    EXPECT_EQ(reclaimed.evicted, (Ids{"C", "D"}));
    EXPECT_EQ(reclaimed.live, (Ids{"B", "A"}));
    EXPECT_EQ(pool.reclaimForMemoryPressure(std::string("A"), {"B"}).evicted, Ids{});

    const auto all = pool.reclaimForMemoryPressure(std::nullopt, {});
    EXPECT_EQ(all.evicted, (Ids{"B", "A"}));
    EXPECT_EQ(all.live, Ids{});

    pool.activate("X", at(5));
    pool.release("X");
    pool.release("unknown");
    EXPECT_EQ(pool.live(), Ids{});
}

TEST(BrowserClosedTabStack, KeepsTheNewestUpToItsLimit) {
    BrowserClosedTabStack stack;
    EXPECT_EQ(stack.limit(), 20);
    for (int i = 1; i <= 21; ++i) {
        stack.push({QUrl("https://example.com/" + QString::number(i)), "t" + std::to_string(i), i});
    }
    EXPECT_EQ(stack.entries().size(), 20u);
    EXPECT_EQ(stack.entries().front().index, 2);
    EXPECT_EQ(stack.pop()->index, 21);
    EXPECT_EQ(stack.pop()->index, 20);

    BrowserClosedTabStack one(0);
    EXPECT_EQ(one.limit(), 1);
    one.push({QUrl("https://a.example/"), "a", 0});
    one.push({QUrl("https://a.example/"), "a", 0});
    EXPECT_EQ(one.entries().size(), 1u);

    BrowserClosedTabStack empty;
    EXPECT_EQ(empty.pop(), std::nullopt);
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
}  // namespace qiv
