#include "DataKit/Stack/StoppableRetryScheduler.h"

#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::spinUntil;

struct StoppableRetrySchedulerTest : ::testing::Test {
    test::ManualClock clock;
    TaskRetryScheduler inner{clock};
    StoppableRetryScheduler scheduler{inner};
    int runs = 0;

    std::function<QCoro::Task<void>()> counting() {
        return [this]() -> QCoro::Task<void> {
            ++runs;
            co_return;
        };
    }
};

TEST_F(StoppableRetrySchedulerTest, RetriesRunWhenDue) {
    const auto retry = scheduler.schedule(30, counting());
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(scheduler.waitingCount(), 1u);
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; }));
    EXPECT_EQ(scheduler.waitingCount(), 0u);
}

TEST_F(StoppableRetrySchedulerTest, StopCallsOffWaitingRetriesAndRefusesNewOnes) {
    const auto first = scheduler.schedule(30, counting());
    const auto second = scheduler.schedule(120, counting());
    runTask(scheduler.stop());
    EXPECT_FALSE(first->isActive());
    EXPECT_FALSE(second->isActive());
    const auto refused = scheduler.schedule(1, counting());
    EXPECT_FALSE(refused->isActive());
    clock.advance(600s);
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(runs, 0);

    scheduler.resume();
    scheduler.schedule(1, counting());
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; }));
}

// A retry already running is not interrupted: stop() waits for its end.
TEST_F(StoppableRetrySchedulerTest, StopWaitsForARunningRetry) {
    OneShot<bool> release(false);
    bool ended = false;
    scheduler.schedule(1, [&]() -> QCoro::Task<void> {
        co_await release.wait();
        ended = true;
    });
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return scheduler.runningCount() == 1; }));

    bool stopped = false;
    const auto stopping = [&]() -> QCoro::Task<void> {
        co_await scheduler.stop();
        stopped = true;
    };
    auto task = stopping();
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_FALSE(stopped);
    release.resolve(true);
    ASSERT_TRUE(spinUntil([&] { return stopped; }));
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace qiv
