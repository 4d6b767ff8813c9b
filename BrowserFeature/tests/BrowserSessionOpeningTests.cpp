#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Fixture = test::BrowserSessionFixture;
using Disposition = BrowserOpenDisposition;
using test::runTask;

class BrowserSessionOpeningTests : public Fixture {
public:
    // Gives the session the own search page's model factory.
    void withSearch(BrowserSession& session) {
        session.setSearchFactory([this] {
            return std::make_unique<BrowserSearchModel>(
                searchRepository, [] { return std::optional<QString>(QStringLiteral("u1")); }, clock);
        });
    }
};

TEST_F(BrowserSessionOpeningTests, OpeningGoesWhereTheDispositionSays) {
    struct Case {
        const char* name;
        Disposition disposition;
        // The active tab is a web tab, else the blank home tab.
        bool fromWebTab;
        const char* address;
        std::size_t tabs;
        bool opensIntoActive;
    };
    const std::vector<Case> cases{
        {"new tab from the blank tab reuses it", Disposition::NewTab, false, "https://x.example/", 1, true},
        {"current tab replaces the web tab", Disposition::CurrentTab, true, "https://x.example/", 1, true},
        {"new tab from a web tab adds one", Disposition::NewTab, true, "https://x.example/", 2, false},
        {"ftp in the current tab does nothing", Disposition::CurrentTab, true, "ftp://x.example/", 1, false},
        {"engine blank page does nothing", Disposition::CurrentTab, false, "about:blank", 1, false},
        {"ftp in a new tab does nothing", Disposition::NewTab, true, "ftp://x.example/", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = make();
        if (c.fromWebTab) seed(*session, {web("A", "https://a.example/")}, "A");
        writesBefore = stored.writeCount();
        const auto before = session->state();
        const auto activeBefore = session->activeTabID();
        session->open(url(c.address), std::nullopt, c.disposition);
        EXPECT_EQ(session->normalTabs().size(), c.tabs);
        const bool web = BrowserTab::isWebURL(url(c.address));
        if (c.opensIntoActive) {
            EXPECT_EQ(session->activeTabID(), activeBefore);
            EXPECT_EQ(session->activeTab()->url, url(c.address));
            EXPECT_EQ(session->activeTab()->kind, BrowserTabKind::Web);
        } else if (!web) {
            EXPECT_EQ(session->state(), before);
        } else {
            EXPECT_NE(session->activeTabID(), activeBefore);
            EXPECT_EQ(session->activeTab()->url, url(c.address));
        }
        EXPECT_FALSE(session->state().notice);
        wait(1s);
        EXPECT_EQ(sessionWrites(), web ? 1 : 0);
    }
}

TEST_F(BrowserSessionOpeningTests, BackgroundTabGoesAfterItsOpenerWithoutAPage) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->setVisible(true);
    clock.advance(5s);
    session->open(url("https://c.example/"), std::nullopt, Disposition::NewTab, std::string("A"), true);
    const auto& tabs = session->normalTabs();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[1].url, url("https://c.example/"));
    EXPECT_EQ(session->activeTabID(), "A");
    EXPECT_EQ(session->activeTab()->lastAccessAt, clock.now());
    EXPECT_EQ(factory.log->made, std::vector<std::string>{"A"});
}

TEST_F(BrowserSessionOpeningTests, AFullGroupRefusesWithTheLimitNotice) {
    const auto session = make();
    std::vector<BrowserTab> tabs;
    for (int i = 0; i < 30; ++i) tabs.push_back(web("T" + std::to_string(i), "https://a.example/"));
    seed(*session, tabs, "T0");
    const auto before = session->state().tabs;
    session->open(url("https://b.example/"), std::nullopt, Disposition::NewTab);
    EXPECT_EQ(session->state().tabs, before);
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, "最多同时打开 30 个标签页，请先关闭一些");
    EXPECT_EQ(session->state().notice->id, 1);
    session->newTab();
    EXPECT_EQ(session->state().notice->id, 2) << "a repeated notice is a new one";
    wait(1s);
    EXPECT_EQ(sessionWrites(), 0);
}

TEST_F(BrowserSessionOpeningTests, SubmittingAnInternalAddressSelectsItsTab) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/")}, "A");
    session->submit("qiv://downloads", Disposition::NewTab);
    ASSERT_EQ(session->normalTabs().size(), 2u);
    const auto downloads = *session->activeTabID();
    EXPECT_EQ(session->activeInternalPage(), BrowserInternalPage::Downloads);
    session->selectTab("A");
    session->submit(" QIV://Downloads/ ", Disposition::NewTab);
    EXPECT_EQ(session->normalTabs().size(), 2u);
    EXPECT_EQ(session->activeTabID(), downloads);
}

