#pragma once

#include "BrowserFeature/Library/BrowserBookmark.h"
#include "BrowserFeature/Library/BrowserHistoryDayGroup.h"
#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "CoreKit/Types.h"

#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>

#include <string_view>
#include <vector>

namespace qiv {

// How the library page searches, groups and writes its rows. Pure: the
// calendar rules take "now" and the time zone (Gregorian calendar) as
// arguments. The download centre writes its day titles and times the same way
// (BrowserCalendarText).
class BrowserLibraryBrowsing {
public:
    BrowserLibraryBrowsing() = delete;

    // Compact addresses of at least this many characters are cut in the middle.
    static constexpr std::size_t detailHead = 60;
    static constexpr std::size_t detailTail = 20;

    static QString dayTitle(Date date, Date now, const QTimeZone& timeZone);
    static QString timeText(Date date, const QTimeZone& timeZone);
    // The trimmed, lower-cased query within the lower-cased title or, failing
    // that, the lower-cased compact address. An empty query matches everything.
    static bool matches(std::string_view title, const QUrl& url, const QString& query);
    // The matching bookmarks in the state's order.
    static std::vector<BrowserBookmark> bookmarks(const BrowserLibraryState& state, const QString& query);
    // The matching history newest first (stable), grouped by day title in the
    // order of each group's first entry.
    static std::vector<BrowserHistoryDayGroup> historyGroups(const BrowserLibraryState& state, const QString& query,
                                                             Date now, const QTimeZone& timeZone);
    // The address line: the compact address, cut to 60 characters, "…" and
    // the last 20 once it has 82 or more.
    static QString detail(const QUrl& url);
    // The title line: the cleaned title, or the host when that is empty.
    static QString title(std::string_view title, const QUrl& url);
};

}  // namespace qiv
