#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/Config/AppConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace qiv {
namespace {

using ResolveBrowserInputUseCaseK = BrowserInputResolution::Kind;

// "" for the URL means a search of the trimmed input; "-" means empty.
struct Row {
    std::string input;
    std::string expected;
};

void expectResolution(const Row& row) {
    const BrowserInputResolution resolution = ResolveBrowserInputUseCase().resolveInput(row.input);
    if (row.expected == "-") {
        EXPECT_EQ(resolution.kind(), ResolveBrowserInputUseCaseK::Empty) << row.input;
    } else if (row.expected.empty()) {
        ASSERT_EQ(resolution.kind(), ResolveBrowserInputUseCaseK::Search) << row.input;
        EXPECT_EQ(resolution.text(), unicode::trimWhitespace(row.input));
    } else {
        ASSERT_EQ(resolution.kind(), ResolveBrowserInputUseCaseK::OpenURL) << row.input;
        EXPECT_EQ(resolution.url().toString(QUrl::FullyEncoded).toStdString(), row.expected) << row.input;
    }
}

TEST(ResolveBrowserInput, BlankInputIsEmpty) {
    for (const char* input : {"", "   ", "\t\n", "\u3000 \u3000", "\r\n\u00A0"}) expectResolution({input, "-"});
}

TEST(ResolveBrowserInput, HostLikeTextOpensWithHttps) {
    const Row rows[] = {
        {"  example.com  ", "https://example.com"},
        {"example.com/path?q=1#top", "https://example.com/path?q=1#top"},
        {"localhost", "https://localhost"},
        {"localhost:3000", "https://localhost:3000"},
        {"LOCALHOST:8080/x", "https://localhost:8080/x"},
        {"192.168.1.1", "https://192.168.1.1"},
        {"10.0.0.1:8080/admin", "https://10.0.0.1:8080/admin"},
        // Accepted as a host with leading zeros, but the URL parser reads such a
        // part as octal, as web browsers do.
        {"010.0.0.1", "https://8.0.0.1"},
        {"example.xn--p1ai", "https://example.xn--p1ai"},
        {"a-b.example.org:65535", "https://a-b.example.org:65535"},
        {"\u3000example.com\n", "https://example.com"},
    };
    for (const Row& row : rows) expectResolution(row);
}

TEST(ResolveBrowserInput, TextThatIsNoHostIsASearch) {
    for (const char* input : {
             "localhost:0", "localhost:65536", "localhost:123456", "localhost:", "localhost:80a",
             "192.168.1.256", "1.2.3", "word", "example.c", "-example.com", "example-.com", "example..com",
             "user@example.com", "a@b/c", "例子.com", "about:blank", "mailto:me@example.com",
             "ftp://example.com", "qiv://downloads", "how to cook rice", "example.123", "http://", "https://",
             "http://exa mple.com/x", "https:///path",
             // The parser refuses a "%" that starts no escape, before and after encoding.
             "https://example.com/100%", "https://example.com/%zz",
         }) {
        expectResolution({input, ""});
    }
}

TEST(ResolveBrowserInput, ExplicitWebAddressesOpenAsWritten) {
    const Row rows[] = {
        {"http://example.com", "http://example.com"},
        {"HTTP://EXAMPLE.COM/Path", "http://example.com/Path"},
        {"https://例子.com", "https://xn--fsqu00a.com"},
        {"https://example.com/a b", "https://example.com/a%20b"},
        {"http://example.com/?q=a b#frag ment", "http://example.com/?q=a%20b#frag%20ment"},
        {"https://example.com/100%25", "https://example.com/100%25"},
    };
    for (const Row& row : rows) expectResolution(row);
}

// makeURL parses with QUrl in strict mode and retries once after encoding; the
// parser's own judgement shows here.
TEST(ResolveBrowserInput, MakeURLEdgeCases) {
    const struct {
        const char* text;
        const char* expected;  // nullptr: no URL
    } rows[] = {
        {"https://example.com", "https://example.com"},
        {"https://example.com/a b", "https://example.com/a%20b"},
        {"https://example.com/%41", "https://example.com/A"},
        {"https://example.com/%zz", nullptr},
        {"https://example.com/\"<>", "https://example.com/%22%3C%3E"},
        {"https://example.com/über", "https://example.com/%C3%BCber"},
        {"https://exa mple.com", nullptr},
        {"https://[::1", nullptr},
        {"https://example.com:99999", nullptr},
        {"not a url", "not%20a%20url"},
        {"", nullptr},
    };
    for (const auto& row : rows) {
        const auto url = ResolveBrowserInputUseCase::makeURL(row.text);
        if (!row.expected) {
            EXPECT_EQ(url, std::nullopt) << row.text;
        } else {
            ASSERT_TRUE(url) << row.text;
            EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), row.expected) << row.text;
        }
    }
}

