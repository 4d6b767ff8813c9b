#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// The six kinds the downloads page groups and filters by; stored as its word.
enum class BrowserDownloadKind {
    Video,
    Document,
    Image,
    Package,
    Archive,
    Other,
};

inline constexpr std::array<BrowserDownloadKind, 6> allBrowserDownloadKinds{
    BrowserDownloadKind::Video,   BrowserDownloadKind::Document, BrowserDownloadKind::Image,
    BrowserDownloadKind::Package, BrowserDownloadKind::Archive,  BrowserDownloadKind::Other};

std::string_view toWire(BrowserDownloadKind kind);
template <>
std::optional<BrowserDownloadKind> fromWire<BrowserDownloadKind>(std::string_view word);

// "视频", "文档", ...
QString title(BrowserDownloadKind kind);

}  // namespace qiv
