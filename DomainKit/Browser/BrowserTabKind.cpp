#include "DomainKit/Browser/BrowserTabKind.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserTabKind, 3> words{{{
    {BrowserTabKind::NewTab, "newTab"},
    {BrowserTabKind::SearchResults, "searchResults"},
    {BrowserTabKind::Web, "web"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(BrowserTabKind kind) {
    return words.word(kind);
}

template <>
std::optional<BrowserTabKind> fromWire<BrowserTabKind>(std::string_view word) {
    return words.value(word);
}

}  // namespace qiv
