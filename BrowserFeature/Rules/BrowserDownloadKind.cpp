#include "BrowserFeature/Rules/BrowserDownloadKind.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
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

}  // namespace

std::string_view toWire(BrowserDownloadKind kind) {
    return words.word(kind);
}

template <>
std::optional<BrowserDownloadKind> fromWire<BrowserDownloadKind>(std::string_view word) {
    return words.value(word);
}

QString title(BrowserDownloadKind kind) {
    switch (kind) {
        case BrowserDownloadKind::Video: return BrowserStrings::downloadKindVideo();
        case BrowserDownloadKind::Document: return BrowserStrings::downloadKindDocument();
        case BrowserDownloadKind::Image: return BrowserStrings::downloadKindImage();
        case BrowserDownloadKind::Package: return BrowserStrings::downloadKindPackage();
        case BrowserDownloadKind::Archive: return BrowserStrings::downloadKindArchive();
        case BrowserDownloadKind::Other: return BrowserStrings::downloadKindOther();
    }
    return {};
}

}  // namespace qiv
