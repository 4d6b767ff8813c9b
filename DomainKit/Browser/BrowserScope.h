#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// The window scope a tab lives in; stored as its word ("normal", "incognito").
enum class BrowserScope {
    Normal,
    Incognito,
};

std::string_view toWire(BrowserScope scope);
template <>
std::optional<BrowserScope> fromWire<BrowserScope>(std::string_view word);

// Only normal browsing reports usage and keeps anything on disk.
constexpr bool permitsTelemetry(BrowserScope scope) {
    return scope == BrowserScope::Normal;
}
constexpr bool permitsPersistentStorage(BrowserScope scope) {
    return scope == BrowserScope::Normal;
}

}  // namespace qiv
