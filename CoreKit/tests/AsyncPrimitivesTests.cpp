#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Spawn.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::runTask;
using test::spinUntil;

// --- OneShot ----------------------------------------------------------------

TEST(OneShot, SuspendsUntilResolvedAndResumesWithTheValue) {
    OneShot<int> shot(-1);
    int got = 0;
    auto taskBody = [&]() -> QCoro::Task<void> { got = co_await shot; };
    auto task = taskBody();
    EXPECT_EQ(got, 0) << "must be suspended before a result exists";
    EXPECT_TRUE(shot.resolve(7));
    EXPECT_EQ(got, 7);
    EXPECT_TRUE(task.isReady());
}

TEST(OneShot, AlreadyDecidedDoesNotSuspend) {
    OneShot<int> shot(-1);
    shot.resolve(3);
    bool reached = false;
    auto taskBody = [&]() -> QCoro::Task<void> {
        EXPECT_EQ(co_await shot, 3);
        reached = true;
    };
    auto task = taskBody();
    EXPECT_TRUE(reached);
}

TEST(OneShot, EventLoopKeepsRunningWhileWaiting) {
    OneShot<int> shot(-1);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 3) shot.resolve(ticks);
    });
    ticker.start(0);
    EXPECT_EQ(runTask([&]() -> QCoro::Task<int> { co_return co_await shot; }()), 3);
}

TEST(OneShot, FirstOutcomeWinsAndLaterOnesAreIgnored) {
    OneShot<int> shot(-1);
    EXPECT_TRUE(shot.resolve(1));
    EXPECT_FALSE(shot.resolve(2));
    EXPECT_FALSE(shot.fail(std::runtime_error("late")));
    EXPECT_FALSE(shot.cancel());
    EXPECT_EQ(runTask([&]() -> QCoro::Task<int> { co_return co_await shot; }()), 1);
}

TEST(OneShot, ErrorIsRethrownToTheWaiter) {
    OneShot<int> shot(-1);
    shot.fail(std::runtime_error("boom"));
    EXPECT_THROW(runTask([&]() -> QCoro::Task<int> { co_return co_await shot; }()), std::runtime_error);
}

TEST(OneShot, CancellingTheWaitGivesTheFallbackExactlyOnce) {
    OneShot<int> shot(-1);
    CancelSource source;
    int resumes = 0;
    int got = 0;
    auto taskBody = [&]() -> QCoro::Task<void> {
        got = co_await shot.wait(source.token());
        ++resumes;
    };
    auto task = taskBody();
    source.cancel();
    EXPECT_EQ(got, -1);
    EXPECT_FALSE(shot.resolve(5));
    EXPECT_EQ(resumes, 1);
}

TEST(OneShot, AlreadyCancelledTokenGivesTheFallbackWithoutSuspending) {
    OneShot<int> shot(-1);
    CancelSource source;
    source.cancel();
    bool reached = false;
    auto taskBody = [&]() -> QCoro::Task<void> {
        EXPECT_EQ(co_await shot.wait(source.token()), -1);
        reached = true;
    };
    auto task = taskBody();
    EXPECT_TRUE(reached);
}

TEST(OneShot, DroppingEveryProducerGivesTheFallback) {
    std::optional<OneShot<int>> producer(std::in_place, -9);
    // The waiter holds only the awaiter's state, not a producer handle.
    int got = 0;
    auto awaiter = producer->wait();
    auto taskBody = [&]() -> QCoro::Task<void> { got = co_await std::move(awaiter); };
    auto task = taskBody();
    EXPECT_EQ(got, 0);
    producer.reset();
    EXPECT_EQ(got, -9);
}

