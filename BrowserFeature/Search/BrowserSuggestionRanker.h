#pragma once

#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "BrowserFeature/Search/BrowserSuggestion.h"
#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"

#include <QtCore/QUrl>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace qiv {

// Turns the text of an address or search field and a library state into the
// rows shown under the field: at most one address, then at most four searches
// (the text itself, then recent searches that start with it), then at most two
// visited pages (history, then bookmarks). An empty field lists the recent
// searches instead. Nothing is scored: each group keeps the library's order.
// Pure; main thread or not.
class BrowserSuggestionRanker {
public:
    BrowserSuggestionRanker() = delete;

    static constexpr std::size_t maxAddress = 1;
    // Rows of kind search and recentSearch together.
    static constexpr std::size_t maxSearch = 4;
    // Rows of kind history and bookmark together.
    static constexpr std::size_t maxVisited = 2;
    static constexpr std::size_t maxTotal = 8;

    static std::vector<BrowserSuggestion> suggestions(std::string_view text, const BrowserLibraryState& library,
                                                      const ResolveBrowserInputUseCase& resolver);

    // The root of the first remembered site (history, then bookmarks) whose
    // host, without "www." and with a port other than the scheme's own,
    // starts with `query`, which is already lower case.
    static std::optional<QUrl> hostPrefixMatch(std::string_view query, const BrowserLibraryState& state);
};

}  // namespace qiv
