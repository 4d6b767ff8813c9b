#include "BrowserFeature/Downloads/BrowserDownloadFilter.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserDownloadFilter, 6> words{{{
    {BrowserDownloadFilter::All, "all"},
    {BrowserDownloadFilter::Video, "video"},
    {BrowserDownloadFilter::Document, "document"},
    {BrowserDownloadFilter::Image, "image"},
    {BrowserDownloadFilter::PackageOrArchive, "packageOrArchive"},
    {BrowserDownloadFilter::Other, "other"},
}}};
static_assert(words.isOneToOne());

constexpr WordTable<BrowserDownloadFilter, 6> titles{{{
    {BrowserDownloadFilter::All, "全部"},
    {BrowserDownloadFilter::Video, "视频"},
    {BrowserDownloadFilter::Document, "文档"},
    {BrowserDownloadFilter::Image, "图片"},
    {BrowserDownloadFilter::PackageOrArchive, "安装包 / 压缩包"},
    {BrowserDownloadFilter::Other, "其他"},
}}};

}  // namespace

std::string_view toWire(BrowserDownloadFilter filter) {
    return words.word(filter);
}

template <>
std::optional<BrowserDownloadFilter> fromWire<BrowserDownloadFilter>(std::string_view word) {
    return words.value(word);
}

std::string_view title(BrowserDownloadFilter filter) {
    return titles.word(filter);
}

bool matches(BrowserDownloadFilter filter, BrowserDownloadKind kind) {
    switch (filter) {
    case BrowserDownloadFilter::All: return true;
    case BrowserDownloadFilter::Video: return kind == BrowserDownloadKind::Video;
    case BrowserDownloadFilter::Document: return kind == BrowserDownloadKind::Document;
    case BrowserDownloadFilter::Image: return kind == BrowserDownloadKind::Image;
    case BrowserDownloadFilter::PackageOrArchive:
        return kind == BrowserDownloadKind::Package || kind == BrowserDownloadKind::Archive;
    case BrowserDownloadFilter::Other: return kind == BrowserDownloadKind::Other;
    }
    return false;
}

}  // namespace qiv
