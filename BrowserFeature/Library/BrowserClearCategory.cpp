#include "BrowserFeature/Library/BrowserClearCategory.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserClearCategory, 4> words{{{
    {BrowserClearCategory::History, "history"},
    {BrowserClearCategory::RecentSearches, "recentSearches"},
    {BrowserClearCategory::Cookies, "cookies"},
    {BrowserClearCategory::Cache, "cache"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(BrowserClearCategory category) {
    return words.word(category);
}

template <>
std::optional<BrowserClearCategory> fromWire<BrowserClearCategory>(std::string_view word) {
    return words.value(word);
}

QString title(BrowserClearCategory category) {
    switch (category) {
        case BrowserClearCategory::History: return BrowserStrings::clearCategoryHistory();
        case BrowserClearCategory::RecentSearches: return BrowserStrings::clearCategoryRecentSearches();
        case BrowserClearCategory::Cookies: return BrowserStrings::clearCategoryCookies();
        case BrowserClearCategory::Cache: return BrowserStrings::clearCategoryCache();
    }
    return {};
}

const std::set<BrowserClearCategory>& defaultClearSelection() {
    static const std::set<BrowserClearCategory> selection{BrowserClearCategory::History,
                                                          BrowserClearCategory::RecentSearches,
                                                          BrowserClearCategory::Cache};
    return selection;
}

}  // namespace qiv
