#include "DomainKit/Browser/BrowserTabKind.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserTabKind, 3> browserTabKindWords{{{
    {BrowserTabKind::NewTab, "newTab"},
    {BrowserTabKind::SearchResults, "searchResults"},
    {BrowserTabKind::Web, "web"},
}}};
static_assert(browserTabKindWords.isOneToOne());

}  // namespace

std::string_view toWire(BrowserTabKind kind) {
    return browserTabKindWords.word(kind);
}

template <>
std::optional<BrowserTabKind> fromWire<BrowserTabKind>(std::string_view word) {
    return browserTabKindWords.value(word);
}

}  // namespace qiv
