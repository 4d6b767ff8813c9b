#include "DomainKit/Telemetry/BoundedWaiter.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::runTask;
using test::spinUntil;

// A repository whose flush takes `flushTime` on the manual clock.
class SlowTelemetry final : public TelemetryRepository {
public:
    SlowTelemetry(ManualClock& clock, Nanoseconds flushTime) : clock_(clock), flushTime_(flushTime) {}
    using TelemetryRepository::flush;

    QCoro::Task<void> track(TelemetryEvent) override { co_return; }
    QCoro::Task<void> flush() override {
        ++started;
        try {
            co_await clock_.sleep(flushTime_, CancelToken());
            ++completed;
        } catch (const CancelledError&) {}
    }

    int started = 0;
    int completed = 0;

private:
    ManualClock& clock_;
    Nanoseconds flushTime_;
};

TEST(BoundedFlush, FlushWithinTheLimitAnswersTrueAtItsEnd) {
    ManualClock clock;
    SlowTelemetry telemetry(clock, 200ms);
    std::optional<bool> answer;
    auto taskBody = [&]() -> QCoro::Task<void> { answer = co_await telemetry.flush(3.0, clock); };
    auto task = taskBody();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 2; }));  // the flush and the timer
    clock.advance(199ms);
    EXPECT_FALSE(answer);
    clock.advance(1ms);
    EXPECT_EQ(answer, true);
    // The timer's own late finish(false) has no effect, and it is gone.
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 0; }));
    EXPECT_EQ(answer, true);
}

TEST(BoundedFlush, SlowFlushAnswersFalseAtTheLimit) {
    ManualClock clock;
    SlowTelemetry telemetry(clock, 10s);
    std::optional<bool> answer;
    auto taskBody = [&]() -> QCoro::Task<void> { answer = co_await telemetry.flush(3.0, clock); };
    auto task = taskBody();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 2; }));
    clock.advance(2999ms);
    EXPECT_FALSE(answer);
    clock.advance(1ms);
    EXPECT_EQ(answer, false);
    EXPECT_EQ(telemetry.started, 1);
    // The flush itself is not cut short: let it end, so no coroutine is left suspended.
    clock.advance(7s);
    EXPECT_EQ(telemetry.completed, 1);
}

TEST(BoundedFlush, CancelledCallerGetsFalseAtOnce) {
    ManualClock clock;
    SlowTelemetry telemetry(clock, 10s);
    CancelSource source;
    std::optional<bool> answer;
    auto taskBody = [&]() -> QCoro::Task<void> { answer = co_await telemetry.flush(3.0, clock, source.token()); };
    auto task = taskBody();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 2; }));
    source.cancel();
    EXPECT_EQ(answer, false);

    CancelSource already;
    already.cancel();
    std::optional<bool> second;
    auto task2Body = [&]() -> QCoro::Task<void> { second = co_await telemetry.flush(3.0, clock, already.token()); };
    auto task2 = task2Body();
    EXPECT_EQ(second, false) << "an already cancelled caller must not wait";
    clock.advance(10s);
    EXPECT_EQ(telemetry.completed, 1) << "the first flush goes on; the second never started";
}

TEST(BoundedFlush, NonPositiveOrNaNLimitIsAZeroLengthWait) {
    for (double limit : {0.0, -2.0, std::nan("")}) {
        ManualClock clock;
        SlowTelemetry telemetry(clock, 1s);
        EXPECT_FALSE(runTask(telemetry.flush(limit, clock))) << limit;
        clock.advance(1s);
        EXPECT_EQ(telemetry.completed, 1) << limit;
    }
}

TEST(BoundedWaiter, FirstFinishDecidesWhateverTheOrderOfRegistration) {
    BoundedWaiter waiter;
    waiter.finish(true);
    waiter.finish(false);
    OneShot<bool> late(false);
    waiter.install(late);
    EXPECT_TRUE(runTask([&]() -> QCoro::Task<bool> { co_return co_await late; }()));

    ManualClock clock;
    bool cancelled = false;
    TaskHandle task = spawn([&](CancelToken token) -> QCoro::Task<void> {
        cancelled = co_await clock.sleepQuietly(1h, token) == SleepOutcome::Cancelled;
    });
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    waiter.track(task);  // tracked after the decision: cancelled at once
    runTask(task.join());
    EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace qiv