TEST_F(BrowserSessionOpeningTests, SubmittingTextResolvesIt) {
    const auto session = make();
    session->submit("example.com/path", Disposition::CurrentTab);
    EXPECT_EQ(session->activeTab()->url, url("https://example.com/path"));
    session->submit("   ", Disposition::CurrentTab);
    EXPECT_EQ(session->activeTab()->url, url("https://example.com/path"));
    session->setPreferences({.engine = BrowserSearchEngineChoice::Google});
    session->submit("two words", Disposition::CurrentTab);
    EXPECT_EQ(session->activeTab()->kind, BrowserTabKind::SearchResults);
    EXPECT_EQ(session->searchTemplate().query(session->activeTab()->url), "two words");
    EXPECT_EQ(session->activeTab()->url->host(), "www.google.com");
    ASSERT_EQ(library.state().recentSearches().size(), 1u);
    EXPECT_EQ(library.state().recentSearches().front().query, "two words");
}

TEST_F(BrowserSessionOpeningTests, LongSearchesOnlyFailOnTheOwnEngine) {
    const QString text = QString(600, QChar(u'字'));
    const auto google = make();
    google->setPreferences({.engine = BrowserSearchEngineChoice::Google});
    google->search(text, Disposition::CurrentTab);
    ASSERT_TRUE(google->activeTab()->url);
    EXPECT_EQ(BrowserSearchTemplate(std::string(*searchTemplateText(BrowserSearchEngineChoice::Google)))
                  .query(google->activeTab()->url),
              text.toStdString());

    const auto own = make();
    withSearch(*own);
    own->setPreferences({.engine = BrowserSearchEngineChoice::Qiv});
    const auto before = own->state().tabs;
    own->search(text, Disposition::CurrentTab);
    EXPECT_EQ(own->state().tabs, before);
    ASSERT_TRUE(own->state().notice);
    EXPECT_EQ(own->state().notice->text, "搜索内容不能超过512字");
    for (const auto& tab : own->normalTabs()) EXPECT_FALSE(own->internalPage(tab.id())) << tab.id();
}

TEST_F(BrowserSessionOpeningTests, OwnSearchWithoutAFactoryIsUnavailable) {
    const auto session = make();
    session->setPreferences({.engine = BrowserSearchEngineChoice::Qiv});
    session->search("words", Disposition::CurrentTab);
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, "Qiv 搜索暂不可用");
}

TEST_F(BrowserSessionOpeningTests, OwnSearchInTheCurrentWebTabShowsTheSearchPage) {
    const auto session = make();
    withSearch(*session);
    seed(*session, {web("A", "https://a.example/", "A page")}, "A");
    session->setVisible(true);
    session->setPreferences({.engine = BrowserSearchEngineChoice::Qiv});
    session->search("  words  ", Disposition::CurrentTab);

    EXPECT_EQ(factory.log->callsOf("A").back(), "tearDown");
    const auto tab = *session->activeTab();
    EXPECT_EQ(tab.id(), "A");
    EXPECT_EQ(tab.url, url("https://a.example/"));
    EXPECT_EQ(tab.kind, BrowserTabKind::NewTab);
    EXPECT_EQ(tab.title, "");
    EXPECT_EQ(session->title(tab), "Qiv 搜索");
    EXPECT_EQ(session->addressDisplayText(), "qiv://search");
    ASSERT_NE(session->activeSearch(), nullptr);
    EXPECT_EQ(session->activeSearch()->state().input, "  words  ");
    EXPECT_FALSE(session->hasActiveWebPage());
}

TEST_F(BrowserSessionOpeningTests, SearchInNewTabLeavesABlankTabInPlace) {
    struct Case {
        const char* name;
        bool fromWebTab;
        std::size_t tabs;
    };
    for (const auto& c : {Case{"from a web tab", true, 2}, Case{"from the blank tab", false, 1}}) {
        SCOPED_TRACE(c.name);
        const auto session = make();
        if (c.fromWebTab) seed(*session, {web("A", "https://a.example/")}, "A");
        session->setPreferences({.engine = BrowserSearchEngineChoice::Bing, .searchInNewTab = true});
        session->search("words", Disposition::CurrentTab);
        EXPECT_EQ(session->normalTabs().size(), c.tabs);
        EXPECT_EQ(session->activeTab()->kind, BrowserTabKind::SearchResults);
        EXPECT_EQ(session->addressDisplayText(), "words");
    }
}

