#include "VPNKit/Health/BootTimeTunnelHealthScheduler.h"
#include "VPNKit/Health/TunnelHealthTimerQueue.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

TEST(TunnelHealthTimerQueue, TakesDueWorkEarliestFirstThenInOrderAdded) {
    TunnelHealthTimerQueue queue;
    std::vector<std::string> ran;
    const auto add = [&](Nanoseconds due, std::string name) {
        return queue.add(due, [&ran, name] { ran.push_back(name); });
    };
    add(3s, "c");
    add(1s, "a1");
    auto dropped = add(1s, "dropped");
    add(1s, "a2");
    add(2s, "b");
    dropped->cancel();
    EXPECT_EQ(queue.nextDue(), 1s);
    EXPECT_EQ(queue.size(), 4u) << "a cancelled entry leaves the queue at once";

    struct Step {
        Nanoseconds now;
        std::vector<std::string> ranSoFar;
        std::optional<Nanoseconds> nextDue;
    };
    const std::vector<Step> steps{
        {999ms, {}, 1s},
        {1s, {"a1", "a2"}, 2s},
        {2500ms, {"a1", "a2", "b"}, 3s},
        {10s, {"a1", "a2", "b", "c"}, std::nullopt},
    };
    for (const auto& step : steps) {
        for (const auto& due : queue.takeDue(step.now)) due.runUnlessCancelled();
        EXPECT_EQ(ran, step.ranSoFar) << "at " << step.now.count();
        EXPECT_EQ(queue.nextDue(), step.nextDue) << "at " << step.now.count();
    }
}

TEST(TunnelHealthTimerQueue, WorkCancelledAfterBeingTakenDoesNotRun) {
    TunnelHealthTimerQueue queue;
    std::vector<std::string> ran;
    std::shared_ptr<TunnelHealthCancellable> second;
    queue.add(1s, [&] {
        ran.push_back("first");
        second->cancel();  // as a tick that cancels the debounce due with it
    });
    second = queue.add(1s, [&] { ran.push_back("second"); });
    for (const auto& due : queue.takeDue(1s)) due.runUnlessCancelled();
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

TEST(BootTimeTunnelHealthScheduler, BootTimeKeepsUpWithTheMonotonicClock) {
    timespec mono{};
    clock_gettime(CLOCK_MONOTONIC, &mono);
    const auto boot = BootTimeTunnelHealthScheduler::bootTimeNow();
    // Boot time is monotonic time plus the time spent suspended.
    EXPECT_GE(boot, std::chrono::seconds(mono.tv_sec) + Nanoseconds(mono.tv_nsec));
    EXPECT_LE(boot, BootTimeTunnelHealthScheduler::bootTimeNow());
}

// Time on the scheduler's clock moves only by hand; the wake-up slice is 1 ms so
// the tests wait a few real milliseconds at most.
class SchedulerTest : public ::testing::Test {
protected:
    std::atomic<std::int64_t> nowNs{0};
    BootTimeTunnelHealthScheduler scheduler{[this] { return Nanoseconds(nowNs.load()); }, 1ms};
    std::mutex lock;
    std::vector<std::string> ran;

    std::function<void()> record(std::string name) {
        return [this, name] {
            std::lock_guard guard(lock);
            ran.push_back(name);
        };
    }
    std::vector<std::string> ranSoFar() {
        std::lock_guard guard(lock);
        return ran;
    }
    void settle() {
        spinUntil([] { return false; }, 10ms);
    }
};

TEST_F(SchedulerTest, RunsWorkInDueOrderOnceItsTimeHasCome) {
    scheduler.schedule(2.0, record("interval"));
    scheduler.schedule(0.5, record("debounce"));
    auto cancelled = scheduler.schedule(0.5, record("cancelled"));
    scheduler.schedule(-3.0, record("negative"));  // counts as now
    cancelled->cancel();
    ASSERT_TRUE(spinUntil([&] { return ranSoFar().size() == 1; }));
    nowNs = std::chrono::nanoseconds(499ms).count();
    settle();
    EXPECT_EQ(ranSoFar(), (std::vector<std::string>{"negative"}));
    nowNs = std::chrono::nanoseconds(500ms).count();
    ASSERT_TRUE(spinUntil([&] { return ranSoFar().size() == 2; }));
    // A jump as after a suspend: work due meanwhile runs within a slice.
    nowNs = std::chrono::nanoseconds(1h).count();
    ASSERT_TRUE(spinUntil([&] { return ranSoFar().size() == 3; }));
    settle();
    EXPECT_EQ(ranSoFar(), (std::vector<std::string>{"negative", "debounce", "interval"}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(SchedulerTest, WorkMayScheduleMoreWork) {
    // As the monitor's tick schedules the next tick.
    int ticks = 0;
    std::function<void()> tick = [&] {
        if (++ticks < 3) scheduler.schedule(1.0, tick);
    };
    scheduler.schedule(1.0, tick);
    for (int expected = 1; expected <= 3; ++expected) {
        nowNs += std::chrono::nanoseconds(1s).count();
        ASSERT_TRUE(spinUntil([&] { return ticks == expected; })) << expected;
    }
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(SchedulerTest, WorkScheduledFromAnotherThreadRunsOnTheSchedulersThread) {
    std::atomic<QThread*> ranOn{nullptr};
    std::thread other([&] { scheduler.schedule(0.0, [&] { ranOn = QThread::currentThread(); }); });
    other.join();
    ASSERT_TRUE(spinUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), scheduler.thread());
}

TEST_F(SchedulerTest, DrivesTheMonitorAndDropsItsCancelledTicks) {
    TunnelHealthCheckParameters parameters = TunnelHealthCheckParameters::defaults();
    parameters.intervalSec = 30;
    int probes = 0;
    auto monitor = TunnelHealthMonitor::make(
        parameters, scheduler,
        [&](const std::string&, std::int64_t, TunnelHealthMonitor::Completion done) {
            ++probes;
            done(TunnelProbeOutcome::passed(10));
        },
        [] { return false; }, [] { return false; }, [](TunnelHealthVerdict) {});
    monitor->start();
    nowNs = std::chrono::nanoseconds(29s).count();
    settle();
    EXPECT_EQ(probes, 0);
    nowNs = std::chrono::nanoseconds(30s).count();
    ASSERT_TRUE(spinUntil([&] { return probes == 1; }));
    monitor->sleep();
    nowNs = std::chrono::nanoseconds(90s).count();
    settle();
    EXPECT_EQ(probes, 1) << "no tick while asleep";
    monitor->wake();
    nowNs = std::chrono::nanoseconds(120s).count();
    ASSERT_TRUE(spinUntil([&] { return probes == 2; })) << "one interval after the wake";
    monitor->stop();
    nowNs = std::chrono::nanoseconds(1h).count();
    settle();
    EXPECT_EQ(probes, 2);
}

}  // namespace
}  // namespace qiv
