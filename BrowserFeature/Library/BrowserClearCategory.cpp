#include "BrowserFeature/Library/BrowserClearCategory.h"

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

constexpr WordTable<BrowserClearCategory, 4> titles{{{
    {BrowserClearCategory::History, "浏览记录"},
    {BrowserClearCategory::RecentSearches, "最近搜索"},
    {BrowserClearCategory::Cookies, "Cookie 和网站数据"},
    {BrowserClearCategory::Cache, "缓存的图片和文件"},
}}};

}  // namespace

std::string_view toWire(BrowserClearCategory category) {
    return words.word(category);
}

template <>
std::optional<BrowserClearCategory> fromWire<BrowserClearCategory>(std::string_view word) {
    return words.value(word);
}

std::string_view title(BrowserClearCategory category) {
    return titles.word(category);
}

const std::set<BrowserClearCategory>& defaultClearSelection() {
    static const std::set<BrowserClearCategory> selection{BrowserClearCategory::History,
                                                          BrowserClearCategory::RecentSearches,
                                                          BrowserClearCategory::Cache};
    return selection;
}

}  // namespace qiv
