#include "BrowserFeature/Library/BrowserLibraryBrowsing.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Rules/BrowserCalendarText.h"

#include <algorithm>

namespace qiv {

QString BrowserLibraryBrowsing::dayTitle(Date date, Date now, const QTimeZone& timeZone) {
    return BrowserCalendarText::dayTitle(date, now, timeZone);
}

QString BrowserLibraryBrowsing::timeText(Date date, const QTimeZone& timeZone) {
    return BrowserCalendarText::timeText(date, timeZone);
}

bool BrowserLibraryBrowsing::matches(std::string_view title, const QUrl& url, const QString& query) {
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) return true;
    const auto lowered = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
    };
    if (lowered(title).contains(needle)) return true;
    return lowered(BrowserAddressDisplay::compactURL(url)).contains(needle);
}

std::vector<BrowserBookmark> BrowserLibraryBrowsing::bookmarks(const BrowserLibraryState& state, const QString& query) {
    std::vector<BrowserBookmark> result;
    for (const auto& bookmark : state.bookmarks()) {
        if (matches(bookmark.title, bookmark.url, query)) result.push_back(bookmark);
    }
    return result;
}

std::vector<BrowserHistoryDayGroup> BrowserLibraryBrowsing::historyGroups(const BrowserLibraryState& state,
                                                                          const QString& query, Date now,
                                                                          const QTimeZone& timeZone) {
    std::vector<BrowserHistoryEntry> sorted = state.history();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.visitedAt > b.visitedAt; });
    std::vector<BrowserHistoryDayGroup> groups;
    for (auto& entry : sorted) {
        if (!matches(entry.title, entry.url, query)) continue;
        const QString day = dayTitle(entry.visitedAt, now, timeZone);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.title == day; });
        if (group == groups.end()) group = groups.insert(groups.end(), BrowserHistoryDayGroup{day, {}});
        group->entries.push_back(std::move(entry));
    }
    return groups;
}

QString BrowserLibraryBrowsing::detail(const QUrl& url) {
    return QString::fromStdString(
        BrowserAddressDisplay::middleTruncated(BrowserAddressDisplay::compactURL(url), detailHead, detailTail));
}

QString BrowserLibraryBrowsing::title(std::string_view title, const QUrl& url) {
    const std::string cleaned = BrowserAddressDisplay::cleanTitle(title);
    return QString::fromStdString(cleaned.empty() ? BrowserAddressDisplay::host(url) : cleaned);
}

}  // namespace qiv