TEST_F(BrowserSessionOpeningTests, EditorAndHistoryEntryPoints) {
    const auto session = make();
    library.addBookmark(url("https://a.example/"), "A", clock.now());
    library.addBookmark(url("https://b.example/"), "B", clock.now());
    session->sheets().editBookmark(url("https://a.example/"));
    ASSERT_TRUE(session->state().modal);
    EXPECT_EQ(session->state().modal, BrowserModal::bookmark({url("https://a.example/"), "A", "https://a.example/"}));
    session->sheets().removeBookmark(url("https://b.example/"));
    EXPECT_TRUE(session->state().modal) << "another bookmark's editor stays";
    session->sheets().removeBookmark(url("https://a.example/"));
    EXPECT_FALSE(session->state().modal);
    EXPECT_EQ(session->state().notice->text, "已删除书签");

    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->closeTab("B");
    ASSERT_FALSE(session->state().closedTabs.isEmpty());
    session->clearAllHistory();
    EXPECT_TRUE(session->state().closedTabs.isEmpty());
    EXPECT_EQ(session->state().closedTabs.limit(), 20);
    EXPECT_EQ(session->state().notice->text, "已清空浏览记录");
}

TEST_F(BrowserSessionOpeningTests, IncognitoOpeningGoesToTheIncognitoWindow) {
    const auto normal = make();
    std::vector<std::optional<QUrl>> asked;
    normal->setActions({.openIncognito = [&](const std::optional<QUrl>& address) { asked.push_back(address); }});
    normal->openInIncognito(url("ftp://a.example/"));
    normal->openInIncognito(url("https://a.example/"));
    EXPECT_EQ(asked, std::vector<std::optional<QUrl>>{url("https://a.example/")});
    EXPECT_EQ(normal->normalTabs().size(), 1u);

    const auto incognito = make({.scope = BrowserScope::Incognito});
    incognito->openInIncognito(url("https://a.example/"));
    ASSERT_EQ(incognito->normalTabs().size(), 1u) << "the blank incognito tab takes it";
    EXPECT_EQ(incognito->activeTab()->url, url("https://a.example/"));
}

TEST_F(BrowserSessionOpeningTests, ExternalOpenMessageByScope) {
    EXPECT_EQ(make()->prompts().externalOpenMessage(), "此网页想要打开「」。");
    EXPECT_EQ(make({.scope = BrowserScope::Incognito})->prompts().externalOpenMessage(),
              "此网页想要打开「」。\n离开无痕模式后，该应用可以看到这次访问");
}

TEST_F(BrowserSessionOpeningTests, ClearSearchClearsEveryTabsModel) {
    const auto session = make();
    withSearch(*session);
    session->setPreferences({.engine = BrowserSearchEngineChoice::Qiv});
    std::vector<std::string> tabs;
    for (const auto* words : {"one", "two", "three"}) {
        session->search(words, Disposition::NewTab);
        tabs.push_back(*session->activeTabID());
    }
    ASSERT_EQ(session->normalTabs().size(), 4u);
    session->clearSearch();
    for (const auto& id : tabs) {
        ASSERT_NE(session->searchModel(id), nullptr);
        EXPECT_EQ(session->searchModel(id)->state().input, "") << id;
    }
}

TEST_F(BrowserSessionOpeningTests, ClearDataModelIsBuiltOnceAndEmptiesClosedTabs) {
    const auto session = make();
    auto& model = session->sheets().clearData();
    EXPECT_EQ(&session->sheets().clearData(), &model);
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->closeTab("B");
    ASSERT_FALSE(session->state().closedTabs.isEmpty());
    session->sheets().presentClearData();
    EXPECT_EQ(session->state().modal, BrowserModal::clearData());
    // This session has no website-data cleaner: history alone.
    for (const auto category : allBrowserClearCategories)
        if (model.isSelected(category) != (category == BrowserClearCategory::History)) model.toggle(category);
    EXPECT_TRUE(runTask(model.clear()));
    EXPECT_TRUE(session->state().closedTabs.isEmpty());
    EXPECT_EQ(session->state().closedTabs.limit(), 20);

    const auto incognito = make({.scope = BrowserScope::Incognito});
    incognito->sheets().presentClearData();
    EXPECT_FALSE(incognito->state().modal);
}

TEST_F(BrowserSessionOpeningTests, HomeOpensTheConfiguredHomePage) {
    const auto session = make();
    session->goHome();
    EXPECT_EQ(session->activeTab()->url, session->state().configuration.homeURL);
}

}  // namespace
}  // namespace qiv
