#include "CoreKit/Types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Limits = std::numeric_limits<std::int64_t>;

TEST(Date, HoldsEverySigned64BitMillisecond) {
    for (const std::int64_t ms :
         {Limits::min(), std::int64_t{-1}, std::int64_t{0}, std::int64_t{253'402'300'799'999}, Limits::max()}) {
        EXPECT_EQ(unixMilliseconds(dateFromUnixMilliseconds(ms)), ms);
    }
    static_assert(std::is_same_v<Date::duration, Milliseconds>);
}

// A clock reading finer than a millisecond becomes the nearest millisecond.
TEST(Date, ClockReadingsRoundHalfAwayFromZero) {
    const std::pair<std::chrono::system_clock::time_point, std::int64_t> cases[] = {
        {Date{} + 1499us, 1},
        {Date{} + 1500us, 2},
        {Date{} - 1500us, -2},
        {Date{} - 1499us, -1},
        {Date{} + 999'600us, 1000},
        {Date{} + 499'999ns, 0},
        {Date{} - 500'000ns, -1},
        {dateFromUnixMilliseconds(1'714'557'600'123) + 600us, 1'714'557'600'124},
        {std::chrono::system_clock::time_point::max(), 9'223'372'036'855},
        {std::chrono::system_clock::time_point::min(), -9'223'372'036'855},
    };
    for (const auto& [reading, ms] : cases) {
        EXPECT_EQ(unixMilliseconds(dateFromTimePoint(reading)), ms) << reading.time_since_epoch().count();
    }
}

}  // namespace
}  // namespace qiv
