#include "BrowserFeature/Search/BrowserSuggestionKind.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserSuggestionKind, 5> words{{{
    {BrowserSuggestionKind::Address, "address"},
    {BrowserSuggestionKind::Search, "search"},
    {BrowserSuggestionKind::RecentSearch, "recentSearch"},
    {BrowserSuggestionKind::History, "history"},
    {BrowserSuggestionKind::Bookmark, "bookmark"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(BrowserSuggestionKind kind) {
    return words.word(kind);
}

template <>
std::optional<BrowserSuggestionKind> fromWire<BrowserSuggestionKind>(std::string_view word) {
    return words.value(word);
}

}  // namespace qiv
