#include "BrowserFeature/Session/BrowserLibraryPageModel.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using Section = BrowserLibrarySection;

class BrowserLibraryPageModelTests : public test::BrowserSessionFixture {
public:
    // A visible normal session on tab A of two, with a page model that counts
    // how often it brings the browser forward.
    std::unique_ptr<BrowserSession> session = make();
    BrowserLibraryPageModel model{*session};
    int shown = 0;
    int changes = 0;

    BrowserLibraryPageModelTests() {
        seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
        session->setVisible(true);
        model.setShowBrowser([this] { ++shown; });
        QObject::connect(&model, &BrowserLibraryPageModel::changed, [this] { ++changes; });
    }

    std::optional<QString> noticeText() const {
        if (!session->state().notice) return std::nullopt;
        return session->state().notice->text;
    }
};

TEST_F(BrowserLibraryPageModelTests, KeepsASearchPerSection) {
    EXPECT_EQ(model.state().section, Section::Bookmarks);
    EXPECT_EQ(model.query(), QString());
    model.setQuery(QStringLiteral("abc"));
    model.show(Section::History);
    EXPECT_EQ(model.query(), QString());
    model.setQuery(QStringLiteral("x"));
    model.show(Section::Bookmarks);
    EXPECT_EQ(model.query(), QStringLiteral("abc"));
    model.show(Section::History);
    EXPECT_EQ(model.query(), QStringLiteral("x"));
    EXPECT_EQ(changes, 5);
    // Showing the shown section changes nothing.
    model.show(Section::History);
    EXPECT_EQ(changes, 5);
}

TEST_F(BrowserLibraryPageModelTests, OpenBringsTheNewTabAndTheBrowserForward) {
    model.open(url("https://c.example/"));
    ASSERT_EQ(session->normalTabs().size(), 3u);
    EXPECT_EQ(session->activeTab()->url, url("https://c.example/"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(noticeText(), std::nullopt);
}

TEST_F(BrowserLibraryPageModelTests, OpenInBackgroundKeepsTheActiveTabAndThePage) {
    model.openInBackground(url("https://c.example/"));
    ASSERT_EQ(session->normalTabs().size(), 3u);
    EXPECT_EQ(session->activeTabID(), "A");
    EXPECT_EQ(noticeText(), QStringLiteral("已在后台标签页打开"));
    EXPECT_EQ(shown, 0);
}

TEST_F(BrowserLibraryPageModelTests, ARefusedBackgroundOpenIsNotReportedAsOpened) {
    const auto full = make({.maxTabs = 2});
    seed(*full, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    BrowserLibraryPageModel fullModel(*full);
    fullModel.openInBackground(url("https://c.example/"));
    EXPECT_EQ(full->normalTabs().size(), 2u);
    ASSERT_TRUE(full->state().notice);
    EXPECT_EQ(full->state().notice->text, QStringLiteral("最多同时打开 2 个标签页，请先关闭一些"));

    model.openInBackground(url("ftp://c.example/"));
    EXPECT_EQ(session->normalTabs().size(), 2u);
    EXPECT_EQ(noticeText(), std::nullopt);
}

TEST_F(BrowserLibraryPageModelTests, OpenInIncognitoAsksTheWindow) {
    std::vector<std::optional<QUrl>> asked;
    BrowserWindowActions actions;
    actions.openIncognito = [&](const std::optional<QUrl>& address) { asked.push_back(address); };
    session->setActions(actions);
    model.openInIncognito(url("https://c.example/"));
    EXPECT_EQ(asked, std::vector<std::optional<QUrl>>{url("https://c.example/")});
    EXPECT_EQ(session->normalTabs().size(), 2u);
}

TEST_F(BrowserLibraryPageModelTests, EditsAndRemovesBookmarksThroughTheSession) {
    library.addBookmark(url("https://c.example/"), "C", clock.now());
    library.addBookmark(url("https://d.example/"), "D", clock.now());
    model.editBookmark(url("https://c.example/"));
    ASSERT_TRUE(session->state().modal);
    EXPECT_EQ(session->state().modal->kind, BrowserModal::Kind::Bookmark);
    EXPECT_EQ(session->state().modal->draft.original, url("https://c.example/"));

    model.removeBookmark(url("https://c.example/"));
    ASSERT_EQ(library.state().bookmarks().size(), 1u);
    EXPECT_EQ(library.state().bookmarks()[0].url, url("https://d.example/"));
    // The editor of the removed bookmark closes.
    EXPECT_FALSE(session->state().modal);
    EXPECT_EQ(noticeText(), QStringLiteral("已删除书签"));
}

TEST_F(BrowserLibraryPageModelTests, RemovesTheHistoryOfOneAddress) {
    library.recordVisit(url("https://c.example/"), "C", clock.now());
    library.recordVisit(url("https://d.example/"), "D", clock.now());
    model.removeHistory(url("https://c.example/"));
    ASSERT_EQ(library.state().history().size(), 1u);
    EXPECT_EQ(library.state().history()[0].url, url("https://d.example/"));
}

TEST_F(BrowserLibraryPageModelTests, ClearingTheHistoryEndsTheQuestion) {
    library.recordVisit(url("https://c.example/"), "C", clock.now());
    library.recordSearch("weather", clock.now());
    library.addBookmark(url("https://d.example/"), "D", clock.now());
    session->closeTab("B");
    ASSERT_FALSE(session->state().closedTabs.isEmpty());
    model.setConfirmingClearHistory(true);
    EXPECT_TRUE(model.state().confirmingClearHistory);
    model.clearHistory();
    EXPECT_FALSE(model.state().confirmingClearHistory);
    EXPECT_TRUE(library.state().history().empty());
    EXPECT_TRUE(library.state().recentSearches().empty());
    EXPECT_EQ(library.state().bookmarks().size(), 1u);
    EXPECT_EQ(noticeText(), QStringLiteral("已清空浏览记录"));
    EXPECT_TRUE(session->state().closedTabs.isEmpty());
}

TEST_F(BrowserLibraryPageModelTests, PresentsClearDataInTheNormalScopeOnly) {
    model.presentClearData();
    ASSERT_TRUE(session->state().modal);
    EXPECT_EQ(session->state().modal->kind, BrowserModal::Kind::ClearData);

    const auto incognito = make({.scope = BrowserScope::Incognito, .withRepository = false});
    BrowserLibraryPageModel incognitoModel(*incognito);
    incognitoModel.presentClearData();
    EXPECT_FALSE(incognito->state().modal);
}

}  // namespace
}  // namespace qiv