TEST(OneShot, ResolvedFromAnotherThreadResumesOnTheWaitingThread) {
    OneShot<int> shot(-1);
    QThread* resumedOn = nullptr;
    std::thread worker([shot] {
        std::this_thread::sleep_for(5ms);
        shot.resolve(11);
    });
    const int got = runTask([&]() -> QCoro::Task<int> {
        const int value = co_await shot;
        resumedOn = QThread::currentThread();
        co_return value;
    }());
    worker.join();
    EXPECT_EQ(got, 11);
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

// --- Cancellation ------------------------------------------------------------

TEST(Cancel, LinkedSourceFollowsItsParentButNotTheOtherWay) {
    CancelSource parent;
    CancelSource child = CancelSource::linkedTo(parent.token());
    CancelSource other = CancelSource::linkedTo(parent.token());
    other.cancel();
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_THROW(child.token().throwIfCancelled(), CancelledError);
}

TEST(Cancel, DefaultTokenNeverCancelsAndCallbacksRunOnce) {
    CancelToken never;
    EXPECT_FALSE(never.canBeCancelled());
    EXPECT_NO_THROW(never.throwIfCancelled());

    CancelSource source;
    int calls = 0;
    auto registration = source.token().onCancel([&] { ++calls; });
    source.cancel();
    source.cancel();
    EXPECT_EQ(calls, 1);
    int late = 0;
    auto lateRegistration = source.token().onCancel([&] { ++late; });
    EXPECT_EQ(late, 1) << "registering on a cancelled token runs at once";
}

// --- ManualClock as Sleeper ---------------------------------------------------

TEST(ManualClock, ResumesDueSleepersInOrderAtTheirOwnTimes) {
    ManualClock clock;
    std::vector<std::pair<int, Nanoseconds>> woke;
    auto sleeper = [&](int id, Nanoseconds d) -> QCoro::Task<void> {
        co_await clock.sleep(d);
        woke.emplace_back(id, clock.uptime());
    };
    auto a = sleeper(1, 3s);
    auto b = sleeper(2, 1s);
    auto c = sleeper(3, 1s);
    auto d = sleeper(4, 10s);
    EXPECT_TRUE(woke.empty());
    EXPECT_EQ(clock.pendingSleepers(), 4u);
    clock.advance(5s);
    ASSERT_EQ(woke.size(), 3u);
    EXPECT_EQ(woke[0], std::make_pair(2, Nanoseconds(1s)));
    EXPECT_EQ(woke[1], std::make_pair(3, Nanoseconds(1s)));
    EXPECT_EQ(woke[2], std::make_pair(1, Nanoseconds(3s)));
    EXPECT_EQ(clock.uptime(), Nanoseconds(5s));
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    clock.advance(5s);
    ASSERT_EQ(woke.size(), 4u);
    EXPECT_EQ(woke[3], std::make_pair(4, Nanoseconds(10s)));
}

TEST(ManualClock, ChainedSleepsWithinOneAdvanceAllRun) {
    ManualClock clock;
    int rounds = 0;
    auto loopBody = [&]() -> QCoro::Task<void> {
        for (int i = 0; i < 5; ++i) {
            co_await clock.sleep(1s);
            ++rounds;
        }
    };
    auto loop = loopBody();
    clock.advance(3s);
    EXPECT_EQ(rounds, 3);
    clock.advance(10s);
    EXPECT_EQ(rounds, 5);
}

TEST(ManualClock, CancelledSleepThrowsAndQuietSleepReports) {
    ManualClock clock;
    CancelSource source;
    bool threw = false;
    std::optional<SleepOutcome> quiet;
    auto loudBody = [&]() -> QCoro::Task<void> {
        try {
            co_await clock.sleep(10s, source.token());
        } catch (const CancelledError&) {
            threw = true;
        }
    };
    auto loud = loudBody();
    auto softBody = [&]() -> QCoro::Task<void> { quiet = co_await clock.sleepQuietly(10s, source.token()); };
    auto soft = softBody();
    source.cancel();
    EXPECT_TRUE(threw);
    EXPECT_EQ(quiet, SleepOutcome::Cancelled);

    std::optional<SleepOutcome> full;
    auto wholeBody = [&]() -> QCoro::Task<void> { full = co_await clock.sleepQuietly(2s); };
    auto whole = wholeBody();
    clock.advance(2s);
    EXPECT_EQ(full, SleepOutcome::Elapsed);
}

TEST(ManualClock, WallClockMovesWithTimeAndCanJump) {
    ManualClock clock;
    const Date start = clock.now();
    clock.advance(1500ms);
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(1500));
    clock.setNow(start + 10s);
    EXPECT_EQ(clock.now(), start + 10s);
    EXPECT_EQ(clock.uptime(), Nanoseconds(1500ms));
}

TEST(TimerSleeper, SleepsOnTheEventLoopAndHonoursCancellation) {
    TimerSleeper sleeper;
    EXPECT_EQ(runTask(sleeper.sleepQuietly(1ms)), SleepOutcome::Elapsed);
    CancelSource source;
    QTimer::singleShot(0, [&] { source.cancel(); });
    EXPECT_EQ(runTask(sleeper.sleepQuietly(std::chrono::hours(1), source.token())), SleepOutcome::Cancelled);
}

