#pragma once

#include "BrowserFeature/Texts/BrowserStrings.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the user is told when "library.json", "downloads.json" or "tabs.json"
// could not be used and was kept aside: what was lost for now and where the
// old file is.
namespace qiv::BrowserStoreNotice {

// The desktop notification's identifier; its title is the store notice's
// title in BrowserStrings, its body text(). The window's toast is brief and
// shows on the browser page only, the notification stays.
inline constexpr std::string_view notificationIdentifier = "browser.storeSetAside";

// One line per file kept aside; empty when none was.
inline std::string text(const std::optional<std::filesystem::path>& library,
                        const std::optional<std::filesystem::path>& downloads,
                        const std::optional<std::filesystem::path>& tabs = std::nullopt) {
    std::string result;
    const auto line = [&result](const QString& what, const std::optional<std::filesystem::path>& kept) {
        if (!kept) return;
        if (!result.empty()) result += '\n';
        result += what.toStdString() + kept->string();
    };
    line(BrowserStrings::storeLibrarySetAside(), library);
    line(BrowserStrings::storeDownloadsSetAside(), downloads);
    line(BrowserStrings::storeTabsSetAside(), tabs);
    return result;
}

}  // namespace qiv::BrowserStoreNotice
