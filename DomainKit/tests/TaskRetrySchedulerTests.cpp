#include "DomainKit/Retry/TaskRetryScheduler.h"

#include "CoreKit/Async/OneShot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::spinUntil;

struct RetryFixture : ::testing::Test {
    ManualClock clock;
    TaskRetryScheduler scheduler{clock};
    std::vector<std::string> ran;

    std::function<QCoro::Task<void>()> record(std::string name) {
        return [this, name]() -> QCoro::Task<void> {
            ran.push_back(name);
            co_return;
        };
    }
    void settle() {
        spinUntil([] { return false; }, std::chrono::milliseconds(10));
    }
};

TEST_F(RetryFixture, CancelRightAfterScheduleMeansNeverWhateverTheDelay) {
    for (double delay : {0.0, 30.0}) {
        auto retry = scheduler.schedule(delay, record("x"));
        retry->cancel();
        EXPECT_FALSE(retry->isActive());
        retry->cancel();  // harmless
    }
    settle();
    clock.advance(60s);
    settle();
    EXPECT_TRUE(ran.empty());
}

TEST_F(RetryFixture, ZeroOrNegativeDelayRunsWhenTheTaskGetsToRun) {
    auto retry = scheduler.schedule(-5, record("now"));
    EXPECT_TRUE(retry->isActive());
    ASSERT_TRUE(spinUntil([&] { return !ran.empty(); }));
    EXPECT_FALSE(retry->isActive());
}

TEST_F(RetryFixture, RetriesRunInDueOrderAndADroppedHandleStillRuns) {
    auto later = scheduler.schedule(2, record("two"));
    scheduler.schedule(1, record("one"));  // handle dropped at once
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 2; }));
    clock.advance(1s);
    EXPECT_EQ(ran, (std::vector<std::string>{"one"}));
    EXPECT_TRUE(later->isActive());
    clock.advance(1s);
    EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
}

TEST_F(RetryFixture, CancelDuringTheOperationDoesNotInterruptIt) {
    OneShot<bool> release(false);
    bool finished = false;
    auto retry = scheduler.schedule(1, [&]() -> QCoro::Task<void> {
        co_await release;
        finished = true;
    });
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(1s);
    EXPECT_FALSE(retry->isActive()) << "already false while the operation runs";
    retry->cancel();
    release.resolve(true);
    EXPECT_TRUE(finished);
}

TEST_F(RetryFixture, CancelWhileWaitingStopsTheSleep) {
    auto retry = scheduler.schedule(10, record("late"));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    retry->cancel();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 0; }));
    clock.advance(20s);
    settle();
    EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace qiv
