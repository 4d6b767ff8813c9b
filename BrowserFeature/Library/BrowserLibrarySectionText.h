#pragma once

#include "BrowserFeature/Library/BrowserLibrarySection.h"
#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

inline constexpr std::array<BrowserLibrarySection, 2> allBrowserLibrarySections{
    BrowserLibrarySection::Bookmarks,
    BrowserLibrarySection::History,
};

// The raw value: "bookmarks" or "history"; case-sensitive.
std::string_view toWire(BrowserLibrarySection section);
template <>
std::optional<BrowserLibrarySection> fromWire<BrowserLibrarySection>(std::string_view word);

// The texts the library page shows for each of its sections.
class BrowserLibrarySectionText {
public:
    BrowserLibrarySectionText() = delete;

    // Shown in either section when a search finds nothing.
    static QString noMatchTitle();

    static QString title(BrowserLibrarySection section);
    static QString searchPlaceholder(BrowserLibrarySection section);
    static QString emptyTitle(BrowserLibrarySection section);
    static QString emptyDetail(BrowserLibrarySection section);
};

}  // namespace qiv
