#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QTimeZone>

#include <string>

namespace qiv {

// The day headings and times of the history and download lists, read in a
// time zone (the system's for what is shown).
namespace BrowserLibraryBrowsing {

// "今天", "昨天", "3月7日", or with the year when it is not the year of `now`:
// "2024年12月31日".
std::string dayTitle(Date date, Date now, const QTimeZone& zone);
// "09:05", "21:05", "00:00".
std::string timeText(Date date, const QTimeZone& zone);

}  // namespace BrowserLibraryBrowsing

}  // namespace qiv
