#include "VPNFeature/Presentation/SpeedtestFormat.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace qiv {
namespace {

const QTimeZone speedtestFormatZone(8 * 3600);

Date speedtestFormatAt(int year, int month, int day, int hour, int minute, int second = 0) {
    const QDateTime at(QDate(year, month, day), QTime(hour, minute, second), speedtestFormatZone);
    return dateFromUnixMilliseconds(at.toMSecsSinceEpoch());
}

TEST(SpeedtestFormat, Speeds) {
    EXPECT_EQ(SpeedtestFormat::mbps(std::nullopt), QStringLiteral("-- Mbps"));
    EXPECT_EQ(SpeedtestFormat::mbps(85.34), QStringLiteral("85.3 Mbps"));
    EXPECT_EQ(SpeedtestFormat::mbps(1234.56), QStringLiteral("1234.6 Mbps"));
    EXPECT_EQ(SpeedtestFormat::shortSpeed(std::nullopt), QStringLiteral("--"));
    EXPECT_EQ(SpeedtestFormat::shortSpeed(12.0), QStringLiteral("12.0"));
    EXPECT_EQ(SpeedtestFormat::shortSpeed(1234567.0), QStringLiteral("1234567.0"));
}

TEST(SpeedtestFormat, ReadoutAndFraction) {
    struct Case {
        double speed;
        const char* readout;
        double fraction;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {0, "0.00", 0},       {-3, "0.00", 0},       {-5, "0.00", 0},
        {nan, "0.00", 0},     {250, "250.00", 0.25}, {12.345, "12.35", 0.012345},
        {1000, "1000.00", 1}, {1500, "1500.00", 1},  {-inf, "0.00", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpeedtestFormat::readout(c.speed), QString::fromUtf8(c.readout)) << c.speed;
        EXPECT_DOUBLE_EQ(SpeedtestFormat::fraction(c.speed), c.fraction) << c.speed;
    }
    EXPECT_EQ(SpeedtestFormat::fraction(inf), 1.0);
}

TEST(SpeedtestFormat, Budget) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const std::vector<Case> cases{
        {20'000'000, "20 MB"},      {25'500'000, "25.5 MB"}, {0, "0 MB"},
        {999'999'999, "1000.0 MB"}, {1'000'000'000, "1 GB"}, {1'500'000'000, "1.5 GB"},
        {2'000'000'000, "2 GB"},    {1'000'000, "1 MB"},     {1'234'000'000, "1.2 GB"},
        {123'456, "0.1 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpeedtestFormat::budget(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(SpeedtestFormat, Time) {
    struct Case {
        Date date;
        Date now;
        const char* text;
    };
    const Date noon = speedtestFormatAt(2026, 3, 15, 12, 0);
    const Date newYear = speedtestFormatAt(2026, 1, 1, 10, 0);
    const std::vector<Case> cases{
        {noon - std::chrono::seconds(59), noon, "刚刚"},
        {noon, noon, "刚刚"},
        {noon - std::chrono::seconds(60), noon, "今天 11:59"},
        {noon - std::chrono::seconds(61), noon, "今天 11:58"},
        {speedtestFormatAt(2026, 3, 15, 0, 0), noon, "今天 00:00"},
        {speedtestFormatAt(2026, 3, 14, 23, 50), noon, "昨天 23:50"},
        {speedtestFormatAt(2026, 3, 14, 0, 5), noon, "昨天 00:05"},
        {speedtestFormatAt(2026, 3, 13, 23, 59), noon, "03-13 23:59"},
        {speedtestFormatAt(2026, 1, 2, 8, 7), noon, "01-02 08:07"},
        // Another year wins over a few days' distance, but not over yesterday.
        {speedtestFormatAt(2025, 12, 30, 9, 0), newYear, "2025-12-30"},
        {speedtestFormatAt(2025, 12, 31, 23, 0), newYear, "昨天 23:00"},
        // The future is never "just now".
        {noon + std::chrono::seconds(10), noon, "今天 12:00"},
        {speedtestFormatAt(2026, 3, 16, 9, 30), noon, "03-16 09:30"},
        {speedtestFormatAt(2027, 3, 16, 9, 30), noon, "2027-03-16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedtestFormat::time(c.date, c.now, speedtestFormatZone), QString::fromUtf8(c.text))
            << unixMilliseconds(c.date);
    // The day boundary is the given zone's: 17:00 UTC on the 14th is 01:00 on the 15th here.
    const Date utcAfternoon =
        dateFromUnixMilliseconds(QDateTime(QDate(2026, 3, 14), QTime(17, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    EXPECT_EQ(SpeedtestFormat::time(utcAfternoon, noon, speedtestFormatZone), QStringLiteral("今天 01:00"));
    EXPECT_EQ(SpeedtestFormat::time(utcAfternoon, noon, QTimeZone::utc()), QStringLiteral("昨天 17:00"));
}

TEST(SpeedtestFormat, MetricKinds) {
    using Kind = SpeedtestMetric::Kind;
    for (Kind kind : {Kind::Download, Kind::Upload, Kind::Loss})
        EXPECT_EQ(SpeedtestMetric::kindFromRaw(SpeedtestMetric::raw(kind)), kind);
    EXPECT_EQ(SpeedtestMetric::raw(Kind::Upload), QStringLiteral("upload"));
    EXPECT_EQ(SpeedtestMetric::kindFromRaw(QStringLiteral("Download")), std::nullopt);
    EXPECT_EQ(SpeedtestMetric::kindFromRaw(QString()), std::nullopt);
    SpeedtestMetric metric;
    metric.kind = Kind::Loss;
    EXPECT_EQ(metric.id(), QStringLiteral("loss"));
}

}  // namespace
}  // namespace qiv