TEST(ResolveBrowserInput, HostRules) {
    EXPECT_TRUE(ResolveBrowserInputUseCase::isIPv4("0.0.0.0"));
    EXPECT_TRUE(ResolveBrowserInputUseCase::isIPv4("255.255.255.255"));
    for (const char* host : {"256.1.1.1", "1.1.1", "1.1.1.1.1", "1..1.1", "1.1.1.0001", "a.1.1.1", "+1.1.1.1"}) {
        EXPECT_FALSE(ResolveBrowserInputUseCase::isIPv4(host)) << host;
    }
    const std::string label63(63, 'a');
    EXPECT_TRUE(ResolveBrowserInputUseCase::isDomainName(label63 + ".com"));
    EXPECT_FALSE(ResolveBrowserInputUseCase::isDomainName(label63 + "a.com"));
    std::string long253 = label63 + "." + label63 + "." + label63 + "." + std::string(57, 'a') + ".com";
    EXPECT_EQ(long253.size(), 253u);
    EXPECT_TRUE(ResolveBrowserInputUseCase::isDomainName(long253));
    EXPECT_FALSE(ResolveBrowserInputUseCase::isDomainName("a" + long253));
    EXPECT_TRUE(ResolveBrowserInputUseCase::isDomainName("x.XN--abc"));
    EXPECT_FALSE(ResolveBrowserInputUseCase::isDomainName("x.c0m"));
    EXPECT_FALSE(ResolveBrowserInputUseCase::isDomainName("a_b.com"));
}

TEST(ResolveBrowserInput, SearchAddresses) {
    const ResolveBrowserInputUseCase resolve;
    const std::string tmpl = "https://s.example/?q={query}&again={query}";
    EXPECT_EQ(resolve.searchURL("a b&", tmpl)->toString(QUrl::FullyEncoded).toStdString(),
              "https://s.example/?q=a%20b%26&again=a%20b%26");
    EXPECT_EQ(ResolveBrowserInputUseCase::percentEncodeQuery("1+1 ~-._中"), "1%2B1%20~-._%E4%B8%AD");

    // A template without the placeholder falls back to the built-in one.
    std::string builtIn = AppConfig::defaults().searchURLTemplate();
    builtIn.replace(builtIn.find("{query}"), 7, "cats");
    EXPECT_EQ(resolve.searchURL("cats", "https://s.example/?q=")->toString(QUrl::FullyEncoded).toStdString(),
              builtIn);

    EXPECT_EQ(resolve("  cats & dogs ", tmpl)->toString(QUrl::FullyEncoded).toStdString(),
              "https://s.example/?q=cats%20%26%20dogs&again=cats%20%26%20dogs");
    EXPECT_EQ(resolve("example.com", tmpl)->toString().toStdString(), "https://example.com");
    EXPECT_EQ(resolve(" \n", tmpl), std::nullopt);
    // A template that does not parse gives nothing.
    EXPECT_EQ(resolve.searchURL("x", "https://exa mple.com/{query}"), std::nullopt);
}

}  // namespace
}  // namespace qiv
