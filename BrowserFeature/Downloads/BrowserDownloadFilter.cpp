#include "BrowserFeature/Downloads/BrowserDownloadFilter.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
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

}  // namespace

std::string_view toWire(BrowserDownloadFilter filter) {
    return words.word(filter);
}

template <>
std::optional<BrowserDownloadFilter> fromWire<BrowserDownloadFilter>(std::string_view word) {
    return words.value(word);
}

QString title(BrowserDownloadFilter filter) {
    switch (filter) {
        case BrowserDownloadFilter::All: return BrowserStrings::downloadFilterAll();
        case BrowserDownloadFilter::Video: return BrowserStrings::downloadFilterVideo();
        case BrowserDownloadFilter::Document: return BrowserStrings::downloadFilterDocument();
        case BrowserDownloadFilter::Image: return BrowserStrings::downloadFilterImage();
        case BrowserDownloadFilter::PackageOrArchive: return BrowserStrings::downloadFilterPackageOrArchive();
        case BrowserDownloadFilter::Other: return BrowserStrings::downloadFilterOther();
    }
    return {};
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
