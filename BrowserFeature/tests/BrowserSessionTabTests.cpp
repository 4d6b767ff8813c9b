#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

#include <functional>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Fixture = test::BrowserSessionFixture;
using Disposition = BrowserOpenDisposition;
using Target = BrowserFocusRequest::Target;

class BrowserSessionTabTests : public Fixture {
public:
    std::unique_ptr<BrowserSession> abcd(const std::string& active) {
        auto session = make();
        seed(*session,
             {web("A", "https://a.example/", "A"), web("B", "https://b.example/", "B"),
              web("C", "https://c.example/", "C"), web("D", "https://d.example/", "D")},
             active);
        return session;
    }
};

TEST_F(BrowserSessionTabTests, ClosingTheActiveTabActivatesItsRightNeighbour) {
    struct Case {
        const char* name;
        std::string active;
        std::string closed;
        std::string expected;
    };
    for (const auto& c : {Case{"middle", "B", "B", "C"}, Case{"last", "D", "D", "C"},
                          Case{"another tab keeps the active", "B", "D", "B"}}) {
        SCOPED_TRACE(c.name);
        const auto session = abcd(c.active);
        session->closeTab(c.closed);
        EXPECT_EQ(session->activeTabID(), c.expected);
        EXPECT_EQ(session->state().closedTabs.entries().back().url.host(), QString::fromStdString(c.closed).toLower() + ".example");
        wait(1s);
        EXPECT_EQ(sessionWrites(), 1);
    }
}

TEST_F(BrowserSessionTabTests, TheLastNormalTabIsReplacedByABlankOne) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    const auto serial = session->state().focusRequest.serial;
    session->closeTab("A");
    ASSERT_EQ(session->normalTabs().size(), 1u);
    EXPECT_TRUE(session->showsHomePage());
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{Target::HomeSearch, serial + 1}));
    EXPECT_EQ(factory.log->callsOf("A").back(), "tearDown");
    const auto blankID = *session->activeTabID();

    session->reopenClosedTab();
    ASSERT_EQ(session->normalTabs().size(), 1u);
    EXPECT_EQ(session->activeTabID(), blankID);
    EXPECT_EQ(session->activeTab()->url, url("https://a.example/"));
    EXPECT_TRUE(session->state().closedTabs.isEmpty());
}

TEST_F(BrowserSessionTabTests, ReopeningPutsTheTabBackAtItsIndex) {
    const auto session = abcd("A");
    session->closeTab("B");
    session->reopenClosedTab();
    const auto& tabs = session->normalTabs();
    ASSERT_EQ(tabs.size(), 4u);
    EXPECT_EQ(tabs[1].url, url("https://b.example/"));
    EXPECT_EQ(tabs[1].title, "B");
    EXPECT_EQ(session->activeTabID(), tabs[1].id());
    EXPECT_EQ(ids(tabs)[2], "C");
}

TEST_F(BrowserSessionTabTests, ReopeningAtTheLimitKeepsTheEntry) {
    const auto session = make({.maxTabs = 3});
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/"), web("C", "https://c.example/")},
         "A");
    session->closeTab("C");
    session->open(url("https://d.example/"), std::nullopt, Disposition::NewTab);
    session->reopenClosedTab();
    EXPECT_EQ(session->state().notice->text, "最多同时打开 3 个标签页，请先关闭一些");
    EXPECT_EQ(session->state().closedTabs.entries().size(), 1u);
    session->closeTab("B");
    session->reopenClosedTab();
    ASSERT_EQ(session->normalTabs().size(), 3u);
    EXPECT_EQ(session->activeTab()->url, url("https://b.example/"));
}

TEST_F(BrowserSessionTabTests, BlankAndInternalTabsAreNotRemembered) {
    const auto session = abcd("A");
    session->newTab();
    session->closeActiveTab();
    session->openInternalPage(BrowserInternalPage::Downloads);
    session->closeActiveTab();
    EXPECT_TRUE(session->state().closedTabs.isEmpty());
}

TEST_F(BrowserSessionTabTests, AdjacentSelectionWraps) {
    struct Case {
        const char* name;
        std::string active;
        int step;
        std::string expected;
    };
    for (const auto& c : {Case{"next from the last", "D", +1, "A"}, Case{"previous from the first", "A", -1, "D"},
                          Case{"next", "B", +1, "C"}}) {
        SCOPED_TRACE(c.name);
        const auto session = abcd(c.active);
        c.step > 0 ? session->selectNextTab() : session->selectPreviousTab();
        EXPECT_EQ(session->activeTabID(), c.expected);
    }
    const auto single = make();
    const auto before = single->state();
    single->selectNextTab();
    single->selectPreviousTab();
    EXPECT_EQ(single->state(), before);
}

