#pragma once

#include "BrowserFeature/Library/BrowserLibraryError.h"
#include "BrowserFeature/Library/BrowserLibrarySnapshot.h"
#include "CoreKit/Types.h"

#include <QtCore/QUrl>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// One complete library as a value, with every rule of it: limits, the order
// of each list, merging of repeated pages and queries, cleaned titles,
// normalized queries and the addresses it accepts (http or https with a host
// and no credentials). No input or output and no clock: operations that need
// a time are given one. Throwing operations may leave a half-done copy behind,
// so callers apply them to a copy and adopt it only on success.
class BrowserLibraryState {
public:
    static constexpr std::size_t historyLimit = 5000;
    static constexpr std::chrono::seconds historyMaxAge{7'776'000};  // 90 days
    static constexpr std::size_t bookmarkLimit = 2000;
    static constexpr std::size_t recentSearchLimit = 200;
    static constexpr std::size_t recentSearchDisplayLimit = 10;
    static constexpr std::size_t maxQueryLength = 128;
    static constexpr std::size_t userShortcutLimit = 10;

    // Sanitized; the history also pruned against `now` when it is given.
    explicit BrowserLibraryState(const BrowserLibrarySnapshot& snapshot = {},
                                 std::optional<Date> now = std::nullopt);

    // Every list cleaned by itself: bad addresses and queries dropped, titles
    // cleaned, newest first (stable) without repeats, cut to the limits; the
    // removed defaults de-duplicated and ascending by text. Version 1.
    static BrowserLibrarySnapshot sanitized(const BrowserLibrarySnapshot& snapshot);
    // Entries visited at or after now - 90 days, then the first 5000.
    static std::vector<BrowserHistoryEntry> pruned(std::vector<BrowserHistoryEntry> history, Date now);
    // White space collapsed to single spaces; none when empty, longer than 128
    // characters or holding a control or direction control.
    static std::optional<std::string> normalizedQuery(std::string_view query);
    // The address the library would store for `url`, or none.
    static std::optional<QUrl> acceptedURL(const QUrl& url);

    const BrowserLibrarySnapshot& snapshot() const { return snapshot_; }
    const std::vector<BrowserHistoryEntry>& history() const { return snapshot_.history; }
    const std::vector<BrowserBookmark>& bookmarks() const { return snapshot_.bookmarks; }
    const std::vector<BrowserRecentSearch>& recentSearches() const { return snapshot_.recentSearches; }
    std::vector<BrowserRecentSearch> displayedRecentSearches() const;
    // Without history and recent searches: what the incognito address bar suggests from.
    BrowserLibraryState incognitoSuggestionSource() const;

    // History.
    void recordVisit(const QUrl& url, std::string_view title, Date at);
    void updateTitle(std::string_view title, const QUrl& url);
    void removeHistory(const QUrl& url);
    void clearHistory(std::optional<Date> since);
    std::size_t historyCount(std::optional<Date> since) const;

    // Recent searches.
    std::optional<std::string> recordSearch(std::string_view query, Date at);
    void removeRecentSearch(std::string_view query);
    void clearRecentSearches() { snapshot_.recentSearches.clear(); }
    void clearRecentSearches(std::optional<Date> since);
    std::size_t recentSearchCount(std::optional<Date> since) const;

    // Bookmarks. Throw BrowserLibraryError.
    bool isBookmarked(const QUrl& url) const;
    bool toggleBookmark(const QUrl& url, std::string_view title, Date at);
    bool addBookmark(const QUrl& url, std::string_view title, Date at);
    void updateBookmark(const QUrl& current, std::string_view title, const QUrl& url);
    void removeBookmark(const QUrl& url);

    // New-tab shortcuts over the configuration's `defaults`. Throw BrowserLibraryError.
    std::vector<BrowserShortcut> shortcuts(const std::vector<BrowserShortcut>& defaults) const;
    QUrl addShortcut(std::string_view title, const QUrl& url, const std::vector<BrowserShortcut>& defaults);
    void updateShortcut(const QUrl& current, std::string_view title, const QUrl& url,
                        const std::vector<BrowserShortcut>& defaults);
    void removeShortcut(const QUrl& url, const std::vector<BrowserShortcut>& defaults);

    bool operator==(const BrowserLibraryState&) const = default;

private:
    BrowserLibrarySnapshot snapshot_;
};

}  // namespace qiv
