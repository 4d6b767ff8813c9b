#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace qiv {
namespace {

using namespace std::chrono_literals;

std::int64_t earliestMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Date::duration::min()).count();
}

std::int64_t latestMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Date::duration::max()).count();
}

TEST(JSONCodingDates, FormatsInUtcWithThreeFractionDigits) {
    struct Case {
        Date date;
        const char* written;
    };
    const Case cases[] = {
        {Date{}, "1970-01-01T00:00:00.000Z"},
        {Date{} - 1ms, "1969-12-31T23:59:59.999Z"},
        {Date{} - 1s, "1969-12-31T23:59:59.000Z"},
        {dateFromUnixMilliseconds(1'709'210'096'789), "2024-02-29T12:34:56.789Z"},
        {dateFromUnixMilliseconds(946'684'800'000), "2000-01-01T00:00:00.000Z"},
        {dateFromUnixMilliseconds(-2'203'891'200'000), "1900-03-01T00:00:00.000Z"},
        // Sub-millisecond parts round half away from zero.
        {Date{} + 1500us, "1970-01-01T00:00:00.002Z"},
        {Date{} + 1499us, "1970-01-01T00:00:00.001Z"},
        {Date{} - 1500us, "1969-12-31T23:59:59.998Z"},
        {Date{} + 999'600us, "1970-01-01T00:00:01.000Z"},
        // The ends of what Date holds still format.
        {dateFromUnixMilliseconds(latestMilliseconds()), "2262-04-11T23:47:16.854Z"},
        {dateFromUnixMilliseconds(earliestMilliseconds()), "1677-09-21T00:12:43.146Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONCoding::formatDate(c.date), c.written);
    }
}

TEST(JSONCodingDates, ParsesAcceptedForms) {
    struct Case {
        const char* text;
        const char* instant;  // as formatDate writes it
    };
    const Case cases[] = {
        {"2024-01-01T00:00:00Z", "2024-01-01T00:00:00.000Z"},
        {"2024-01-01t00:00:00z", "2024-01-01T00:00:00.000Z"},
        {"2024-01-01 00:00:00Z", "2024-01-01T00:00:00.000Z"},
        {"2024-01-01T00:00:00.5+08:00", "2023-12-31T16:00:00.500Z"},
        {"2024-01-01T00:00:00-05:30", "2024-01-01T05:30:00.000Z"},
        {"2024-01-01T00:00:00+00:00", "2024-01-01T00:00:00.000Z"},
        // Fraction digits beyond the third are cut off, never rounded.
        {"2024-01-01T00:00:00.1234567Z", "2024-01-01T00:00:00.123Z"},
        {"2024-01-01T00:00:00.9999Z", "2024-01-01T00:00:00.999Z"},
        {"2024-01-01T00:00:00.12Z", "2024-01-01T00:00:00.120Z"},
        {"2024-01-01T00:00:00.000000001Z", "2024-01-01T00:00:00.000Z"},
        // Out-of-range fields roll over.
        {"2024-02-30T00:00:00Z", "2024-03-01T00:00:00.000Z"},
        {"2023-02-29T00:00:00Z", "2023-03-01T00:00:00.000Z"},
        {"2023-04-31T00:00:00Z", "2023-05-01T00:00:00.000Z"},
        {"2024-01-01T23:59:60Z", "2024-01-02T00:00:00.000Z"},
        {"2024-12-31T23:59:60.999Z", "2025-01-01T00:00:00.999Z"},
        // Offsets have no range limit.
        {"2024-01-10T00:00:00+99:99", "2024-01-05T19:21:00.000Z"},
        {"2024-01-10T00:00:00-99:99", "2024-01-14T04:39:00.000Z"},
        {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
        {"2000-02-29T12:00:00.001+01:00", "2000-02-29T11:00:00.001Z"},
    };
    for (const auto& c : cases) {
        const auto date = JSONCoding::parseDate(c.text);
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(JSONCoding::formatDate(*date), c.instant) << c.text;
    }
}

TEST(JSONCodingDates, RejectsEverythingElse) {
    const char* rejected[] = {
        "",
        "2024-01-01T00:00Z",           // shorter than 20 bytes
        "2024-01-01T00:00:00",         // no zone
        "2024-01-01T00:00:00.Z",       // point without a fraction digit
        "2024-01-01T00:00:00.",        // point at the end
        "2024-01-01T00:00:00.123",     // ends in fraction digits
        "2024-01-01T00:00:00+0800",    // offset without colon
        "2024-01-01T00:00:00+08:0",    // offset too short
        "2024-01-01T00:00:00+08:000",  // offset too long
        "2024-01-01T00:00:00+08-00",   // wrong offset separator
        "2024-01-01T00:00:00Z ",       // trailing space
        "2024-01-01T00:00:00ZZ",
        " 2024-01-01T00:00:00Z",  // leading space
        "2024-1-01T00:00:00Z",    // one-digit month
        "2024-13-01T00:00:00Z",
        "2024-00-01T00:00:00Z",
        "2024-01-00T00:00:00Z",
        "2024-01-32T00:00:00Z",
        "2024-01-01T24:00:00Z",
        "2024-01-01T00:60:00Z",
        "2024-01-01T00:00:61Z",
        "2024-01-01X00:00:00Z",  // wrong date/time separator
        "2024/01/01T00:00:00Z",
        "2024-01-01T00-00-00Z",
        "2024-01-01T00:00:00UTC",
        "2024-01-01T00:00:00.5 +08:00",
        "+2024-01-01T00:00:00Z",
        "２０２４-01-01T00:00:00Z",  // digits other than ASCII
        "2024-01-01T00:00:00.1２Z",
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(JSONCoding::parseDate(text).has_value()) << '"' << text << '"';
    }
}

TEST(JSONCodingDates, WrittenFormReadsBackToTheSameMillisecond) {
    const std::int64_t samples[] = {0,
                                    1,
                                    -1,
                                    999,
                                    -999,
                                    1'000,
                                    1'709'210'096'789,
                                    -2'203'891'200'001,
                                    9'000'000'000'000 /* 2255 */,
                                    latestMilliseconds(),
                                    earliestMilliseconds()};
    for (const std::int64_t ms : samples) {
        const auto back = JSONCoding::parseDate(JSONCoding::formatDate(dateFromUnixMilliseconds(ms)));
        ASSERT_TRUE(back.has_value()) << ms;
        EXPECT_EQ(unixMilliseconds(*back), ms);
    }
}

// Date holds nanoseconds in 64 bits (about 1677 to 2262); valid texts beyond that
// still parse, to the nearest instant Date can hold, instead of overflowing.
TEST(JSONCodingDates, InstantsBeyondDateRangeAreClamped) {
    const auto farFuture = JSONCoding::parseDate("9999-12-31T23:59:59.999Z");
    const auto farPast = JSONCoding::parseDate("0000-01-01T00:00:00Z");
    ASSERT_TRUE(farFuture.has_value());
    ASSERT_TRUE(farPast.has_value());
    EXPECT_EQ(unixMilliseconds(*farFuture), latestMilliseconds());
    EXPECT_EQ(unixMilliseconds(*farPast), earliestMilliseconds());
}

}  // namespace
}  // namespace qiv