TEST_F(BrowserSessionTabTests, SelectingTheActiveTabChangesNothing) {
    const auto session = abcd("A");
    const auto before = session->state();
    clock.advance(1s);
    session->selectTab("A");
    session->selectTab("unknown");
    wait(1s);
    EXPECT_EQ(session->state(), before);
    EXPECT_EQ(sessionWrites(), 0);
    session->selectTab("B");
    EXPECT_EQ(session->activeTab()->lastAccessAt, clock.now());
    wait(1s);
    EXPECT_EQ(sessionWrites(), 1);
}

TEST_F(BrowserSessionTabTests, MovingClampsAndKeepsTheActiveTab) {
    const auto session = abcd("B");
    session->moveTab("A", 99);
    EXPECT_EQ(ids(session->normalTabs()), (std::vector<std::string>{"B", "C", "D", "A"}));
    EXPECT_EQ(session->activeTabID(), "B");
    wait(1s);
    EXPECT_EQ(sessionWrites(), 1);
}

TEST_F(BrowserSessionTabTests, NewTabOnABlankTabOnlyMovesTheFocus) {
    const auto session = make();
    session->newTab();
    session->newTab();
    EXPECT_EQ(session->normalTabs().size(), 1u);
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{Target::HomeSearch, 2}));

    seed(*session, {web("A", "https://a.example/")}, "A");
    session->newTab();
    EXPECT_EQ(session->normalTabs().size(), 2u);
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{Target::AddressBar, 3}));
    session->newTab();
    EXPECT_EQ(session->normalTabs().size(), 2u);
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{Target::AddressBar, 4}));
}

// Whenever the user is about to type an address, the engine is told a page
// is likely, and makes none until one is asked for.
TEST_F(BrowserSessionTabTests, NewTabAndTheLocationCommandAnnounceAPage) {
    const auto session = make();
    session->newTab();
    EXPECT_EQ(factory.prepared, 1) << "on the home page";
    seed(*session, {web("A", "https://a.example/")}, "A");
    const auto madeBefore = factory.links.size();
    session->newTab();
    session->focusLocation();
    EXPECT_EQ(factory.prepared, 3);
    EXPECT_EQ(factory.links.size(), madeBefore) << "a blank tab makes no page";
}

// The window's first web view is made while the user types: the blank tab
// makes its page then, loading nothing, and the address goes into that page.
TEST_F(BrowserSessionTabTests, TheFirstBlankTabMakesItsPageAheadAndTheAddressLoadsThere) {
    const auto session = make();
    session->setVisible(true);
    const auto blankID = *session->activeTabID();
    session->newTab();
    ASSERT_EQ(factory.log->made, (std::vector<std::string>{blankID}));
    auto* page = factory.page(blankID);
    EXPECT_EQ(session->preparedPage(), page);
    EXPECT_TRUE(factory.log->callsOf(blankID).empty()) << "it loads nothing";
    EXPECT_TRUE(session->showsHomePage());
    EXPECT_EQ(session->activePage(), nullptr) << "no page of the tab's yet";
    EXPECT_FALSE(session->hasActiveWebPage());
    session->documentCommands().showFind();
    EXPECT_FALSE(session->state().find.isVisible) << "nothing to find in";

    session->focusLocation();
    session->preparePage();
    EXPECT_EQ(factory.log->made.size(), 1u) << "one page ahead";

    session->open(url("https://a.example/"), std::nullopt, Disposition::CurrentTab);
    EXPECT_EQ(factory.log->made.size(), 1u) << "no second page";
    EXPECT_EQ(factory.log->callsOf(blankID), (std::vector<std::string>{"load https://a.example/"}));
    EXPECT_EQ(session->activePage(), page);
    EXPECT_EQ(session->preparedPage(), nullptr);
    EXPECT_FALSE(session->showsHomePage());
}

