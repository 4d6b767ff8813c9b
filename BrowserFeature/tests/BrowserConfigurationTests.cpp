#include "BrowserFeature/Preferences/BrowserConfiguration.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

constexpr std::uint64_t gib = std::uint64_t(1) << 30;

AppConfig withItems(std::map<std::string, ConfigValue> items) {
    return AppConfig::resolved(items, std::nullopt, 0);
}

TEST(BrowserConfiguration, LivePagesAtTheMemoryBounds) {
    const struct {
        std::uint64_t bytes;
        int pages;
    } rows[] = {
        {0, 4},        {8 * gib - 1, 4},  {8 * gib, 6},   {16 * gib - 1, 6},
        {16 * gib, 8}, {32 * gib - 1, 8}, {32 * gib, 10}, {UINT64_MAX, 10},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(BrowserConfiguration::adaptiveMaxLiveWebViews(row.bytes), row.pages) << row.bytes;
        // The default reads memory through the function it is given.
        EXPECT_EQ(BrowserConfiguration::defaultMaxLiveWebViews([&] { return row.bytes; }), row.pages) << row.bytes;
    }
    EXPECT_GT(BrowserConfiguration::machinePhysicalMemory(), 0u);
    EXPECT_EQ(BrowserConfiguration::machinePhysicalMemory(), BrowserConfiguration::machinePhysicalMemory());
}

TEST(BrowserConfiguration, BuiltFromTheDefaults) {
    const BrowserConfiguration configuration(AppConfig::defaults(), 30, 6);
    EXPECT_EQ(configuration.searchTemplate.templateText(), AppConfig::defaults().searchURLTemplate());
    EXPECT_EQ(configuration.homeURL, AppConfig::defaults().browserHomeURL());
    EXPECT_EQ(configuration.maxTabs, 30);
    EXPECT_EQ(configuration.maxLiveWebViews, 6);
    EXPECT_TRUE(configuration.translationEnabled);
    EXPECT_TRUE(configuration.searchAIEnabled);
    ASSERT_EQ(configuration.defaultShortcuts.size(), 5u);
    const char* titles[] = {"Google", "YouTube", "Netflix", "ChatGPT", "GitHub"};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& shortcut = configuration.defaultShortcuts[i];
        EXPECT_EQ(shortcut.title, titles[i]);
        EXPECT_EQ(shortcut.url.scheme(), "https");
        EXPECT_EQ(shortcut.url.path(), "/");
    }
    EXPECT_EQ(&BrowserConfiguration::builtInShortcuts(), &BrowserConfiguration::builtInShortcuts());
}

TEST(BrowserConfiguration, RemoteValuesAndLimits) {
    const AppConfig remote = withItems({
        {AppConfig::Key::searchURLTemplate, ConfigValue::fromString("https://find.example/s?k={query}")},
        {AppConfig::Key::browserHomeURL, ConfigValue::fromString("https://home.example/")},
        {AppConfig::Key::featureTranslateEnabled, ConfigValue::fromBool(false)},
        {AppConfig::Key::featureSearchAIEnabled, ConfigValue::fromBool(false)},
    });
    const BrowserConfiguration configuration(remote, 0, -3);
    EXPECT_EQ(configuration.searchTemplate.templateText(), "https://find.example/s?k={query}");
    EXPECT_EQ(configuration.homeURL, QUrl("https://home.example/"));
    EXPECT_FALSE(configuration.translationEnabled);
    EXPECT_FALSE(configuration.searchAIEnabled);
    EXPECT_EQ(configuration.maxTabs, 1);
    EXPECT_EQ(configuration.maxLiveWebViews, 1);

    // A template without the placeholder, a switch of another type.
    const AppConfig faulty = withItems({
        {AppConfig::Key::searchURLTemplate, ConfigValue::fromString("https://find.example/s?k=")},
        {AppConfig::Key::featureTranslateEnabled, ConfigValue::fromString("false")},
    });
    const BrowserConfiguration fallback(faulty, 30, 4);
    EXPECT_EQ(fallback.searchTemplate.templateText(), AppConfig::defaults().searchURLTemplate());
    EXPECT_TRUE(fallback.translationEnabled);
    EXPECT_EQ(fallback, BrowserConfiguration(AppConfig::defaults(), 30, 4));
    EXPECT_NE(fallback, BrowserConfiguration(AppConfig::defaults(), 30, 6));
}

}  // namespace
}  // namespace qiv
