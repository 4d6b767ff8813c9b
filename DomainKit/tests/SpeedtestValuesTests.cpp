#include "DomainKit/SpeedTest/SpeedtestExecutionError.h"
#include "DomainKit/SpeedTest/SpeedtestProgress.h"
#include "DomainKit/SpeedTest/SpeedtestSamples.h"
#include "DomainKit/SpeedTest/SpeedtestStopwatch.h"
#include "DomainKit/SpeedTest/SpeedtestTransferStream.h"

#include "SpeedtestFakes.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace qiv {
namespace {

using namespace test;

TEST(SpeedtestValues, MegabitsAreBytesTimesEightOverWholeMicroseconds) {
    struct Case {
        double elapsed;
        std::int64_t bytes;
        double expected;
    };
    const Case cases[] = {
        {1.0, 1'250'000, 10.0},  // decimal megabits: no division by 2^20
        {0.5, 625'000, 10.0},
        {0.0000005, 1'250'000, 10'000'000.0},  // half a microsecond rounds up to one
        {0.0000004, 1'250'000, 0.0},           // and less rounds down to none
        {0.0, 1'250'000, 0.0},
        {-1.0, 1'250'000, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 1'250'000, 0.0},
        {0.0000025, 3, 8.0},  // 2.5 µs to 3, away from zero
        {3.0, 0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((SpeedtestTransferSample{c.elapsed, c.bytes}.megabitsPerSecond()), c.expected)
            << c.elapsed << " s, " << c.bytes << " bytes";
    }
}

TEST(SpeedtestValues, LossIsAWholePercentRoundedHalfAwayFromZero) {
    struct Case {
        std::int64_t sent;
        std::int64_t received;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0},     {-3, 0, 0}, {20, 20, 0}, {20, 0, 100}, {3, 2, 33}, {8, 7, 13},  // 12.5 goes up
        {200, 199, 1},                                                                 // 0.5 goes up
        {400, 399, 0},                                                                 // 0.25 goes down
        {5, 7, 0},  // more echoes than packets is no negative loss
        {5, -2, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((SpeedtestLossSample{c.sent, c.received}.lossPercent()), c.expected)
            << c.received << " of " << c.sent;
    }
}

TEST(SpeedtestValues, RecordsCompareMemberwise) {
    EXPECT_EQ(SpeedtestExecutionError(), SpeedtestExecutionError());
    const SpeedtestProgress bare{.stage = SpeedtestStage::Upload};
    EXPECT_EQ(bare, (SpeedtestProgress{SpeedtestStage::Upload, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt}));
    EXPECT_NE(bare, (SpeedtestProgress{.stage = SpeedtestStage::Upload, .instantMbps = 0.0}));
    SpeedtestServer withoutKey = speedtestServer("a");
    EXPECT_TRUE(withoutKey.offersLossTest());
    withoutKey.udpKey.reset();
    EXPECT_FALSE(withoutKey.offersLossTest());
    SpeedtestServer withoutEcho = speedtestServer("a");
    withoutEcho.udpEcho.reset();
    EXPECT_FALSE(withoutEcho.offersLossTest());
}

TEST(SpeedtestValues, StopwatchRunsOnMonotonicTime) {
    ManualClock clock;
    const SpeedtestStopwatch stopwatch(clock);
    clock.advance(1500ms);
    // A wall clock set back an hour bends nothing.
    clock.setNow(clock.now() - std::chrono::hours(1));
    clock.advance(250us);
    EXPECT_EQ(stopwatch.sample(42), (SpeedtestTransferSample{1.50025, 42}));
}

TEST(SpeedtestValues, TransferStreamGivesItsSamplesThenItsError) {
    SpeedtestTransferStream stream;
    stream.yield({0.5, 10});
    stream.yield({1.0, 20});
    stream.fail(std::runtime_error("reset by peer"));
    EXPECT_FALSE(stream.yield({1.5, 30}));
    stream.fail(SpeedtestExecutionError());  // the first ending stands
    EXPECT_EQ(runTask(stream.next()), (SpeedtestTransferSample{0.5, 10}));
    EXPECT_EQ(runTask(stream.next()), (SpeedtestTransferSample{1.0, 20}));
    EXPECT_THROW(runTask(stream.next()), std::runtime_error);
    EXPECT_EQ(runTask(stream.next()), std::nullopt);

    SpeedtestTransferStream finished;
    finished.yield({0.5, 10});
    finished.finish();
    EXPECT_EQ(runTask(finished.next()), (SpeedtestTransferSample{0.5, 10}));
    EXPECT_EQ(runTask(finished.next()), std::nullopt);

    // The consumer stopping reaches the producer.
    SpeedtestTransferStream abandoned;
    int stopped = 0;
    abandoned.onTermination([&] { ++stopped; });
    abandoned.yield({0.5, 10});
    abandoned.cancel();
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(abandoned.yield({1.0, 20}));
    EXPECT_EQ(runTask(abandoned.next()), std::nullopt);

    CancelSource cancel;
    SpeedtestTransferStream waiting;
    auto reader = [&]() -> QCoro::Task<void> { (void)co_await waiting.next(cancel.token()); };
    auto read = reader();
    cancel.cancel();
    EXPECT_THROW(runTask(std::move(read)), CancelledError);
}

}  // namespace
}  // namespace qiv
