#include "BrowserFeature/Search/BrowserAddressFieldText.h"
#include "BrowserFeature/Preferences/BrowserSearchTemplate.h"
#include "BrowserFeature/Search/BrowserSecurityState.h"
#include "DomainKit/Config/AppConfig.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

std::optional<QUrl> browserSearchTemplateUrl(const char* text) {
    return QUrl(QString::fromUtf8(text));
}

const BrowserSearchTemplate searchPage("https://www.example.com/search?q={query}&src=app");

TEST(BrowserSearchTemplate, TextWithoutPlaceholderIsTheBuiltInTemplate) {
    const std::string builtIn = AppConfig::defaults().searchURLTemplate();
    ASSERT_NE(builtIn.find("{query}"), std::string::npos);
    EXPECT_EQ(BrowserSearchTemplate("https://example.com/search?q=").templateText(), builtIn);
    EXPECT_EQ(BrowserSearchTemplate("").templateText(), builtIn);
    EXPECT_EQ(BrowserSearchTemplate("{query}").templateText(), "{query}");
    // Kept without further checks; it just builds no address.
    EXPECT_EQ(BrowserSearchTemplate("ht tp://{query}").url("a"), std::nullopt);
}

// Built and read back: the query survives the round trip trimmed.
TEST(BrowserSearchTemplate, BothWays) {
    const struct {
        const char* query;
        const char* address;
        const char* back;
    } rows[] = {
        {"cats", "https://www.example.com/search?q=cats&src=app", "cats"},
        {"猫 和 狗", "https://www.example.com/search?q=%E7%8C%AB%20%E5%92%8C%20%E7%8B%97&src=app", "猫 和 狗"},
        {"a+b&c=d", "https://www.example.com/search?q=a%2Bb%26c%3Dd&src=app", "a+b&c=d"},
        {"  padded  ", "https://www.example.com/search?q=%20%20padded%20%20&src=app", "padded"},
        {"-._~", "https://www.example.com/search?q=-._~&src=app", "-._~"},
    };
    for (const auto& row : rows) {
        const auto built = searchPage.url(row.query);
        ASSERT_TRUE(built) << row.query;
        EXPECT_EQ(built->toString(QUrl::FullyEncoded).toStdString(), row.address) << row.query;
        EXPECT_EQ(searchPage.query(built), row.back) << row.query;
    }
    // Every placeholder is filled.
    EXPECT_EQ(BrowserSearchTemplate("https://e.example/{query}?q={query}").url("x")->toString().toStdString(),
              "https://e.example/x?q=x");
}

