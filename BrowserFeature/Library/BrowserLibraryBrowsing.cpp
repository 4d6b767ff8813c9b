#include "BrowserFeature/Library/BrowserLibraryBrowsing.h"

#include <QtCore/QDateTime>

#include <cstdio>

namespace qiv::BrowserLibraryBrowsing {
namespace {

QDateTime inZone(Date date, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(unixMilliseconds(date), zone);
}

}  // namespace

std::string dayTitle(Date date, Date now, const QTimeZone& zone) {
    const QDate day = inZone(date, zone).date();
    const QDateTime current = inZone(now, zone);
    if (day == current.date()) return "今天";
    if (day == current.addDays(-1).date()) return "昨天";
    const std::string monthDay = std::to_string(day.month()) + "月" + std::to_string(day.day()) + "日";
    if (day.year() == current.date().year()) return monthDay;
    return std::to_string(day.year()) + "年" + monthDay;
}

std::string timeText(Date date, const QTimeZone& zone) {
    const QTime time = inZone(date, zone).time();
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", time.hour(), time.minute());
    return text;
}

}  // namespace qiv::BrowserLibraryBrowsing