TEST_F(BrowserSessionTabTests, APageIsMadeAheadOnlyForTheBlankTabOfAVisibleWindowWithNoLivePage) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<BrowserSession>(Fixture&)> start;
        bool made;
    };
    const std::vector<Row> rows{
        {"hidden window", [](Fixture& f) { return f.make(); }, false},
        {"a web tab's page lives",
         [](Fixture& f) {
             auto session = f.make();
             f.seed(*session, {f.web("A", "https://a.example/")}, "A");
             session->setVisible(true);
             session->newTab();
             return session;
         },
         false},
        {"incognito window's blank tab",
         [](Fixture& f) {
             auto session = f.make({.scope = BrowserScope::Incognito});
             session->setVisible(true);
             session->newTab();
             return session;
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto session = row.start(*this);
        session->preparePage();
        EXPECT_EQ(factory.page(*session->activeTabID()) != nullptr, row.made);
        EXPECT_EQ(session->preparedPage() != nullptr, row.made);
    }
}

// Evicted, the page made ahead keeps nothing: the tab's first address loads
// into a new page rather than a restored blank one.
TEST_F(BrowserSessionTabTests, APageMadeAheadIsEvictedWithNothingKept) {
    const auto session = make({.maxLiveWebViews = 1});
    seed(*session, {web("A", "https://a.example/")}, "A");
    session->newTab();
    session->setVisible(true);
    const auto blankID = *session->activeTabID();
    ASSERT_TRUE(factory.log->made.empty()) << "the web tab was never shown";
    session->preparePage();
    ASSERT_NE(session->preparedPage(), nullptr);

    // The web tab's page takes the one place.
    session->selectTab("A");
    ASSERT_NE(factory.page("A"), nullptr);
    EXPECT_EQ(factory.log->callsOf(blankID), (std::vector<std::string>{"tearDown"}));
    EXPECT_EQ(factory.page(blankID), nullptr);

    session->selectTab(blankID);
    session->open(url("https://c.example/"), std::nullopt, Disposition::CurrentTab);
    EXPECT_EQ(factory.log->callsOf(blankID).back(), "load https://c.example/");
    EXPECT_EQ(session->activePage(), factory.page(blankID));
}

TEST_F(BrowserSessionTabTests, TheIncognitoSessionEndsOnceAndThenIgnoresEverything) {
    const auto session = make({.scope = BrowserScope::Incognito});
    session->setVisible(true);
    int ended = 0;
    session->setOnSessionEnded([&] { ++ended; });
    session->open(url("https://a.example/"), std::nullopt, Disposition::CurrentTab);
    session->open(url("https://b.example/"), std::nullopt, Disposition::NewTab);
    session->open(url("https://c.example/"), std::nullopt, Disposition::NewTab);
    ASSERT_EQ(session->normalTabs().size(), 3u);
    EXPECT_EQ(factory.log->live.size(), 3u);

    const auto opened = ids(session->normalTabs());
    session->closeAllTabs();
    std::vector<std::string> tornDown;
    for (const auto& call : factory.log->calls)
        if (call.ends_with(" tearDown")) tornDown.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(tornDown, (std::vector<std::string>{opened[2], opened[1], opened[0]})) << "right to left";
    EXPECT_TRUE(session->state().isEnded);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(factory.log->live.empty());
    EXPECT_TRUE(session->state().closedTabs.isEmpty());
    EXPECT_FALSE(session->state().notice);

    const auto after = session->state();
    session->open(url("https://d.example/"), std::nullopt, Disposition::NewTab);
    session->newTab();
    session->notices().show("late");
    session->closeAllTabs();
    session->reopenClosedTab();
    session->submit("qiv://downloads", Disposition::NewTab);
    session->setSearchFactory([this] {
        return std::make_unique<BrowserSearchModel>(searchRepository, [] { return std::optional<QString>(); }, clock);
    });
    session->setPreferences({.engine = BrowserSearchEngineChoice::Qiv});
    const auto endedState = session->state();
    session->search("words", Disposition::NewTab);
    EXPECT_EQ(session->state(), endedState);
    EXPECT_EQ(session->state().tabs, after.tabs);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(factory.log->made.size(), 3u);
    EXPECT_EQ(repository.writes + repository.reads, 0);
}

TEST_F(BrowserSessionTabTests, AnIncognitoTabOpensWhenTheNormalGroupIsFull) {
    const auto session = make({.scope = BrowserScope::Incognito, .maxTabs = 1});
    session->open(url("https://a.example/"), std::nullopt, Disposition::CurrentTab);
    EXPECT_EQ(session->activeTab()->url, url("https://a.example/"));
    session->open(url("https://b.example/"), std::nullopt, Disposition::NewTab);
    EXPECT_EQ(session->state().notice->text, "最多同时打开 1 个标签页，请先关闭一些");
}

}  // namespace
}  // namespace qiv
