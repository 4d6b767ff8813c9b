#include "BrowserFeature/Rules/SuggestionDateFormatter.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

namespace qiv {
namespace {

Date suggestionDateFormatterAt(const char* iso, const QTimeZone& zone) {
    QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    time.setTimeZone(zone);
    return dateFromUnixMilliseconds(time.toMSecsSinceEpoch());
}

TEST(SuggestionDateFormatter, TodayYesterdayAndOlderInTheGivenZone) {
    const QTimeZone shanghai("Asia/Shanghai");
    ASSERT_TRUE(shanghai.isValid());
    const Date now = suggestionDateFormatterAt("2026-03-08T00:30:00", shanghai);
    const struct {
        const char* date;
        const char* text;
    } rows[] = {
        {"2026-03-08T00:00:00", "00:00"}, {"2026-03-08T00:30:00", "00:30"}, {"2026-03-07T23:59:59", "昨天"},
        {"2026-03-07T00:00:00", "昨天"},  {"2026-03-06T23:59:59", "03-06"}, {"2025-03-08T09:05:00", "03-08"},
        {"2025-12-31T21:00:00", "12-31"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SuggestionDateFormatter::text(suggestionDateFormatterAt(row.date, shanghai), now, shanghai), row.text)
            << row.date;
    }
    // Five past nine this morning, on a 24-hour clock.
    const Date evening = suggestionDateFormatterAt("2026-03-08T21:00:00", shanghai);
    EXPECT_EQ(
        SuggestionDateFormatter::text(suggestionDateFormatterAt("2026-03-08T09:05:00", shanghai), evening, shanghai),
        "09:05");
    EXPECT_EQ(
        SuggestionDateFormatter::text(suggestionDateFormatterAt("2026-03-08T13:05:00", shanghai), evening, shanghai),
        "13:05");
}

TEST(SuggestionDateFormatter, TheDayIsTheZonesDayNotUTCs) {
    // 2026-03-07T20:00Z is already the 8th in Shanghai: today there, yesterday in UTC.
    const Date date =
        dateFromUnixMilliseconds(QDateTime::fromString("2026-03-07T20:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
    const Date now =
        dateFromUnixMilliseconds(QDateTime::fromString("2026-03-08T02:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
    EXPECT_EQ(SuggestionDateFormatter::text(date, now, QTimeZone("Asia/Shanghai")), "04:00");
    EXPECT_EQ(SuggestionDateFormatter::text(date, now, QTimeZone::utc()), "昨天");
}

}  // namespace
}  // namespace qiv
