#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the user is told when "library.json", "downloads.json" or "tabs.json"
// could not be used and was kept aside: what was lost for now and where the
// old file is.
namespace qiv::BrowserStoreNotice {

// The desktop notification's title; its body is text(). The window's toast
// is brief and shows on the browser page only, the notification stays.
inline constexpr std::string_view title = "浏览数据未能读取";
inline constexpr std::string_view notificationIdentifier = "browser.storeSetAside";
inline constexpr std::string_view librarySetAside = "历史记录和书签未能读取，原文件已移至 ";
inline constexpr std::string_view downloadsSetAside = "下载记录未能读取，原文件已移至 ";
inline constexpr std::string_view tabsSetAside = "上次打开的标签页未能读取，原文件已移至 ";

// One line per file kept aside; empty when none was.
inline std::string text(const std::optional<std::filesystem::path>& library,
                        const std::optional<std::filesystem::path>& downloads,
                        const std::optional<std::filesystem::path>& tabs = std::nullopt) {
    std::string result;
    const auto line = [&result](std::string_view what, const std::optional<std::filesystem::path>& kept) {
        if (!kept) return;
        if (!result.empty()) result += '\n';
        result += std::string(what) + kept->string();
    };
    line(librarySetAside, library);
    line(downloadsSetAside, downloads);
    line(tabsSetAside, tabs);
    return result;
}

}  // namespace qiv::BrowserStoreNotice
