#include "BrowserFeature/tests/BrowserSessionFixture.h"

#include <QtCore/QRegularExpression>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Fixture = test::BrowserSessionFixture;
using Scope = BrowserScope;
using test::runTask;

class BrowserSessionStoreTests : public Fixture {};

TEST_F(BrowserSessionStoreTests, NewIDsAreUpperCaseUUIDsWithoutBraces) {
    const auto id = QString::fromStdString(BrowserSession::newID());
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_NE(BrowserSession::newID(), BrowserSession::newID());
}

TEST_F(BrowserSessionStoreTests, EachScopeStartsWithItsBlankTab) {
    const auto normal = make();
    ASSERT_EQ(normal->normalTabs().size(), 1u);
    EXPECT_EQ(normal->activeTab()->kind, BrowserTabKind::NewTab);
    EXPECT_FALSE(normal->activeTab()->url);
    EXPECT_TRUE(normal->state().tabs.incognito().tabs().empty());
    EXPECT_TRUE(normal->showsHomePage());

    const auto incognito = make({.scope = Scope::Incognito});
    EXPECT_EQ(incognito->state().tabs.normal().tabs().size(), 1u);
    ASSERT_EQ(incognito->normalTabs().size(), 1u);
    EXPECT_EQ(incognito->activeTab()->scope(), Scope::Incognito);
    EXPECT_FALSE(incognito->showsHomePage());
    EXPECT_EQ(incognito->title(*incognito->activeTab()), "无痕标签页");
}

TEST_F(BrowserSessionStoreTests, PreferencesAreSavedOnlyWhenTheyChange) {
    const auto session = make();
    EXPECT_EQ(session->state().preferences, BrowserPreferences{});
    int signals = 0;
    QObject::connect(session.get(), &BrowserSession::preferencesChanged, [&] { ++signals; });
    session->setPreferences(BrowserPreferences{});
    EXPECT_FALSE(preferences.saved());
    auto next = BrowserPreferences{};
    next.searchInNewTab = true;
    session->setPreferences(next);
    EXPECT_EQ(preferences.saved(), next);
    EXPECT_EQ(signals, 1);
}

TEST_F(BrowserSessionStoreTests, RestoreMergesStoredTabsBeforeCurrentOnes) {
    struct Case {
        const char* name;
        int maxTabs;
        // Web tabs opened before the stored ones arrive.
        int current;
        std::vector<std::string> stored;
        std::string storedActive;
        std::vector<std::string> expected;
        std::string expectedActive;
        bool saves;
    };
    const std::vector<Case> cases{
        {"untouched takes the stored group", 30, 0, {"S1", "S2", "S3", "S4", "S5"}, "S3",
         {"S1", "S2", "S3", "S4", "S5"}, "S3", false},
        {"room for the last four", 6, 2, {"S1", "S2", "S3", "S4", "S5"}, "S1",
         {"S2", "S3", "S4", "S5", "ID1", "ID2"}, "ID2", true},
        {"no room keeps the current tabs", 2, 2, {"S1", "S2"}, "S1", {"ID1", "ID2"}, "ID2", true},
        {"a clashing id is skipped", 30, 1, {"ID1", "S2"}, "S2", {"S2", "ID1"}, "ID1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nextID = 0;
        const auto session = make({.maxTabs = c.maxTabs});
        // The blank tab is "ID1" and takes the first address; new tabs follow.
        for (int i = 0; i < c.current; ++i) {
            session->open(url(("https://current" + std::to_string(i) + ".example/").c_str()), std::nullopt,
                          BrowserOpenDisposition::NewTab);
        }
        std::vector<BrowserTab> stored;
        for (const auto& id : c.stored) stored.push_back(web(id, "https://stored.example/"));
        runTask(this->stored.writeNormalTabs(BrowserTabGroup(Scope::Normal, stored, c.storedActive)));
        writesBefore = this->stored.writeCount();
        turn();

        runTask(session->restore());
        EXPECT_EQ(ids(session->normalTabs()), c.expected);
        EXPECT_EQ(session->activeTabID(), c.expectedActive);
        wait(1s);
        EXPECT_EQ(sessionWrites(), c.saves ? 1 : 0);
    }
}

TEST_F(BrowserSessionStoreTests, RestoreOfNothingChangesNothing) {
    const auto session = make();
    const auto before = session->state();
    runTask(session->restore());
    EXPECT_EQ(session->state(), before);
    EXPECT_EQ(repository.reads, 1);
}

TEST_F(BrowserSessionStoreTests, PersistableGroupLeavesInternalPagesOut) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/"), blank("B"), web("C", "https://c.example/")}, "B");
    session->openInternalPage(BrowserInternalPage::Downloads);
    ASSERT_EQ(session->activeInternalPage(), BrowserInternalPage::Downloads);

    const auto group = session->persistableGroup();
    EXPECT_EQ(ids(group.tabs()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(group.activeTabID(), "C");

    session->closeTab("A");
    session->closeTab("C");
    const auto onlyInternal = session->persistableGroup();
    ASSERT_EQ(onlyInternal.tabs().size(), 1u);
    EXPECT_NE(onlyInternal.tabs().front().id(), "B");
    EXPECT_EQ(onlyInternal.tabs().front().kind, BrowserTabKind::NewTab);
    EXPECT_FALSE(onlyInternal.tabs().front().url);
}

TEST_F(BrowserSessionStoreTests, OnlyTheLastChangeWithinTheDelayIsWritten) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/"), web("C", "https://c.example/")},
         "A");
    session->selectTab("B");
    wait(100ms);
    session->selectTab("C");
    wait(100ms);
    session->moveTab("C", 0);
    wait(299ms);
    EXPECT_EQ(sessionWrites(), 0);
    wait(1ms);
    EXPECT_EQ(sessionWrites(), 1);
    const auto group = written();
    ASSERT_TRUE(group);
    EXPECT_EQ(ids(group->tabs()), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(group->activeTabID(), "C");
    wait(1s);
    EXPECT_EQ(sessionWrites(), 1);
}

TEST_F(BrowserSessionStoreTests, ADelayOfZeroWritesOnTheNextTurn) {
    const auto session = make({.saveDelay = Nanoseconds::zero()});
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->selectTab("B");
    EXPECT_EQ(sessionWrites(), 0);
    turn();
    EXPECT_EQ(sessionWrites(), 1);
}

TEST_F(BrowserSessionStoreTests, TerminationIsTheLastWord) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->selectTab("B");
    turn();
    const auto group = session->prepareForTermination();
    ASSERT_TRUE(group);
    EXPECT_EQ(*group, session->persistableGroup());
    EXPECT_EQ(group->activeTabID(), "B");
    wait(1s);
    // Changes after the synchronous write must not land after it either.
    session->selectTab("A");
    wait(1s);
    EXPECT_EQ(sessionWrites(), 0);
    runTask(session->flush());
    EXPECT_EQ(sessionWrites(), 0);
}

