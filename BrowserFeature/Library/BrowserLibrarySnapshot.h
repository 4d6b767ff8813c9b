#pragma once

#include "BrowserFeature/Library/BrowserBookmark.h"
#include "BrowserFeature/Library/BrowserHistoryEntry.h"
#include "BrowserFeature/Library/BrowserRecentSearch.h"
#include "BrowserFeature/Library/BrowserShortcut.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <vector>

namespace qiv {

// One complete library as stored in "library.json". Built by the constructor
// it is always of the current version; a decoded file may carry another.
struct BrowserLibrarySnapshot {
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::vector<BrowserHistoryEntry> history;
    std::vector<BrowserBookmark> bookmarks;
    std::vector<BrowserRecentSearch> recentSearches;
    std::vector<BrowserShortcut> userShortcuts;
    std::vector<QUrl> removedDefaultShortcuts;

    BrowserLibrarySnapshot() = default;
    BrowserLibrarySnapshot(std::vector<BrowserHistoryEntry> history, std::vector<BrowserBookmark> bookmarks,
                           std::vector<BrowserRecentSearch> recentSearches,
                           std::vector<BrowserShortcut> userShortcuts, std::vector<QUrl> removedDefaultShortcuts)
        : history(std::move(history)),
          bookmarks(std::move(bookmarks)),
          recentSearches(std::move(recentSearches)),
          userShortcuts(std::move(userShortcuts)),
          removedDefaultShortcuts(std::move(removedDefaultShortcuts)) {}

    bool operator==(const BrowserLibrarySnapshot&) const = default;
};

}  // namespace qiv
