#include "BrowserFeature/Preferences/BrowserPreferences.h"
#include "BrowserFeature/Preferences/BrowserSearchTemplate.h"
#include "BrowserFeature/Preferences/InMemoryBrowserPreferencesStore.h"
#include "BrowserFeature/Preferences/KeyValueBrowserPreferencesStore.h"
#include "CoreKit/InMemoryKeyValueStore.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using E = BrowserSearchEngineChoice;

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(BrowserSearchEngineChoice, WordsTitlesAndTemplates) {
    const struct {
        E engine;
        const char* word;
        const char* title;
        const char* queryName;
        const char* path;
    } rows[] = {
        {E::Server, "server", "默认", nullptr, nullptr}, {E::Qiv, "qiv", "Qiv 搜索", nullptr, nullptr},
        {E::Google, "google", "Google", "q", "/search"}, {E::Bing, "bing", "必应 Bing", "q", "/search"},
        {E::Baidu, "baidu", "百度", "wd", "/s"},         {E::DuckDuckGo, "duckduckgo", "DuckDuckGo", "q", "/"},
        {E::Sogou, "sogou", "搜狗", "query", "/web"},
    };
    ASSERT_EQ(std::size(rows), allSearchEngineChoices.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(allSearchEngineChoices[i], row.engine);
        EXPECT_EQ(toWire(row.engine), row.word);
        EXPECT_EQ(fromWire<E>(row.word), row.engine);
        EXPECT_EQ(title(row.engine), row.title);
        const auto text = searchTemplateText(row.engine);
        if (!row.queryName) {
            EXPECT_EQ(text, std::nullopt) << row.word;
            continue;
        }
        ASSERT_TRUE(text) << row.word;
        const BrowserSearchTemplate engineTemplate{std::string(*text)};
        EXPECT_EQ(engineTemplate.templateText(), *text) << "kept: has the placeholder";
        EXPECT_EQ(engineTemplate.queryItemName(), row.queryName);
        // The engine names of the template and the settings agree.
        EXPECT_EQ(engineTemplate.engineName(), row.title);
        const auto url = engineTemplate.url("x");
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme(), "https");
        EXPECT_EQ(url->path(), row.path);
        EXPECT_EQ(url->query(), QString::fromStdString(std::string(row.queryName) + "=x"));
    }
    for (const char* word : {"Google", "GOOGLE", "", " qiv", "yahoo", "default"}) {
        EXPECT_EQ(fromWire<E>(word), std::nullopt) << word;
    }
}

TEST(BrowserPreferences, DecodeIsAllOrNothing) {
    const struct {
        const char* stored;
        std::optional<BrowserPreferences> loaded;
    } rows[] = {
        {R"({"engine":"qiv","showsSuggestions":false,"searchInNewTab":true})", BrowserPreferences{E::Qiv, false, true}},
        {R"({"searchInNewTab":false,"engine":"sogou","showsSuggestions":true,"extra":[1]})",
         BrowserPreferences{E::Sogou, true, false}},
        {R"({"engine":"Google","showsSuggestions":true,"searchInNewTab":false})", std::nullopt},
        {R"({"engine":"yahoo","showsSuggestions":true,"searchInNewTab":false})", std::nullopt},
        {R"({"engine":"bing","showsSuggestions":true})", std::nullopt},
        {R"({"showsSuggestions":true,"searchInNewTab":false})", std::nullopt},
        {R"({"engine":"bing","showsSuggestions":1,"searchInNewTab":false})", std::nullopt},
        {R"({"engine":"bing","showsSuggestions":true,"searchInNewTab":"false"})", std::nullopt},
        {R"({"engine":null,"showsSuggestions":true,"searchInNewTab":false})", std::nullopt},
        {R"({"engine":["bing"],"showsSuggestions":true,"searchInNewTab":false})", std::nullopt},
        {R"([{"engine":"bing","showsSuggestions":true,"searchInNewTab":false}])", std::nullopt},
        {R"("bing")", std::nullopt},
        {R"({"engine":"bing","showsSuggestions":true,"searchInNewTab":false)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(BrowserPreferences::decoded(bytes(row.stored)), row.loaded) << row.stored;
        InMemoryKeyValueStore settings;
        ASSERT_TRUE(settings.setBytes("browser.preferences", bytes(row.stored)));
        KeyValueBrowserPreferencesStore store(settings);
        EXPECT_EQ(store.loadBrowserPreferences(), row.loaded) << row.stored;
        // An unreadable value is left as it was.
        EXPECT_EQ(settings.bytes("browser.preferences"), bytes(row.stored));
    }
}

TEST(BrowserPreferences, DefaultsAndEncoding) {
    EXPECT_EQ(BrowserPreferences{}, (BrowserPreferences{E::Server, true, false}));
    const auto text = BrowserPreferences{E::Baidu, false, true}.encoded();
    EXPECT_EQ(std::string(text.begin(), text.end()),
              R"({"engine":"baidu","searchInNewTab":true,"showsSuggestions":false})");
}

TEST(BrowserPreferences, KeyValueStoreRoundTripsEveryCombination) {
    InMemoryKeyValueStore settings;
    KeyValueBrowserPreferencesStore store(settings);
    EXPECT_EQ(store.loadBrowserPreferences(), std::nullopt) << "a fresh installation";
    int saved = 0;
    for (E engine : allSearchEngineChoices) {
        for (bool suggestions : {false, true}) {
            for (bool newTab : {false, true}) {
                const BrowserPreferences preferences{engine, suggestions, newTab};
                store.saveBrowserPreferences(preferences);
                EXPECT_EQ(store.loadBrowserPreferences(), preferences);
                EXPECT_EQ(KeyValueBrowserPreferencesStore(settings).loadBrowserPreferences(), preferences);
                ++saved;
            }
        }
    }
    EXPECT_EQ(saved, 28);
}

TEST(BrowserPreferences, TextUnderTheKeyIsNotPreferences) {
    InMemoryKeyValueStore settings;
    const std::string json = R"({"engine":"qiv","showsSuggestions":true,"searchInNewTab":false})";
    ASSERT_TRUE(settings.setString("browser.preferences", json));
    KeyValueBrowserPreferencesStore store(settings);
    EXPECT_EQ(store.loadBrowserPreferences(), std::nullopt);
    // The first change replaces it.
    store.saveBrowserPreferences(BrowserPreferences{E::Qiv, true, false});
    EXPECT_EQ(store.loadBrowserPreferences(), (BrowserPreferences{E::Qiv, true, false}));
}

TEST(BrowserPreferences, InMemoryStore) {
    InMemoryBrowserPreferencesStore store(std::nullopt);
    EXPECT_EQ(store.loadBrowserPreferences(), std::nullopt);
    store.saveBrowserPreferences(BrowserPreferences{E::DuckDuckGo, false, false});
    EXPECT_EQ(store.saved(), (BrowserPreferences{E::DuckDuckGo, false, false}));
    EXPECT_EQ(store.loadBrowserPreferences(), store.saved());
}

}  // namespace
}  // namespace qiv
