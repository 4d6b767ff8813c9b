#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <set>
#include <string_view>

namespace qiv {

// One kind of browsing data the user can clear; stored as its word.
enum class BrowserClearCategory {
    History,
    RecentSearches,
    Cookies,
    Cache,
};

inline constexpr std::array<BrowserClearCategory, 4> allBrowserClearCategories{
    BrowserClearCategory::History, BrowserClearCategory::RecentSearches, BrowserClearCategory::Cookies,
    BrowserClearCategory::Cache};

std::string_view toWire(BrowserClearCategory category);
template <>
std::optional<BrowserClearCategory> fromWire<BrowserClearCategory>(std::string_view word);

// "浏览记录", "最近搜索", "Cookie 和网站数据", "缓存的图片和文件".
QString title(BrowserClearCategory category);
// History, recent searches and the cache: cookies sign the user out of sites.
const std::set<BrowserClearCategory>& defaultClearSelection();

}  // namespace qiv