TEST(BrowserSearchTemplate, QueryInAddresses) {
    const struct {
        const char* address;
        std::optional<std::string> query;
    } rows[] = {
        {"https://www.example.com/search?q=%20%20%20", std::nullopt},
        {"https://www.example.com/search?q=", std::nullopt},
        {"https://www.example.com/search?q", std::nullopt},
        {"https://www.example.com/search?q=%20tea%20", "tea"},
        {"HTTPS://WWW.EXAMPLE.COM/search?q=tea", "tea"},
        {"https://example.com/search?q=tea", std::nullopt},
        {"https://www.example.com/Search?q=tea", std::nullopt},
        {"https://www.example.com?q=tea", std::nullopt},
        {"http://www.example.com/search?q=tea", std::nullopt},
        {"https://www.example.com/search?q=first&q=second", "first"},
        {"https://www.example.com/search?lang=zh&q=tea#top", "tea"},
        {"https://www.example.com:8443/search?q=tea", "tea"},
        {"https://www.example.com/search?q=a+b", "a+b"},
        {"https://www.example.com/search?q=%E4%B8%AD%E6%96%87", "中文"},
        {"https://www.example.com/search?Q=tea", std::nullopt},
        {"https://www.example.com/search", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(searchPage.query(browserSearchTemplateUrl(row.address)), row.query) << row.address;
    EXPECT_EQ(searchPage.query(std::nullopt), std::nullopt);

    // An empty path is "/" on both sides.
    const BrowserSearchTemplate root("https://duck.example/?q={query}");
    EXPECT_EQ(root.query(browserSearchTemplateUrl("https://duck.example?q=x")), "x");
}

TEST(BrowserSearchTemplate, QueryItemName) {
    EXPECT_EQ(searchPage.queryItemName(), "q");
    EXPECT_EQ(BrowserSearchTemplate("https://s.example/s?ie=utf-8&wd={query}").queryItemName(), "wd");
    // Only a parameter's whole value counts.
    EXPECT_EQ(BrowserSearchTemplate("https://s.example/s?wd=x{query}").queryItemName(), std::nullopt);
    const BrowserSearchTemplate inPath("https://s.example/search/{query}");
    EXPECT_EQ(inPath.queryItemName(), std::nullopt);
    EXPECT_EQ(inPath.query(inPath.url("tea")), std::nullopt);
}

TEST(BrowserSearchTemplate, EngineNames) {
    const struct {
        const char* templateText;
        const char* name;
    } rows[] = {
        {"https://www.google.com/search?q={query}", "Google"},
        {"https://www.google.co.jp/search?q={query}", "Google"},
        {"https://www.bing.com/search?q={query}", "必应 Bing"},
        {"https://cn.bing.com/search?q={query}", "必应 Bing"},
        {"https://www.baidu.com/s?wd={query}", "百度"},
        {"https://duckduckgo.com/?q={query}", "DuckDuckGo"},
        {"https://www.sogou.com/web?query={query}", "搜狗"},
        {"https://WWW.Search.Example/find?q={query}", "search.example"},
        {"https://wwwsearch.example/find?q={query}", "wwwsearch.example"},
        {"{query}", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(BrowserSearchTemplate(row.templateText).engineName(), row.name);
}

// Without a template from the server, searches go to Google's public page.
TEST(BrowserSearchTemplate, TheBuiltInEngineIsGoogle) {
    const BrowserSearchTemplate builtIn(AppConfig::defaults().searchURLTemplate());
    EXPECT_EQ(builtIn.engineName(), "Google");
    EXPECT_EQ(builtIn.queryItemName(), "q");
    EXPECT_EQ(QUrl(QString::fromStdString(AppConfig::defaults().searchURLTemplate())).path(), "/search");
    EXPECT_EQ(BrowserSearchTemplate(AppConfig::defaults().browserHomeURL().toString().toStdString() +
                                    "/search?q={query}")
                  .engineName(),
              "Google");
}

TEST(BrowserAddressFieldText, DisplayAndEditing) {
    const auto search = searchPage.url("红茶");
    const auto page = browserSearchTemplateUrl("https://www.news.example/a/b?c=1");
    EXPECT_EQ(BrowserAddressFieldText::displayText(search, searchPage, true), "红茶");
    EXPECT_EQ(BrowserAddressFieldText::editingText(search, searchPage, true), "红茶");
    EXPECT_EQ(BrowserAddressFieldText::displayText(search, searchPage, false), "example.com");
    EXPECT_EQ(BrowserAddressFieldText::editingText(search, searchPage, false),
              "https://www.example.com/search?q=%E7%BA%A2%E8%8C%B6&src=app");
    EXPECT_EQ(BrowserAddressFieldText::displayText(page, searchPage, true), "news.example");
    EXPECT_EQ(BrowserAddressFieldText::editingText(page, searchPage, true), "https://www.news.example/a/b?c=1");
    EXPECT_EQ(BrowserAddressFieldText::displayText(std::nullopt, searchPage, true), "");
    EXPECT_EQ(BrowserAddressFieldText::editingText(std::nullopt, searchPage, false), "");
}

TEST(BrowserSecurityState, Verdicts) {
    using S = BrowserSecurityState;
    const auto https = browserSearchTemplateUrl("https://bank.example/");
    const auto http = browserSearchTemplateUrl("http://bank.example/");
    const struct {
        const char* name;
        std::optional<QUrl> displayed;
        std::optional<QUrl> committed;
        bool pending;
        bool failed;
        S state;
    } rows[] = {
        {"nothing shown", std::nullopt, https, false, false, S::None},
        {"pending on https", https, https, true, false, S::None},
        {"pending and failed", https, https, true, true, S::None},
        {"failed https page", https, https, false, true, S::None},
        {"failed http page", http, http, false, true, S::NotSecure},
        {"failed before commit", https, std::nullopt, false, true, S::None},
        {"failed over another committed page", http, https, false, true, S::None},
        {"nothing committed", https, std::nullopt, false, false, S::None},
        {"another address shown", browserSearchTemplateUrl("https://other.example/"), https, false, false, S::None},
        {"https", https, https, false, false, S::Secure},
        {"capital scheme", browserSearchTemplateUrl("HTTPS://bank.example/"),
         browserSearchTemplateUrl("HTTPS://bank.example/"), false, false, S::Secure},
        {"http", http, http, false, false, S::NotSecure},
        {"internal page", browserSearchTemplateUrl("qiv://newtab"), browserSearchTemplateUrl("qiv://newtab"), false,
         false, S::None},
        {"blank", browserSearchTemplateUrl("about:blank"), browserSearchTemplateUrl("about:blank"), false, false,
         S::None},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(evaluateSecurityState(row.displayed, row.committed, row.pending, row.failed), row.state) << row.name;
    }
}

}  // namespace
}  // namespace qiv
