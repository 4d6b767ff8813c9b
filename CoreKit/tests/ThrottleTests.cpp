#include "CoreKit/Async/Throttle.h"
#include "TestSupport/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;

TEST(Throttle, RunsTheFirstAtOnceAndOnlyTheLatestOfABurstWhenTheIntervalEnds) {
    ManualClock clock;
    Throttle throttle(clock, 100ms);
    std::vector<int> ran;
    throttle.submit([&] { ran.push_back(0); });
    EXPECT_EQ(ran, (std::vector<int>{0})) << "a change after a quiet spell is not held back";
    for (int i = 1; i <= 400; ++i) throttle.submit([&ran, i] { ran.push_back(i); });
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_TRUE(throttle.hasPending());
    clock.advance(99ms);
    EXPECT_EQ(ran.size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(ran, (std::vector<int>{0, 400}));
    // The interval runs on after that action: the next one waits for it too.
    throttle.submit([&] { ran.push_back(401); });
    EXPECT_EQ(ran.size(), 2u);
    clock.advance(100ms);
    EXPECT_EQ(ran, (std::vector<int>{0, 400, 401}));
    // A whole quiet interval ends it: the next action runs at once again.
    clock.advance(100ms);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    throttle.submit([&] { ran.push_back(402); });
    EXPECT_EQ(ran.back(), 402);
}

TEST(Throttle, FlushRunsTheWaitingActionNowAndDropForgetsIt) {
    ManualClock clock;
    Throttle throttle(clock, 100ms);
    std::vector<std::string> ran;
    throttle.submit([&] { ran.push_back("a"); });
    throttle.submit([&] { ran.push_back("b"); });
    throttle.flush();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    throttle.flush();
    EXPECT_EQ(ran.size(), 2u) << "nothing left to run";
    throttle.submit([&] { ran.push_back("c"); });
    throttle.drop();
    clock.advance(100ms);
    EXPECT_EQ(ran.size(), 2u);
}

TEST(Throttle, RestartRunsTheWaitingActionAndLetsTheNextOneRunAtOnce) {
    ManualClock clock;
    Throttle throttle(clock, 100ms);
    std::vector<int> ran;
    throttle.submit([&] { ran.push_back(1); });
    throttle.submit([&] { ran.push_back(2); });
    throttle.restart();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    throttle.submit([&] { ran.push_back(3); });
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3})) << "a new interval begins with it";
    throttle.submit([&] { ran.push_back(4); });
    clock.advance(100ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    clock.advance(1s);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST(Throttle, DestroyedWhileWaitingRunsNothingLater) {
    ManualClock clock;
    int ran = 0;
    auto throttle = std::make_unique<Throttle>(clock, 100ms);
    throttle->submit([&] { ++ran; });
    throttle->submit([&] { ++ran; });
    throttle.reset();
    clock.advance(1s);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST(Throttle, AnActionMayEndItsThrottle) {
    ManualClock clock;
    int ran = 0;
    auto throttle = std::make_unique<Throttle>(clock, 100ms);
    throttle->submit([&] { ++ran; });
    throttle->submit([&] {
        ++ran;
        throttle.reset();
    });
    clock.advance(100ms);
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(throttle);
    clock.advance(1s);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

}  // namespace
}  // namespace qiv
