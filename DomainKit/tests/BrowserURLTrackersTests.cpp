#include "DomainKit/Browser/BrowserCommittedURLTracker.h"
#include "DomainKit/Browser/BrowserInternalPage.h"
#include "DomainKit/Browser/BrowserUserNavigationTracker.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using Tracker = BrowserUserNavigationTracker;
using FO = Tracker::FailureOutcome;

TEST(BrowserCommittedURLTracker, OriginsAndTargets) {
    const struct {
        const char* a;
        const char* b;
        bool sameOrigin;
        bool sameTarget;
    } rows[] = {
        {"https://EXAMPLE.com/a", "https://example.com:443/b", true, false},
        {"https://example.com", "https://example.com/", true, true},
        {"https://example.com/p#one", "https://example.com/p#two", true, true},
        {"https://example.com/p?a=1", "https://example.com/p?a=2", true, false},
        {"https://example.com/p?", "https://example.com/p", true, false},
        {"http://example.com/", "https://example.com/", false, false},
        {"http://example.com:8080/", "http://example.com/", false, false},
        {"HTTP://example.com:80/x", "http://example.com/x", true, true},
        {"mailto:a@x.org", "mailto:b@y.org", true, false},
        {"custom://host/", "custom://host:1/", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(BrowserCommittedURLTracker::sameOrigin(QUrl(row.a), QUrl(row.b)), row.sameOrigin) << row.a << " " << row.b;
        EXPECT_EQ(Tracker::sameTarget(QUrl(row.a), QUrl(row.b)), row.sameTarget) << row.a << " " << row.b;
    }
}

TEST(BrowserCommittedURLTracker, CommitsAndSameDocumentChanges) {
    BrowserCommittedURLTracker tracker(QUrl("https://example.com/a"));
    EXPECT_EQ(tracker.urlDidChange(QUrl("https://example.com/b")), QUrl("https://example.com/b"));
    EXPECT_EQ(tracker.committedURL(), QUrl("https://example.com/b"));
    EXPECT_EQ(tracker.urlDidChange(QUrl("https://example.com/b")), std::nullopt);  // unchanged
    EXPECT_EQ(tracker.urlDidChange(QUrl("https://other.example/")), std::nullopt);
    EXPECT_EQ(tracker.urlDidChange(QUrl("data:text/html,x")), std::nullopt);
    EXPECT_EQ(tracker.urlDidChange(std::nullopt), std::nullopt);

    tracker.didStartProvisionalNavigation();
    EXPECT_EQ(tracker.urlDidChange(QUrl("https://example.com/c")), std::nullopt);
    tracker.didFailProvisionalNavigation();
    EXPECT_EQ(tracker.urlDidChange(QUrl("https://example.com/c")), QUrl("https://example.com/c"));
    EXPECT_EQ(tracker.committedURL(), QUrl("https://example.com/c"));

    tracker.didStartProvisionalNavigation();
    EXPECT_EQ(tracker.didCommit(QUrl("qiv://downloads")), std::nullopt);
    EXPECT_FALSE(tracker.hasProvisionalNavigation());
    EXPECT_EQ(tracker.committedURL(), QUrl("https://example.com/c"));
    EXPECT_EQ(tracker.didCommit(QUrl("http://new.example/")), QUrl("http://new.example/"));

    BrowserCommittedURLTracker empty;
    EXPECT_EQ(empty.urlDidChange(QUrl("https://example.com/")), std::nullopt);
}

TEST(BrowserUserNavigationTracker, Watchdog) {
    Tracker tracker;
    tracker.begin(1, QUrl("https://example.com/"), 10.0);
    EXPECT_FALSE(tracker.watchdogFired(11.99));
    EXPECT_TRUE(tracker.watchdogFired(12.0));
    EXPECT_EQ(tracker, Tracker());

    tracker.begin(2, std::nullopt, 10.0);
    EXPECT_FALSE(tracker.provisionalNavigationStarted(2));
    EXPECT_FALSE(tracker.watchdogFired(1000.0));
    EXPECT_TRUE(tracker.isPending());
    EXPECT_FALSE(Tracker().watchdogFired(1000.0));
}

TEST(BrowserUserNavigationTracker, EndingsByToken) {
    // Each row: begin token 5 (token 4 issued earlier), then one report.
    const struct {
        const char* name;
        std::function<bool(Tracker&)> report;  // true: reported as ended
        bool ended;
    } rows[] = {
        {"own start", [](Tracker& t) { return t.provisionalNavigationStarted(5); }, false},
        {"earlier issued start", [](Tracker& t) { return t.provisionalNavigationStarted(4); }, false},
        {"foreign start", [](Tracker& t) { return t.provisionalNavigationStarted(9); }, true},
        {"tokenless start", [](Tracker& t) { return t.provisionalNavigationStarted(std::nullopt); }, true},
        {"issued request", [](Tracker& t) { return t.mainFrameNavigationRequested(4); }, false},
        {"foreign request", [](Tracker& t) { return t.mainFrameNavigationRequested(9); }, true},
        {"tokenless request", [](Tracker& t) { return t.mainFrameNavigationRequested(std::nullopt); }, true},
        {"own commit", [](Tracker& t) { return t.navigationCommitted(5); }, false},
        {"foreign commit", [](Tracker& t) { return t.navigationCommitted(9); }, true},
        {"tokenless commit", [](Tracker& t) { return t.navigationCommitted(std::nullopt); }, true},
        {"document changed", [](Tracker& t) { return t.committedDocumentChanged(); }, true},
        {"stopped", [](Tracker& t) { return t.stopped(); }, true},
    };
    for (const auto& row : rows) {
        Tracker tracker;
        tracker.begin(4, std::nullopt, 0);
        tracker.begin(5, QUrl("https://example.com/"), 0);
        EXPECT_EQ(row.report(tracker), row.ended) << row.name;
    }
    Tracker committed;
    committed.begin(5, std::nullopt, 0);
    EXPECT_FALSE(committed.navigationCommitted(5));
    EXPECT_FALSE(committed.isPending());  // a commit always ends the tracking

    Tracker idle;
    EXPECT_FALSE(idle.stopped());
    EXPECT_FALSE(idle.navigationCommitted(1));
    EXPECT_FALSE(idle.mainFrameNavigationRequested(1));
}

TEST(BrowserUserNavigationTracker, Failures) {
    const struct {
        std::optional<std::int64_t> token;
        bool cancelled;
        FO outcome;
        bool stillPending;
    } rows[] = {
        {5, false, FO::Failed, false},       {5, true, FO::Abandoned, false},
        {4, false, FO::Unaffected, true},    {9, false, FO::Abandoned, false},
        {9, true, FO::Unaffected, true},     {std::nullopt, false, FO::Abandoned, false},
    };
    for (const auto& row : rows) {
        Tracker tracker;
        tracker.begin(4, std::nullopt, 0);
        tracker.begin(5, std::nullopt, 0);
        EXPECT_EQ(tracker.provisionalNavigationFailed(row.token, row.cancelled), row.outcome);
        EXPECT_EQ(tracker.isPending(), row.stillPending);
    }
    EXPECT_EQ(Tracker().provisionalNavigationFailed(1, false), FO::Unaffected);
}

TEST(BrowserUserNavigationTracker, LegacyRequestsCompareTargets) {
    Tracker tracker;
    tracker.begin(1, QUrl("https://example.com/a?x=1#f"), 0);
    EXPECT_FALSE(tracker.legacyMainFrameNavigationRequested(QUrl("https://EXAMPLE.com:443/a?x=1")));
    EXPECT_TRUE(tracker.legacyMainFrameNavigationRequested(QUrl("https://example.com/b")));
    EXPECT_FALSE(tracker.isPending());

    tracker.begin(2, QUrl("https://example.com/a"), 0);
    EXPECT_TRUE(tracker.legacyMainFrameNavigationRequested(std::nullopt));

    tracker.begin(3, QUrl("https://example.com/a"), 0);
    tracker.provisionalNavigationStarted(3);
    EXPECT_FALSE(tracker.legacyMainFrameNavigationRequested(QUrl("https://other.example/")));
}

TEST(BrowserInternalPage, AddressesTitlesAndParsing) {
    using namespace BrowserInternalPages;
    EXPECT_EQ(address(BrowserInternalPage::Downloads), "qiv://downloads");
    EXPECT_EQ(address(BrowserInternalPage::Search), "qiv://search");
    EXPECT_EQ(title(BrowserInternalPage::Downloads), "下载内容");
    EXPECT_EQ(title(BrowserInternalPage::Search), "Qiv 搜索");
    EXPECT_EQ(fromRawValue("search"), BrowserInternalPage::Search);
    EXPECT_EQ(fromRawValue("Search"), std::nullopt);

    const struct {
        const char* text;
        std::optional<BrowserInternalPage> page;
    } rows[] = {
        {"qiv://downloads", BrowserInternalPage::Downloads},
        {"  QIV://SEARCH/ \n", BrowserInternalPage::Search},
        {"\u3000qiv://search", BrowserInternalPage::Search},
        {"qiv://search//", std::nullopt},
        {"qiv://search?q=x", std::nullopt},
        {"qiv:search", std::nullopt},
        {"qiv://", std::nullopt},
        {"qiv://history", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parse(row.text), row.page) << row.text;
}

}  // namespace
}  // namespace qiv
