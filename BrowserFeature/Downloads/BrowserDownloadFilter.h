#pragma once

#include "BrowserFeature/Rules/BrowserDownloadKind.h"
#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// How the downloads page narrows the list by kind; known by its word.
enum class BrowserDownloadFilter {
    All,
    Video,
    Document,
    Image,
    PackageOrArchive,
    Other,
};

inline constexpr std::array<BrowserDownloadFilter, 6> allBrowserDownloadFilters{
    BrowserDownloadFilter::All,   BrowserDownloadFilter::Video,            BrowserDownloadFilter::Document,
    BrowserDownloadFilter::Image, BrowserDownloadFilter::PackageOrArchive, BrowserDownloadFilter::Other};

// "all", "packageOrArchive"; read back case-sensitively.
std::string_view toWire(BrowserDownloadFilter filter);
template <>
std::optional<BrowserDownloadFilter> fromWire<BrowserDownloadFilter>(std::string_view word);

// "全部", "安装包 / 压缩包", ...
QString title(BrowserDownloadFilter filter);
bool matches(BrowserDownloadFilter filter, BrowserDownloadKind kind);

}  // namespace qiv
