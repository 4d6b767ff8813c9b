#include "BrowserFeature/Library/BrowserLibrarySectionText.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

std::string_view toWire(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return "bookmarks";
        case BrowserLibrarySection::History: return "history";
    }
    return "bookmarks";
}

template <>
std::optional<BrowserLibrarySection> fromWire<BrowserLibrarySection>(std::string_view word) {
    for (const auto section : allBrowserLibrarySections) {
        if (toWire(section) == word) return section;
    }
    return std::nullopt;
}

QString BrowserLibrarySectionText::noMatchTitle() {
    return BrowserStrings::libraryNoMatch();
}

QString BrowserLibrarySectionText::title(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return BrowserStrings::libraryBookmarks();
        case BrowserLibrarySection::History: return BrowserStrings::libraryHistory();
    }
    return {};
}

QString BrowserLibrarySectionText::searchPlaceholder(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return BrowserStrings::librarySearchBookmarks();
        case BrowserLibrarySection::History: return BrowserStrings::librarySearchHistory();
    }
    return {};
}

QString BrowserLibrarySectionText::emptyTitle(BrowserLibrarySection section) {
    switch (section) {
        case BrowserLibrarySection::Bookmarks: return BrowserStrings::libraryNoBookmarks();
        case BrowserLibrarySection::History: return BrowserStrings::libraryNoHistory();
    }
    return {};
}

QString BrowserLibrarySectionText::emptyDetail(BrowserLibrarySection section) {
    switch (section) {
        // The star's shortcut as the shell shows it on Linux.
        case BrowserLibrarySection::Bookmarks: return BrowserStrings::libraryBookmarksHint();
        case BrowserLibrarySection::History: return BrowserStrings::libraryHistoryHint();
    }
    return {};
}

}  // namespace qiv
