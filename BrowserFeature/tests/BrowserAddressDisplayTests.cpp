#include "BrowserFeature/Rules/BrowserAddressDisplay.h"

#include "CoreKit/Unicode.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using D = BrowserAddressDisplay;

TEST(BrowserAddressDisplay, Host) {
    const struct {
        const char* url;
        const char* host;
    } rows[] = {
        {"https://WWW.EXAMPLE.COM./a", "example.com."},
        {"https://www.example.com:8080/", "example.com:8080"},
        {"https://example.com:443/", "example.com"},
        {"http://example.com:443/", "example.com:443"},
        {"http://example.com:80/", "example.com"},
        {"https://wwwexample.com/", "wwwexample.com"},
        {"https://www.www.example.com/", "www.example.com"},
        {"mailto:a@example.com", ""},
        {"file:///tmp/a", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(D::host(QUrl(row.url)), row.host) << row.url;
    EXPECT_EQ(D::strippingWWW("WWW.x"), "WWW.x");
    EXPECT_EQ(D::strippingWWW("www.x"), "x");
}

TEST(BrowserAddressDisplay, CompactURL) {
    const struct {
        const char* url;
        const char* compact;
    } rows[] = {
        {"https://www.example.com/path/", "example.com/path"},
        {"http://example.com/a?q=1#f", "example.com/a?q=1#f"},
        // The parser writes scheme and host in lower case, so a capitalised
        // WWW never reaches this rule.
        {"HTTPS://WWW.Example.com/A", "example.com/A"},
        {"https://example.com/a//", "example.com/a/"},
        {"ftp://example.com/", "ftp://example.com"},
        {"https://example.com/a b", "example.com/a%20b"},
    };
    for (const auto& row : rows) EXPECT_EQ(D::compactURL(QUrl(row.url)), row.compact) << row.url;
}

TEST(BrowserAddressDisplay, CleanTitle) {
    const struct {
        std::string title;
        std::string cleaned;
    } rows[] = {
        {"Hello\u202E World\nagain", "Hello World again"},
        {"  \t\n\u3000 ", ""},
        {"one\rtwo", "onetwo"},
        {"a\u00A0\u00A0b\u2028c", "a b c"},
        {"\u2066x\u2069\u200E\u200Fy\x7F\x01", "xy"},
        {"e\u0301\u0301 tab\tend", "e\u0301\u0301 tab end"},
    };
    for (const auto& row : rows) EXPECT_EQ(D::cleanTitle(row.title), row.cleaned) << row.title;

    std::string long201;
    for (int i = 0; i < 201; ++i) long201 += "é";  // 2 bytes each
    EXPECT_EQ(unicode::graphemeCount(D::cleanTitle(long201)), 200u);
    std::string emoji;
    for (int i = 0; i < 201; ++i) emoji += "👨\u200D👩";
    EXPECT_EQ(D::cleanTitle(emoji).size(), 200 * std::string("👨\u200D👩").size());
}

TEST(BrowserAddressDisplay, TabTitleFallsBackToHostThenNewTab) {
    EXPECT_EQ(D::tabTitle(" Page ", QUrl("https://example.com")), "Page");
    EXPECT_EQ(D::tabTitle(" \n", QUrl("https://www.example.com:8443/x")), "example.com:8443");
    EXPECT_EQ(D::tabTitle("\u202E", std::nullopt), "新标签页");
}

TEST(BrowserAddressDisplay, MiddleTruncatedCountsCharacters) {
    std::string s81, s82;
    for (int i = 0; i < 81; ++i) s81 += "中";
    s82 = s81 + "尾";
    EXPECT_EQ(D::middleTruncated(s81, 60, 20), s81);
    const std::string cut = D::middleTruncated(s82, 60, 20);
    EXPECT_EQ(unicode::graphemeCount(cut), 81u);
    EXPECT_EQ(unicode::graphemePrefix(cut, 61), unicode::graphemePrefix(s82, 60) + "…");
    EXPECT_EQ(unicode::graphemeSuffix(cut, 1), "尾");
    EXPECT_EQ(D::middleTruncated("abcdef", 1, 1), "a…f");
    EXPECT_EQ(D::middleTruncated("abc", 1, 1), "abc");
}

}  // namespace
}  // namespace qiv
