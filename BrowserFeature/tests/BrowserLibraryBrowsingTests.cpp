#include "BrowserFeature/Library/BrowserLibraryBrowsing.h"
#include "BrowserFeature/Library/BrowserLibrarySectionText.h"
#include "BrowserFeature/Rules/BrowserCalendarText.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

namespace qiv {
namespace {

const QTimeZone shanghai("Asia/Shanghai");
const QTimeZone berlin("Europe/Berlin");

Date at(const QTimeZone& zone, int year, int month, int day, int hour = 12, int minute = 0) {
    return dateFromUnixMilliseconds(QDateTime(QDate(year, month, day), QTime(hour, minute), zone).toMSecsSinceEpoch());
}

QUrl browserLibraryBrowsingUrl(const char* text) {
    return QUrl(QString::fromUtf8(text));
}

BrowserLibraryState stateWith(std::vector<BrowserHistoryEntry> history, std::vector<BrowserBookmark> bookmarks = {}) {
    return BrowserLibraryState(BrowserLibrarySnapshot(std::move(history), std::move(bookmarks), {}, {}, {}));
}

TEST(BrowserLibraryBrowsing, DayTitlesOnAPinnedCalendar) {
    const Date now = at(shanghai, 2025, 3, 9, 10, 30);
    const struct {
        const char* name;
        Date date;
        Date now;
        QTimeZone zone;
        const char* title;
    } cases[] = {
        {"midnight today", at(shanghai, 2025, 3, 9, 0, 0), now, shanghai, "今天"},
        {"later today", at(shanghai, 2025, 3, 9, 23, 59), now, shanghai, "今天"},
        {"23:59 yesterday", at(shanghai, 2025, 3, 8, 23, 59), now, shanghai, "昨天"},
        {"midnight yesterday", at(shanghai, 2025, 3, 8, 0, 0), now, shanghai, "昨天"},
        {"two days ago", at(shanghai, 2025, 3, 7, 9, 0), now, shanghai, "3月7日"},
        {"new year's day", at(shanghai, 2025, 1, 1, 0, 0), now, shanghai, "1月1日"},
        {"an earlier year", at(shanghai, 2024, 3, 7, 9, 0), now, shanghai, "2024年3月7日"},
        {"new year's eve before", at(shanghai, 2024, 12, 31, 23, 59), now, shanghai, "2024年12月31日"},
        {"yesterday across the year", at(shanghai, 2024, 12, 31, 8, 0), at(shanghai, 2025, 1, 1, 8, 0), shanghai,
         "昨天"},
        // The day of the same instant depends on the zone.
        {"early morning here", at(shanghai, 2025, 3, 9, 4, 0), now, shanghai, "今天"},
        {"same instant in UTC", at(shanghai, 2025, 3, 9, 4, 0), now, QTimeZone::utc(), "昨天"},
        // The night after a 23-hour day: 24 hours back lands two days back.
        {"after the spring change", at(berlin, 2024, 3, 31, 12, 0), at(berlin, 2024, 4, 1, 0, 30), berlin, "昨天"},
        {"before the spring change", at(berlin, 2024, 3, 30, 23, 30), at(berlin, 2024, 4, 1, 0, 30), berlin, "3月30日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowserLibraryBrowsing::dayTitle(c.date, c.now, c.zone).toStdString(), c.title);
        // The download centre's day titles are the same.
        EXPECT_EQ(BrowserCalendarText::dayTitle(c.date, c.now, c.zone).toStdString(), c.title);
    }
}

TEST(BrowserLibraryBrowsing, TimeTexts) {
    const struct {
        Date date;
        QTimeZone zone;
        const char* text;
    } cases[] = {
        {at(shanghai, 2025, 3, 9, 9, 5), shanghai, "09:05"},
        {at(shanghai, 2025, 3, 9, 21, 5), shanghai, "21:05"},
        {at(shanghai, 2025, 3, 9, 0, 0), shanghai, "00:00"},
        {at(shanghai, 2025, 3, 9, 9, 5), QTimeZone::utc(), "01:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserLibraryBrowsing::timeText(c.date, c.zone).toStdString(), c.text);
    }
}

TEST(BrowserLibraryBrowsing, MatchesTheTitleOrTheCompactAddressOnly) {
    const struct {
        const char* name;
        const char* title;
        const char* address;
        const char* query;
        bool matches;
    } cases[] = {
        {"empty query", "Anything", "https://a.example/", "", true},
        {"only spaces and line breaks", "Anything", "https://a.example/", "  \n\t ", true},
        {"title, either case", "My foo page", "https://a.example/", "Foo", true},
        {"query trimmed", "My foo page", "https://a.example/", "  foo\n", true},
        {"compact address", "Nothing", "https://www.Foo.example/path", "foo.example/pa", true},
        {"upper-case address", "Nothing", "https://a.example/FooBar", "foobar", true},
        {"the scheme is not searched", "Nothing", "https://a.example/", "https", false},
        {"nor www.", "Nothing", "https://www.a.example/", "www", false},
        {"Chinese title", "北京天气预报", "https://a.example/", "天气", true},
        {"no match", "My page", "https://a.example/", "foo", false},
        {"inner spaces kept", "My foo page", "https://a.example/", "my  foo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            BrowserLibraryBrowsing::matches(c.title, browserLibraryBrowsingUrl(c.address), QString::fromUtf8(c.query)),
            c.matches);
    }
}

TEST(BrowserLibraryBrowsing, BookmarksKeepTheStateOrder) {
    const Date now = at(shanghai, 2025, 3, 9);
    const auto state = stateWith({}, {{browserLibraryBrowsingUrl("https://c.example/"), "Foo C", now},
                                      {browserLibraryBrowsingUrl("https://a.example/"), "Bar", now},
                                      {browserLibraryBrowsingUrl("https://foo.example/"), "Baz", now},
                                      {browserLibraryBrowsingUrl("https://b.example/"), "foo B", now}});
    std::vector<QUrl> found;
    for (const auto& bookmark : BrowserLibraryBrowsing::bookmarks(state, "FOO")) found.push_back(bookmark.url);
    EXPECT_EQ(found, (std::vector<QUrl>{browserLibraryBrowsingUrl("https://c.example/"),
                                        browserLibraryBrowsingUrl("https://foo.example/"),
                                        browserLibraryBrowsingUrl("https://b.example/")}));
    EXPECT_EQ(BrowserLibraryBrowsing::bookmarks(state, " ").size(), 4u);
}

TEST(BrowserLibraryBrowsing, HistoryGroupsByDayNewestFirst) {
    const Date now = at(shanghai, 2025, 3, 9, 10, 0);
    const Date sameTime = at(shanghai, 2025, 3, 7, 8, 0);
    // Equal visit times keep their stored order.
    const std::vector<BrowserHistoryEntry> history{
        {browserLibraryBrowsingUrl("https://old.example/"), "Old", at(shanghai, 2024, 3, 7, 8, 0)},
        {browserLibraryBrowsingUrl("https://first.example/"), "First", sameTime},
        {browserLibraryBrowsingUrl("https://today.example/"), "Today", at(shanghai, 2025, 3, 9, 9, 0)},
        {browserLibraryBrowsingUrl("https://second.example/"), "Second", sameTime},
        {browserLibraryBrowsingUrl("https://yesterday.example/"), "Yesterday foo", at(shanghai, 2025, 3, 8, 22, 0)},
        {browserLibraryBrowsingUrl("https://early.example/"), "Early", at(shanghai, 2025, 3, 9, 0, 0)},
    };
    const auto state = stateWith(history);
    const auto titlesAndURLs = [](const std::vector<BrowserHistoryDayGroup>& groups) {
        std::vector<std::pair<std::string, std::vector<std::string>>> result;
        for (const auto& group : groups) {
            std::vector<std::string> urls;
            for (const auto& entry : group.entries) urls.push_back(entry.url.host().toStdString());
            result.emplace_back(group.title.toStdString(), urls);
        }
        return result;
    };
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(titlesAndURLs(BrowserLibraryBrowsing::historyGroups(state, "", now, shanghai)),
              (Groups{{"今天", {"today.example", "early.example"}},
                      {"昨天", {"yesterday.example"}},
                      {"3月7日", {"first.example", "second.example"}},
                      {"2024年3月7日", {"old.example"}}}));
    EXPECT_EQ(titlesAndURLs(BrowserLibraryBrowsing::historyGroups(state, "foo", now, shanghai)),
              (Groups{{"昨天", {"yesterday.example"}}}));
    EXPECT_TRUE(BrowserLibraryBrowsing::historyGroups(state, "nothing like it", now, shanghai).empty());
    EXPECT_TRUE(BrowserLibraryBrowsing::historyGroups(stateWith({}), "", now, shanghai).empty());
}

TEST(BrowserLibraryBrowsing, AddressLineIsCutInTheMiddleFrom82Characters) {
    const auto address = [](std::size_t length) {
        // "a.example/" is 10 characters of the compact address.
        return QUrl(QStringLiteral("https://a.example/") + QString(static_cast<qsizetype>(length - 10), u'x'));
    };
    EXPECT_EQ(BrowserLibraryBrowsing::detail(browserLibraryBrowsingUrl("https://www.a.example/")).toStdString(),
              "a.example");
    const QString whole = BrowserLibraryBrowsing::detail(address(81));
    EXPECT_EQ(whole.size(), 81);
    EXPECT_FALSE(whole.contains(u'…'));
    const QString cut = BrowserLibraryBrowsing::detail(address(82));
    EXPECT_EQ(cut, QStringLiteral("a.example/") + QString(50, u'x') + QStringLiteral("…") + QString(20, u'x'));
}

TEST(BrowserLibraryBrowsing, TitleLineFallsBackToTheHost) {
    const struct {
        const char* title;
        const char* line;
    } cases[] = {
        {"  My   page\n", "My page"},
        {"", "a.example:8443"},
        {" \u200F\u202E\t ", "a.example:8443"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BrowserLibraryBrowsing::title(c.title, browserLibraryBrowsingUrl("https://www.A.example:8443/x"))
                      .toStdString(),
                  c.line);
    }
}

TEST(BrowserLibrarySection, TextsAndRawValues) {
    using S = BrowserLibrarySection;
    const struct {
        S section;
        const char* raw;
        const char* title;
        const char* placeholder;
        const char* emptyTitle;
        const char* emptyDetail;
    } cases[] = {
        {S::Bookmarks, "bookmarks", "书签", "搜索书签", "还没有书签",
         "浏览网页时点地址栏右侧的星标（Ctrl+D），即可添加到书签"},
        {S::History, "history", "历史记录", "搜索历史记录", "还没有浏览记录",
         "普通窗口浏览过的网页会显示在这里，无痕窗口不记录"},
    };
    std::vector<S> order;
    for (const auto& c : cases) {
        order.push_back(c.section);
        EXPECT_EQ(toWire(c.section), c.raw);
        EXPECT_EQ(fromWire<S>(c.raw), c.section);
        EXPECT_EQ(BrowserLibrarySectionText::title(c.section).toStdString(), c.title);
        EXPECT_EQ(BrowserLibrarySectionText::searchPlaceholder(c.section).toStdString(), c.placeholder);
        EXPECT_EQ(BrowserLibrarySectionText::emptyTitle(c.section).toStdString(), c.emptyTitle);
        EXPECT_EQ(BrowserLibrarySectionText::emptyDetail(c.section).toStdString(), c.emptyDetail);
    }
    EXPECT_EQ(std::vector<S>(allBrowserLibrarySections.begin(), allBrowserLibrarySections.end()), order);
    EXPECT_EQ(fromWire<S>("History"), std::nullopt);
    EXPECT_EQ(fromWire<S>(""), std::nullopt);
    EXPECT_EQ(BrowserLibrarySectionText::noMatchTitle().toStdString(), "没有找到相关内容");
}

}  // namespace
}  // namespace qiv
