#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Limits = std::numeric_limits<std::int64_t>;

constexpr std::int64_t year1 = -62'135'596'800'000;  // 0001-01-01T00:00:00.000Z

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
        // Far beyond the 1677-2262 of a nanosecond clock: the whole written range.
        {dateFromUnixMilliseconds(JSONCoding::latestWritableMilliseconds), "9999-12-31T23:59:59.999Z"},
        {dateFromUnixMilliseconds(JSONCoding::earliestWritableMilliseconds), "0000-01-01T00:00:00.000Z"},
        {dateFromUnixMilliseconds(year1), "0001-01-01T00:00:00.000Z"},
        {dateFromUnixMilliseconds(3'000'000'000'000), "2065-01-24T05:20:00.000Z"},
        // Outside it a date still formats, by the same format string, without overflowing.
        {dateFromUnixMilliseconds(JSONCoding::latestWritableMilliseconds + 1), "10000-01-01T00:00:00.000Z"},
        {dateFromUnixMilliseconds(JSONCoding::earliestWritableMilliseconds - 1), "-001-12-31T23:59:59.999Z"},
        {dateFromUnixMilliseconds(Limits::max()), "292278994-08-17T07:12:55.807Z"},
        {dateFromUnixMilliseconds(Limits::min()), "-292275055-05-16T16:47:04.192Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSONCoding::formatDate(c.date), c.written) << unixMilliseconds(c.date);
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
                                    9'300'000'000'000 /* past 2262 */,
                                    year1,
                                    JSONCoding::latestWritableMilliseconds,
                                    JSONCoding::earliestWritableMilliseconds};
    for (const std::int64_t ms : samples) {
        const auto back = JSONCoding::parseDate(JSONCoding::formatDate(dateFromUnixMilliseconds(ms)));
        ASSERT_TRUE(back.has_value()) << ms;
        EXPECT_EQ(unixMilliseconds(*back), ms);
    }
}

// A common "never" and the first years read as written, not held at what a
// nanosecond clock could count (2262-04-11T23:47:16.854Z).
TEST(JSONCodingDates, TheWholeWrittenRangeReadsExactly) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"9999-12-31T23:59:59.999Z", JSONCoding::latestWritableMilliseconds},
        {"9999-12-31T23:59:59.9999999Z", JSONCoding::latestWritableMilliseconds},
        {"0000-01-01T00:00:00Z", JSONCoding::earliestWritableMilliseconds},
        {"0001-01-01T00:00:00Z", year1},
        {"2262-04-11T23:47:16.855Z", 9'223'372'036'855},
        {"1677-09-21T00:12:43.145Z", -9'223'372'036'855},
        // An offset that keeps the instant inside the range.
        {"0000-01-01T01:00:00+01:00", JSONCoding::earliestWritableMilliseconds},
        {"9999-12-31T22:59:59.999-01:00", JSONCoding::latestWritableMilliseconds},
    };
    for (const auto& [text, ms] : cases) {
        const auto date = JSONCoding::parseDate(text);
        ASSERT_TRUE(date.has_value()) << text;
        EXPECT_EQ(unixMilliseconds(*date), ms) << text;
    }
}

// Years the written form cannot hold are refused, never clamped: every date read
// can be written and read again.
TEST(JSONCodingDates, OffsetsBeyondTheWrittenYearsAreRefused) {
    const char* rejected[] = {
        "0000-01-01T00:00:00+00:01",  // the last minute of year -1
        "0000-01-01T00:00:00.000+99:99",
        "9999-12-31T23:59:59.999-00:01",  // the first minute of year 10000
        "9999-12-31T23:59:60Z",           // rolls into year 10000
        "9999-12-31T23:00:00-99:99",
        "-0001-01-01T00:00:00Z",  // no sign: four digits of year
        "10000-01-01T00:00:00Z",
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(JSONCoding::parseDate(text).has_value()) << text;
    }
}

TEST(JSONCodingDates, DecodingRefusesADateOutsideTheWrittenYears) {
    try {
        JSONCoding::decode<Date>(R"("9999-12-31T23:59:59.999-00:01")", true);
        ADD_FAILURE() << "decoded";
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.kind(), JSONDecodingError::Kind::dataCorrupted);
    }
    const Date never = JSONCoding::decode<Date>(R"("9999-12-31T23:59:59.999Z")", true);
    EXPECT_EQ(JSONCoding::encode(never, true), R"("9999-12-31T23:59:59.999Z")");
}

}  // namespace
}  // namespace qiv
