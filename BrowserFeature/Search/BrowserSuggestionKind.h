#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// Where a suggestion row comes from; its word is part of the row's id.
enum class BrowserSuggestionKind {
    Address,
    Search,
    RecentSearch,
    History,
    Bookmark,
};

std::string_view toWire(BrowserSuggestionKind kind);
template <>
std::optional<BrowserSuggestionKind> fromWire<BrowserSuggestionKind>(std::string_view word);

}  // namespace qiv
