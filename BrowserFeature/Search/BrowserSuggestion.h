#pragma once

#include "BrowserFeature/Search/BrowserSuggestionAction.h"
#include "BrowserFeature/Search/BrowserSuggestionKind.h"
#include "CoreKit/Types.h"

#include <optional>
#include <string>

namespace qiv {

// One row under the address field. Compared field by field, the date included.
struct BrowserSuggestion {
    BrowserSuggestionKind kind = BrowserSuggestionKind::Search;
    std::string text;
    std::optional<std::string> detail;
    BrowserSuggestionAction action = BrowserSuggestionAction::search({});
    std::optional<Date> date;

    // Kind word, text and detail joined by ":"; rows alike in all three share it.
    std::string id() const;
    // What Tab puts into the field: the full address, or the query.
    std::string completionText() const;
    // Recent searches and history rows can be deleted from the list.
    bool isRemovable() const {
        return kind == BrowserSuggestionKind::RecentSearch || kind == BrowserSuggestionKind::History;
    }

    bool operator==(const BrowserSuggestion&) const = default;
};

}  // namespace qiv
