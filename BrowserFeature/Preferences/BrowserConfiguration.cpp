#include "BrowserFeature/Preferences/BrowserConfiguration.h"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace qiv {
namespace {

constexpr std::uint64_t gib = std::uint64_t(1) << 30;

struct ShortcutRow {
    const char* title;
    const char* address;
};
constexpr std::array<ShortcutRow, 5> shortcutRows{{
    {"Google", "https://www.google.com/"},
    {"YouTube", "https://www.youtube.com/"},
    {"Netflix", "https://www.netflix.com/"},
    {"ChatGPT", "https://chatgpt.com/"},
    {"GitHub", "https://github.com/"},
}};

std::uint64_t readPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

}  // namespace

BrowserConfiguration::BrowserConfiguration(const AppConfig& config, int maxTabs, int maxLiveWebViews)
    // AppConfig already falls back to the built-in template; the template's
    // own check covers a text that slipped through.
    : searchTemplate(config.searchURLTemplate()),
      homeURL(config.browserHomeURL()),
      maxTabs(std::max(maxTabs, 1)),
      maxLiveWebViews(std::max(maxLiveWebViews, 1)),
      translationEnabled(config.featureTranslateEnabled()),
      searchAIEnabled(config.featureSearchAIEnabled()),
      defaultShortcuts(builtInShortcuts()) {}

const std::vector<BrowserShortcut>& BrowserConfiguration::builtInShortcuts() {
    static const std::vector<BrowserShortcut> shortcuts = [] {
        std::vector<BrowserShortcut> result;
        for (const auto& row : shortcutRows) {
            const QUrl url(QString::fromLatin1(row.address), QUrl::StrictMode);
            if (!url.isValid()) continue;
            result.push_back({row.title, url});
        }
        return result;
    }();
    return shortcuts;
}

int BrowserConfiguration::adaptiveMaxLiveWebViews(std::uint64_t physicalMemory) {
    if (physicalMemory < 8 * gib) return 4;
    if (physicalMemory < 16 * gib) return 6;
    if (physicalMemory < 32 * gib) return 8;
    return 10;
}

std::uint64_t BrowserConfiguration::machinePhysicalMemory() {
    static const std::uint64_t bytes = readPhysicalMemory();
    return bytes;
}

int BrowserConfiguration::defaultMaxLiveWebViews(const std::function<std::uint64_t()>& physicalMemory) {
    return adaptiveMaxLiveWebViews(physicalMemory());
}

}  // namespace qiv
