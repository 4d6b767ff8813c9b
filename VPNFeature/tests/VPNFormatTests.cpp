#include "VPNFeature/Presentation/VPNFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qiv {
namespace {

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

TEST(VPNFormat, Timer) {
    struct Case {
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases{
        {0, "00:00:00"},
        {-5, "00:00:00"},
        {0.99, "00:00:00"},
        {59.999, "00:00:59"},
        {3599.9, "00:59:59"},
        {3661, "01:01:01"},
        {360000, "100:00:00"},
        // Not finite, or beyond the integer range: never converted as such.
        {std::nan(""), "00:00:00"},
        {-std::numeric_limits<double>::infinity(), "00:00:00"},
        {std::numeric_limits<double>::infinity(), "2562047788015215:30:07"},
        {1e300, "2562047788015215:30:07"},
        {9223372036854775808.0, "2562047788015215:30:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(VPNFormat::timer(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    EXPECT_STREQ(VPNFormat::idleTimer, "--:--:--");
}

TEST(VPNFormat, CountdownAndRemainingMinutes) {
    struct Countdown {
        std::int64_t seconds;
        const char* text;
    };
    for (const auto& c : std::vector<Countdown>{{3599, "59:59"},
                                                {3600, "01:00:00"},
                                                {-1, "00:00"},
                                                {0, "00:00"},
                                                {61, "01:01"},
                                                {int64Min, "00:00"},
                                                {int64Max, "2562047788015215:30:07"}}) {
        EXPECT_EQ(VPNFormat::countdown(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
    struct Minutes {
        std::int64_t seconds;
        std::int64_t minutes;
    };
    for (const auto& c : std::vector<Minutes>{{0, 1},
                                              {-30, 1},
                                              {1, 1},
                                              {60, 1},
                                              {61, 2},
                                              {int64Min, 1},
                                              {int64Max, int64Max / 60 + 1}}) {
        EXPECT_EQ(VPNFormat::remainingMinutes(c.seconds), c.minutes) << c.seconds;
    }
}

TEST(VPNFormat, Duration) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    const std::vector<Case> cases{
        {-10, "1 分钟"},    {0, "1 分钟"},          {59, "1 分钟"},         {60, "1 分钟"},
        {3599, "59 分钟"},  {3600, "1 小时"},       {86399, "23 小时"},     {86400, "1 天"},
        {90000, "1 天 1 小时"}, {172800, "2 天"},   {int64Min, "1 分钟"},
        {int64Max, "106751991167300 天 15 小时"},
    };
    for (const auto& c : cases) EXPECT_EQ(VPNFormat::duration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

TEST(VPNFormat, Speed) {
    struct Case {
        std::int64_t kbps;
        const char* text;
    };
    const std::vector<Case> cases{
        {0, "不限速"},     {-1, "不限速"},        {1, "1 kbps"},         {999, "999 kbps"},
        {1000, "1 Mbps"}, {1500, "1.5 Mbps"},    {20000, "20 Mbps"},    {1050, "1.1 Mbps"},
        {int64Min, "不限速"},
    };
    for (const auto& c : cases) EXPECT_EQ(VPNFormat::speed(c.kbps), QString::fromUtf8(c.text)) << c.kbps;
}

TEST(VPNFormat, Bytes) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const std::vector<Case> cases{
        {0, "0 B"},
        {-1, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1100, "1.07 KB"},
        {1536, "1.5 KB"},
        {10240, "10 KB"},
        {1048576, "1 MB"},
        {1073741824, "1 GB"},
        {1099511627776, "1 TB"},
        // 1024 TB and more stay in TB.
        {1125899906842624, "1024 TB"},
        {int64Max, "8388608 TB"},
        {int64Min, "0 B"},
    };
    for (const auto& c : cases) EXPECT_EQ(VPNFormat::bytes(c.count), QString::fromUtf8(c.text)) << c.count;
}

TEST(VPNFormat, DateInTheGivenZone) {
    const Date instant = dateFromUnixMilliseconds(1'704'067'200'000);  // 2024-01-01T00:00:00Z
    EXPECT_EQ(VPNFormat::date(instant, QTimeZone::utc()), QStringLiteral("2024-01-01"));
    EXPECT_EQ(VPNFormat::date(instant, QTimeZone(QByteArrayLiteral("America/New_York"))),
              QStringLiteral("2023-12-31"));
}

}  // namespace
}  // namespace qiv
