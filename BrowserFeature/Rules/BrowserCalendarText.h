#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QString>
#include <QtCore/QTimeZone>

namespace qiv {

// The day and time texts of dated lists (history, downloads), in the Gregorian
// calendar of the given time zone. Pure: the caller passes "now" and the zone,
// so the same arguments always give the same text.
class BrowserCalendarText {
public:
    BrowserCalendarText() = delete;

    // "今天", "昨天", "3月7日" within the year of `now`, else "2024年3月7日".
    static QString dayTitle(Date date, Date now, const QTimeZone& timeZone);
    // "09:05": hour (0 to 23) and minute, two digits each.
    static QString timeText(Date date, const QTimeZone& timeZone);
};

}  // namespace qiv