TEST_F(BrowserSessionStoreTests, AQuitBeforeTheStoredTabsAreReadLeavesThemAlone) {
    runTask(stored.writeNormalTabs(BrowserTabGroup(Scope::Normal, {web("S", "https://s.example/")}, "S")));
    const auto early = make();
    EXPECT_FALSE(early->prepareForTermination()) << "the blank start tab would replace the stored ones";
    runTask(early->restore());
    wait(1s);
    EXPECT_EQ(written()->tabs().size(), 1u);
    EXPECT_EQ(written()->activeTabID(), "S");

    // Once read, even into nothing, the quit hands the tabs over as usual.
    runTask(stored.writeNormalTabs(BrowserTabGroup(Scope::Normal, {}, std::nullopt)));
    const auto read = make();
    runTask(read->restore());
    const auto tabs = read->prepareForTermination();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(*tabs, read->persistableGroup());

    // Without a repository there is nothing to wait for.
    const auto unstored = make({.withRepository = false});
    EXPECT_TRUE(unstored->prepareForTermination());
}

TEST_F(BrowserSessionStoreTests, IncognitoNeverReadsOrWritesTabs) {
    runTask(stored.writeNormalTabs(BrowserTabGroup(Scope::Normal, {web("S", "https://s.example/")}, "S")));
    writesBefore = stored.writeCount();
    const auto session = make({.scope = Scope::Incognito});
    runTask(session->restore());
    EXPECT_EQ(repository.reads, 0);
    session->open(url("https://a.example/"), std::nullopt, BrowserOpenDisposition::NewTab);
    session->setPreferences({.engine = BrowserSearchEngineChoice::Google});
    session->search("secret words", BrowserOpenDisposition::NewTab);
    runTask(session->flush());
    wait(1s);
    EXPECT_EQ(repository.writes, 0);
    EXPECT_EQ(sessionWrites(), 0);
    EXPECT_TRUE(library.state().recentSearches().empty());
    EXPECT_TRUE(library.state().history().empty());
}

TEST_F(BrowserSessionStoreTests, APageIsMadeOnlyForTheVisibleActiveWebTab) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/"), blank("B")}, "A");
    EXPECT_TRUE(factory.log->made.empty()) << "hidden";
    session->setVisible(true);
    EXPECT_EQ(factory.log->made, std::vector<std::string>{"A"});
    EXPECT_EQ(factory.log->callsOf("A"), std::vector<std::string>{"load https://a.example/"});
    EXPECT_EQ(session->state().pageGeneration, 1);
    session->ensureActivePage();
    EXPECT_EQ(session->state().pageGeneration, 1) << "an existing page is not made again";
    session->selectTab("B");
    EXPECT_EQ(factory.log->made.size(), 1u) << "a blank tab gets no page";
    EXPECT_FALSE(session->hasActiveWebPage());
}

TEST_F(BrowserSessionStoreTests, EvictedPagesComeBackWithTheirState) {
    const auto session = make({.maxLiveWebViews = 1});
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->setVisible(true);
    session->selectTab("B");
    EXPECT_EQ(factory.log->callsOf("A"),
              (std::vector<std::string>{"load https://a.example/", "saveInteractionState", "tearDown"}));
    EXPECT_EQ(session->liveTabIDs(), std::vector<std::string>{"B"});

    session->selectTab("A");
    // The new page of A takes the saved state and loads nothing itself.
    EXPECT_EQ(factory.log->callsOf("A").back(), "restoreInteractionState 1");
    EXPECT_EQ(factory.page("A")->loaded, std::vector<QUrl>{url("https://a.example/")});
    EXPECT_EQ(session->state().pageGeneration, 5);

    // A page that refuses its state loads the address instead.
    factory.onMake = [](test::ScriptedBrowserWebPage& page) { page.refusesState = true; };
    session->selectTab("B");
    EXPECT_EQ(factory.log->callsOf("B").back(), "load https://b.example/");
}

TEST_F(BrowserSessionStoreTests, MediaPagesAreNotEvicted) {
    const auto session = make({.maxLiveWebViews = 1});
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/")}, "A");
    session->setVisible(true);
    factory.page("A")->mediaActive = true;
    session->selectTab("B");
    EXPECT_EQ(session->liveTabIDs().size(), 2u);
    EXPECT_NE(factory.page("A"), nullptr);
}

}  // namespace
}  // namespace qiv
