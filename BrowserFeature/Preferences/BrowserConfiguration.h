#pragma once

#include "BrowserFeature/Library/BrowserShortcut.h"
#include "BrowserFeature/Preferences/BrowserSearchTemplate.h"
#include "DomainKit/Config/AppConfig.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <vector>

namespace qiv {

// The browser's settings taken from the remote configuration: search
// template, home page, the two limits, the translation and summary switches
// and the default new-tab shortcuts. A plain value; the session rebuilds it
// each time the remote configuration is applied.
struct BrowserConfiguration {
    // The configuration's template, or the built-in one when it lacks "{query}".
    BrowserSearchTemplate searchTemplate;
    QUrl homeURL;
    // Both limits are at least 1.
    int maxTabs = 1;
    int maxLiveWebViews = 1;
    bool translationEnabled = true;
    bool searchAIEnabled = true;
    std::vector<BrowserShortcut> defaultShortcuts;

    BrowserConfiguration(const AppConfig& config, int maxTabs, int maxLiveWebViews);

    // Five well-known home pages; built once, also when first asked from two threads.
    static const std::vector<BrowserShortcut>& builtInShortcuts();
    // Live pages by physical memory: 4 below 8 GiB, 6 below 16 GiB, 8 below
    // 32 GiB, else 10; each bound belongs to the upper row.
    static int adaptiveMaxLiveWebViews(std::uint64_t physicalMemory);
    // This machine's physical memory in bytes, read once per process.
    static std::uint64_t machinePhysicalMemory();
    // Tests hand in their own reading.
    static int defaultMaxLiveWebViews(const std::function<std::uint64_t()>& physicalMemory = machinePhysicalMemory);

    bool operator==(const BrowserConfiguration&) const = default;
};

}  // namespace qiv
