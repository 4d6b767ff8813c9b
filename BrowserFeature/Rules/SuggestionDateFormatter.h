#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QTimeZone>

#include <string>

namespace qiv {

// The visit date beside a history suggestion, read in one time zone: the time
// ("09:05") on the same day as now, "昨天" on the day before, else month and
// day ("03-07"), without a year also for earlier years.
struct SuggestionDateFormatter {
    SuggestionDateFormatter() = delete;

    static std::string text(Date date, Date now, const QTimeZone& zone);
};

}  // namespace qiv
