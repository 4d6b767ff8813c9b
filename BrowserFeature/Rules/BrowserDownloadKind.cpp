#include "BrowserFeature/Rules/BrowserDownloadKind.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserDownloadKind, 6> words{{{
    {BrowserDownloadKind::Video, "video"},
    {BrowserDownloadKind::Document, "document"},
    {BrowserDownloadKind::Image, "image"},
    {BrowserDownloadKind::Package, "package"},
    {BrowserDownloadKind::Archive, "archive"},
    {BrowserDownloadKind::Other, "other"},
}}};
static_assert(words.isOneToOne());

constexpr WordTable<BrowserDownloadKind, 6> titles{{{
    {BrowserDownloadKind::Video, "视频"},
    {BrowserDownloadKind::Document, "文档"},
    {BrowserDownloadKind::Image, "图片"},
    {BrowserDownloadKind::Package, "安装包"},
    {BrowserDownloadKind::Archive, "压缩包"},
    {BrowserDownloadKind::Other, "其他"},
}}};

}  // namespace

std::string_view toWire(BrowserDownloadKind kind) {
    return words.word(kind);
}

template <>
std::optional<BrowserDownloadKind> fromWire<BrowserDownloadKind>(std::string_view word) {
    return words.value(word);
}

std::string_view title(BrowserDownloadKind kind) {
    return titles.word(kind);
}

}  // namespace qiv
