#include "BrowserFeature/Rules/BrowserCalendarText.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

#include <QtCore/QDateTime>

namespace qiv {

namespace {

QDateTime local(Date date, const QTimeZone& timeZone) {
    return QDateTime::fromMSecsSinceEpoch(unixMilliseconds(date), timeZone);
}

}  // namespace

QString BrowserCalendarText::dayTitle(Date date, Date now, const QTimeZone& timeZone) {
    const QDate day = local(date, timeZone).date();
    const QDateTime localNow = local(now, timeZone);
    if (day == localNow.date()) return BrowserStrings::dayToday();
    // A calendar day back from now, not 24 hours: a day with a clock change is
    // still one day.
    const QDateTime dayBefore = localNow.addDays(-1);
    if (dayBefore.isValid() && day == dayBefore.date()) return BrowserStrings::dayYesterday();
    // Dates outside the calendar's range give no components; they are written as 0.
    const int year = day.isValid() ? day.year() : 0;
    const int month = day.isValid() ? day.month() : 0;
    const int dayOfMonth = day.isValid() ? day.day() : 0;
    if (day.isValid() && localNow.date().isValid() && year == localNow.date().year())
        return BrowserStrings::dayThisYear().arg(month).arg(dayOfMonth);
    return BrowserStrings::dayOtherYear().arg(year).arg(month).arg(dayOfMonth);
}

QString BrowserCalendarText::timeText(Date date, const QTimeZone& timeZone) {
    const QTime time = local(date, timeZone).time();
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

}  // namespace qiv
