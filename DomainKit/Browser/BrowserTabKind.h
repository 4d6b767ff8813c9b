#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// What a tab shows; stored as its word ("newTab", "searchResults", "web").
enum class BrowserTabKind {
    NewTab,
    SearchResults,
    Web,
};

std::string_view toWire(BrowserTabKind kind);
template <>
std::optional<BrowserTabKind> fromWire<BrowserTabKind>(std::string_view word);

}  // namespace qiv