// Counts the deferred deletes posted to timers while it lives.
class DeferredTimerDeletes final : public QObject {
public:
    DeferredTimerDeletes() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeferredTimerDeletes() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QTimer*>(watched)) ++count;
        return false;
    }
};

// A cancelled sleep lets its timer go at once, posting nothing: it may be
// cancelled from a destructor that runs while the application object empties
// its queue, which a posted event would wait on for good. One that elapsed
// lets it go later, from outside its signal.
TEST(TimerSleeper, ACancelledSleepPostsNothing) {
    TimerSleeper sleeper;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DeferredTimerDeletes deletes;
    CancelSource source;
    QTimer::singleShot(0, [&] { source.cancel(); });
    EXPECT_EQ(runTask(sleeper.sleepQuietly(std::chrono::hours(1), source.token())), SleepOutcome::Cancelled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(deletes.count, 0);
    EXPECT_EQ(runTask(sleeper.sleepQuietly(1ms)), SleepOutcome::Elapsed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(deletes.count, 1) << "the filter sees a timer's deferred delete";
}

TEST(DurationFromSeconds, DropsFractionsAndClampsNonsense) {
    EXPECT_EQ(durationFromSeconds(1.5), Nanoseconds(1'500'000'000));
    EXPECT_EQ(durationFromSeconds(-3), Nanoseconds::zero());
    EXPECT_EQ(durationFromSeconds(std::nan("")), Nanoseconds::zero());
    EXPECT_EQ(durationFromSeconds(1e-10), Nanoseconds::zero());
}

// --- spawn -----------------------------------------------------------------

TEST(Spawn, StartsOnTheNextLoopTurnAndCanBeJoined) {
    bool ran = false;
    TaskHandle handle = spawn([&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    });
    EXPECT_FALSE(ran) << "must not run inside spawn()";
    EXPECT_FALSE(handle.isFinished());
    runTask(handle.join());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(handle.isFinished());
    // Joining a finished task does not suspend.
    bool reached = false;
    auto againBody = [&]() -> QCoro::Task<void> {
        co_await handle.join();
        reached = true;
    };
    auto again = againBody();
    EXPECT_TRUE(reached);
}

TEST(Spawn, CancelBeforeStartMeansItNeverRuns) {
    bool ran = false;
    TaskHandle handle = spawn([&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    });
    handle.cancel();
    runTask(handle.join());
    EXPECT_FALSE(ran);
}

TEST(Spawn, CancelReachesARunningTaskThroughItsToken) {
    ManualClock clock;
    bool cancelled = false;
    TaskHandle handle = spawn([&](CancelToken token) -> QCoro::Task<void> {
        cancelled = co_await clock.sleepQuietly(1h, token) == SleepOutcome::Cancelled;
    });
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    handle.cancel();
    runTask(handle.join());
    EXPECT_TRUE(cancelled);
}

TEST(Spawn, WhatEscapesIsLoggedNotPropagated) {
    test::LogCapture logs;
    TaskHandle handle = spawn([]() -> QCoro::Task<void> {
        throw std::runtime_error("坏了");
        co_return;
    });
    EXPECT_NO_THROW(runTask(handle.join()));
    EXPECT_TRUE(logs.contains(QStringLiteral("后台任务失败：坏了")));
}

TEST(Spawn, DestroyedContextCancelsTheTask) {
    ManualClock clock;
    auto context = std::make_unique<QObject>();
    SleepOutcome outcome = SleepOutcome::Elapsed;
    TaskHandle handle =
        spawn([&](CancelToken token) -> QCoro::Task<void> { outcome = co_await clock.sleepQuietly(1h, token); },
              context.get());
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    context.reset();
    runTask(handle.join());
    EXPECT_EQ(outcome, SleepOutcome::Cancelled);
}

TEST(Spawn, ParentTokenCancelsTheTask) {
    CancelSource parent;
    bool ran = false;
    TaskHandle handle = spawn(
        [&](CancelToken) -> QCoro::Task<void> {
            ran = true;
            co_return;
        },
        nullptr, parent.token());
    parent.cancel();
    runTask(handle.join());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(handle.token().isCancelled());
}

// --- Generation ----------------------------------------------------------------

TEST(Generation, OnlyTheNewestNumberIsCurrent) {
    Generation generation;
    const auto first = generation.advance();
    const auto second = generation.advance();
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));
    EXPECT_EQ(generation.current(), second);
}

}  // namespace
}  // namespace qiv
