#include "BrowserFeature/Rules/BrowserAddressDisplay.h"

#include "CoreKit/Unicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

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

// The whole title cleaned, then cut: what cleanTitle gives for every title
// whose first 4096 scalars hold more than 200 characters, or that is shorter.
std::string cleanTitleOfTheWholeTitle(std::string_view title) {
    std::u32string joined;
    bool pendingSpace = false;
    for (char32_t c : unicode::toScalars(title)) {
        const bool removed = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
                             c == 0x200F || (c < 0x20 && c != 0x09 && c != 0x0A) || c == 0x7F;
        if (removed) continue;
        if (unicode::isWhitespace(c)) {
            pendingSpace = !joined.empty();
            continue;
        }
        if (pendingSpace) joined.push_back(U' ');
        pendingSpace = false;
        joined.push_back(c);
    }
    return unicode::graphemePrefix(unicode::fromScalars(joined), 200);
}

std::string repeatedTitle(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

TEST(BrowserAddressDisplay, CleanTitleReadsABoundedPrefixWithTheSameResult) {
    const std::string family = "👨\u200D👩\u200D👧\u200D👦";  // one character of seven scalars
    const std::string flags = "🇨🇳🇯🇵";
    const struct {
        const char* name;
        std::string title;
    } rows[] = {
        {"short", "Hello"},
        {"4000 letters", std::string(4000, 'x') + "7"},
        {"199 then a family", std::string(199, 'a') + family + family},
        {"200 then a family", std::string(200, 'a') + family},
        {"families across the checks", repeatedTitle(family, 300)},
        {"marks at the cut", std::string(199, 'a') + "e\u0301\u0301\u0301" + std::string(50, 'b')},
        {"regional indicators", repeatedTitle(flags, 150)},
        {"odd regional indicator", "🇨" + repeatedTitle(flags, 120)},
        {"bidi controls between", repeatedTitle("a\u202E\u2066b\u2069\u200F", 300)},
        {"white space runs", repeatedTitle("a \t\n\u3000\u00A0 ", 400)},
        {"leading white space", std::string(1000, ' ') + std::string(300, 'c')},
        {"space at the cut", std::string(200, 'a') + "   b"},
        {"controls", repeatedTitle("x\x01\x7F\r", 500)},
        {"invalid bytes", repeatedTitle("a\xFF\xC3", 300)},
        {"Chinese", repeatedTitle("标题", 2000)},
        {"Hangul jamo", repeatedTitle("\u1100\u1161\u11A8", 400)},
        {"empty", ""},
        {"only spaces", std::string(3000, ' ')},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(D::cleanTitle(row.title), cleanTitleOfTheWholeTitle(row.title)) << row.name;
    }
}

// The title after the read bound is never touched: a page of memory that
// cannot be read lies right after the first 64 KiB.
TEST(BrowserAddressDisplay, CleanTitleOfAHugeTitleReadsOnlyItsStart) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t readable = 64 * 1024;
    void* memory = ::mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char* bytes = static_cast<char*>(memory);
    std::memset(bytes, 'x', readable);
    ASSERT_EQ(::mprotect(bytes + readable, page, PROT_NONE), 0);
    // As long as a huge title, as far as its length says.
    const std::string_view huge(bytes, readable + 64 * 1024 * 1024);
    EXPECT_EQ(D::cleanTitle(huge), std::string(200, 'x'));
    // White space and controls count towards the bound too.
    std::memset(bytes, ' ', readable);
    EXPECT_EQ(D::cleanTitle(huge), "");
    ::munmap(memory, readable + page);
}

// The quick answer agrees with cleaning, on both sides of the 4096 bytes up
// to which it only scans.
TEST(BrowserAddressDisplay, CleansToEmptyAgreesWithCleanTitle) {
    const struct {
        const char* name;
        std::string title;
        bool empty;
    } rows[] = {
        {"empty", "", true},
        {"one letter", "a", false},
        {"white space and controls", " \t\n\u3000\u00A0\r\x01\x7F", true},
        {"direction marks only", "\u202E\u2066\u2069\u200E\u200F", true},
        {"a letter after direction marks", "\u202E\u200Fz", false},
        {"invalid bytes", "\xFF", false},
        {"a mark alone", "\u0301", false},
        {"a letter after 4095 spaces", std::string(4095, ' ') + "a", false},
        {"a letter after 4096 spaces", std::string(4096, ' ') + "a", true},
        {"a long flood title", "12 " + std::string(2000, 'x'), false},
        {"one character cut by the bound", "e" + repeatedTitle("\u0301", 5000), true},
        {"two characters before the bound", "ab" + repeatedTitle("\u0301", 5000), false},
        {"spaces beyond the bound", std::string(10000, ' '), true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(D::cleanTitle(row.title).empty(), row.empty) << row.name;
        EXPECT_EQ(D::cleansToEmpty(row.title), row.empty) << row.name;
    }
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
