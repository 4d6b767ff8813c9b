#include "CoreKit/Async/Deadline.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::runTask;

// A sleeper that must never be asked to sleep.
class RefusingSleeper final : public Sleeper {
public:
    QCoro::Task<void> sleep(Nanoseconds, CancelToken) override {
        ADD_FAILURE() << "nothing should sleep";
        co_return;
    }
};

TEST(Deadline, SuspendsUntilTheLimitAndResumesWithItsValue) {
    ManualClock clock;
    OneShot<int> shot(-1);
    std::optional<int> got;
    auto wait = [&]() -> QCoro::Task<void> { got = co_await withDeadline(clock, 3s, shot, 0); };
    auto task = wait();
    EXPECT_FALSE(got) << "must be suspended before the limit";
    clock.advance(2999ms);
    EXPECT_FALSE(got);
    clock.advance(1ms);
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(shot.resolve(5)) << "the limit decided the shot; a late result loses";
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST(Deadline, ResultBeforeTheLimitWinsAndStopsTheSleep) {
    ManualClock clock;
    OneShot<int> shot(-1);
    std::optional<int> got;
    auto wait = [&]() -> QCoro::Task<void> { got = co_await withDeadline(clock, 3s, shot, 0); };
    auto task = wait();
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    clock.advance(1s);
    shot.resolve(7);
    EXPECT_EQ(got, 7);
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "the sleep ends with the wait";
}

TEST(Deadline, AlreadyDecidedShotDoesNotSuspendOrSleep) {
    RefusingSleeper sleeper;
    OneShot<int> shot(-1);
    shot.resolve(4);
    std::optional<int> got;
    auto wait = [&]() -> QCoro::Task<void> { got = co_await withDeadline(sleeper, 3s, shot, 0); };
    auto task = wait();
    EXPECT_EQ(got, 4);

    OneShot<int> failed(-1);
    failed.fail(std::runtime_error("gone"));
    EXPECT_THROW(runTask(withDeadline(sleeper, 3s, failed, 0)), std::runtime_error);
}

TEST(Deadline, EventLoopKeepsRunningWhileWaiting) {
    ManualClock clock;
    OneShot<int> shot(-1);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 3) clock.advance(5s);
    });
    ticker.start(0);
    EXPECT_EQ(runTask(withDeadline(clock, 5s, shot, -2)), -2);
    EXPECT_EQ(ticks, 3);
}

TEST(Deadline, CancellingTheWaitGivesTheFallbackAndStopsTheSleep) {
    ManualClock clock;
    OneShot<int> shot(-1);
    CancelSource source;
    std::optional<int> got;
    auto wait = [&]() -> QCoro::Task<void> { got = co_await withDeadline(clock, 3s, shot, 0, source.token()); };
    auto task = wait();
    source.cancel();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST(Deadline, RestartCountsTheWholeLimitAgainAndCancelOrScopeEndStopsIt) {
    ManualClock clock;
    OneShot<int> shot(-1);
    {
        Deadline<int> idle(clock, 10s, shot, 1);
        clock.advance(9s);
        idle.restart();
        clock.advance(9s);
        EXPECT_FALSE(shot.isDecided()) << "18 s in, but only 9 s since the restart";
        EXPECT_EQ(clock.pendingSleepers(), 1u) << "the restart replaced the first sleep";
        idle.cancel();
        clock.advance(1h);
        EXPECT_FALSE(shot.isDecided());
        idle.restart();
        clock.advance(10s);
        EXPECT_TRUE(shot.isDecided());
    }

    OneShot<int> other(-1);
    {
        Deadline<int> dropped(clock, 10s, other, 1);
        EXPECT_EQ(clock.pendingSleepers(), 1u);
    }
    EXPECT_EQ(clock.pendingSleepers(), 0u) << "destroying a deadline stops its sleep";
    clock.advance(1h);
    EXPECT_FALSE(other.isDecided());
}

}  // namespace
}  // namespace qiv
