#include "CoreKit/ServerTimeOffset.h"

#include "TestSupport/ManualClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace qiv {
namespace {

using test::ManualClock;
using namespace std::chrono_literals;

TEST(ServerTimeOffset, BeforeAnyUpdateTheLocalTimeIsUsed) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    const ServerTimeOffset offset(clock);
    EXPECT_FALSE(offset.hasSample());
    EXPECT_EQ(offset.offsetMilliseconds(), 0);
    EXPECT_EQ(offset.correctedNowMs(), 1'000'000);
    EXPECT_EQ(offset.correctedNow(), dateFromUnixMilliseconds(1'000'000));
}

TEST(ServerTimeOffset, ServerAheadGivesAPositiveOffset) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    ServerTimeOffset offset(clock);
    offset.update(1'005'000);
    EXPECT_TRUE(offset.hasSample());
    EXPECT_EQ(offset.offsetMilliseconds(), 5000);
    EXPECT_EQ(offset.correctedNowMs(), 1'005'000);
    EXPECT_EQ(offset.correctedNow(), dateFromUnixMilliseconds(1'005'000));
}

TEST(ServerTimeOffset, ServerBehindGivesANegativeOffset) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    ServerTimeOffset offset(clock);
    offset.update(997'500);
    EXPECT_EQ(offset.offsetMilliseconds(), -2500);
    EXPECT_EQ(offset.correctedNowMs(), 997'500);
}

TEST(ServerTimeOffset, EachUpdateReplacesTheLast) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    ServerTimeOffset offset(clock);
    offset.update(1'005'000);
    offset.update(999'000);
    EXPECT_EQ(offset.offsetMilliseconds(), -1000);
    EXPECT_EQ(offset.correctedNowMs(), 999'000);
}

TEST(ServerTimeOffset, FollowsTheLocalClockBetweenUpdates) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    ServerTimeOffset offset(clock);
    offset.update(1'005'000);
    clock.setNow(clock.now() + 10s);
    EXPECT_EQ(offset.correctedNowMs(), 1'015'000);
    EXPECT_EQ(offset.offsetMilliseconds(), 5000);
}

TEST(ServerTimeOffset, UpdateReadsTheClockAtItsOwnTime) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    ServerTimeOffset offset(clock);
    clock.setNow(dateFromUnixMilliseconds(2'000'000));
    offset.update(2'000'100);
    EXPECT_EQ(offset.offsetMilliseconds(), 100);
}

// Dates are whole milliseconds; a finer clock reading is rounded when it becomes one.
TEST(ServerTimeOffset, MillisecondsRoundHalfAwayFromZero) {
    using std::chrono::microseconds;
    EXPECT_EQ(ServerTimeOffset::milliseconds(dateFromTimePoint(Date{} + microseconds{1'499})), 1);
    EXPECT_EQ(ServerTimeOffset::milliseconds(dateFromTimePoint(Date{} + microseconds{1'500})), 2);
    EXPECT_EQ(ServerTimeOffset::milliseconds(dateFromTimePoint(Date{} - microseconds{1'500})), -2);
    EXPECT_EQ(ServerTimeOffset::milliseconds(dateFromTimePoint(Date{} - microseconds{1'499})), -1);
    EXPECT_EQ(ServerTimeOffset::milliseconds(dateFromUnixMilliseconds(253'402'300'799'999)), 253'402'300'799'999);
}

// A header far outside any clock's reading would push every later timestamp, and
// arithmetic on it, to the ends of int64: it is ignored like an unreadable one.
TEST(ServerTimeOffset, ImplausibleServerTimesAreIgnored) {
    using Limits = std::numeric_limits<std::int64_t>;
    const std::int64_t ignored[] = {
        Limits::max(),
        Limits::min(),
        9'999'999'999'999'999,
        10'000'000'000'000'000,
        253'402'300'800'000,  // 10000-01-01T00:00:00Z
        -1,
        Limits::min() + 1,
        Limits::max() - 1,
    };
    for (const std::int64_t serverTime : ignored) {
        ManualClock clock(dateFromUnixMilliseconds(1'000'000));
        ServerTimeOffset fresh(clock);
        fresh.update(serverTime);
        EXPECT_FALSE(fresh.hasSample()) << serverTime;
        EXPECT_EQ(fresh.correctedNowMs(), 1'000'000) << serverTime;

        ServerTimeOffset sampled(clock);
        sampled.update(1'005'000);
        sampled.update(serverTime);
        EXPECT_EQ(sampled.offsetMilliseconds(), 5000) << serverTime;
        EXPECT_EQ(sampled.correctedNowMs(), 1'005'000) << serverTime;
        EXPECT_EQ(sampled.correctedNow(), dateFromUnixMilliseconds(1'005'000)) << serverTime;
    }
}

TEST(ServerTimeOffset, TheBoundsOfPlausibleServerTimesCount) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    ServerTimeOffset offset(clock);
    offset.update(253'402'300'799'999);  // 9999-12-31T23:59:59.999Z
    EXPECT_TRUE(offset.hasSample());
    EXPECT_EQ(offset.correctedNowMs(), 253'402'300'799'999);
    offset.update(0);
    EXPECT_EQ(offset.offsetMilliseconds(), -1'000'000);
    EXPECT_EQ(offset.correctedNowMs(), 0);
}

// The local clock is not checked; at its absurd ends the arithmetic saturates.
TEST(ServerTimeOffset, AnAbsurdLocalClockSaturatesInsteadOfOverflowing) {
    using Limits = std::numeric_limits<std::int64_t>;
    ManualClock clock(dateFromUnixMilliseconds(Limits::min()));
    ServerTimeOffset offset(clock);
    offset.update(253'402'300'799'999);
    EXPECT_EQ(offset.offsetMilliseconds(), Limits::max());
    clock.setNow(dateFromUnixMilliseconds(Limits::max()));
    EXPECT_EQ(offset.correctedNowMs(), Limits::max());
    EXPECT_EQ(offset.correctedNow(), dateFromUnixMilliseconds(Limits::max()));

    offset.update(0);
    EXPECT_EQ(offset.offsetMilliseconds(), -Limits::max());
    clock.setNow(dateFromUnixMilliseconds(Limits::min()));
    EXPECT_EQ(offset.correctedNowMs(), Limits::min());
}

TEST(ServerTimeOffset, ConcurrentUpdatesLeaveOneOfTheSamples) {
    ManualClock clock(dateFromUnixMilliseconds(1'000'000));
    ServerTimeOffset offset(clock);
    std::vector<std::thread> threads;
    for (int i = 1; i <= 8; ++i) {
        threads.emplace_back([&offset, i] {
            for (int n = 0; n < 1000; ++n) offset.update(1'000'000 + i * 1000);
        });
    }
    for (auto& thread : threads) thread.join();
    const auto result = offset.offsetMilliseconds();
    EXPECT_TRUE(result % 1000 == 0 && result >= 1000 && result <= 8000) << result;
    EXPECT_TRUE(offset.hasSample());
}

TEST(ServerTimeOffset, ParsesTheServerTimeHeader) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"1704067200000", 1'704'067'200'000},
        {"  1704067200000\t", 1'704'067'200'000},
        {"\t \t42 ", 42},
        {"-5000", -5000},
        {"+5000", 5000},
        {"0", 0},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"12 34", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"\n42", std::nullopt},
        {"42\r", std::nullopt},
        {"\xEF\xBC\x94\xEF\xBC\x92", std::nullopt},  // full-width digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServerTimeOffset::parseServerTime(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace qiv
