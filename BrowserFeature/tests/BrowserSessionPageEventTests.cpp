#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserTabController.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Fixture = test::BrowserSessionFixture;
using Disposition = BrowserOpenDisposition;

constexpr const char* cancelPending = "performFormAction 2";

class BrowserSessionPageEventTests : public Fixture {
public:
    // Tabs A and B with B in front, then A selected, so both have a live page.
    std::unique_ptr<BrowserSession> twoLive() {
        auto session = make();
        seed(*session, {web("A", "https://a.example/", "A"), web("B", "https://b.example/", "B")}, "B");
        session->setVisible(true);
        session->selectTab("A");
        return session;
    }
    BrowserWebPageEvents& events(const std::string& tabID) {
        auto* page = factory.page(tabID);
        EXPECT_NE(page, nullptr) << tabID;
        return *page->events();
    }
    const BrowserHistoryEntry* visit(const char* address) const {
        for (const auto& entry : library.state().history())
            if (entry.url == url(address)) return &entry;
        return nullptr;
    }
};

TEST_F(BrowserSessionPageEventTests, ACommitRecordsAVisitAndTheTitleFillsItIn) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    events("A").pageDidCommit("A", url("https://a.example/"));
    session->open(url("https://b.example/"), std::nullopt, Disposition::CurrentTab);
    ASSERT_TRUE(session->activeRuntime().pendingNavigation);

    events("A").pageDidCommit("A", url("https://b.example/"));
    EXPECT_EQ(session->activeTab()->url, url("https://b.example/"));
    EXPECT_EQ(session->activeTab()->title, "");
    EXPECT_FALSE(session->activeRuntime().pendingNavigation);
    EXPECT_EQ(session->activeRuntime().committedURL, url("https://b.example/"));
    ASSERT_NE(visit("https://b.example/"), nullptr);
    EXPECT_EQ(visit("https://b.example/")->title, "");

    events("A").pageDidUpdate("A", {.title = "  B\a   page ", .progress = 1});
    EXPECT_EQ(session->activeTab()->title, "B page");
    EXPECT_EQ(visit("https://b.example/")->title, "B page");

    // An empty title never wipes the known one.
    events("A").pageDidUpdate("A", {.title = "   ", .progress = 1});
    EXPECT_EQ(session->activeTab()->title, "B page");
}

// A page that rewrites its title or its address in a loop: the tab, the
// window and the history take the first change at once, then at most the
// latest one per interval, and the last one always arrives.
TEST_F(BrowserSessionPageEventTests, ATitleOrAddressLoopReachesTheTabAndHistoryAtMostOncePerInterval) {
    struct Case {
        const char* name;
        bool address;
    };
    for (const Case& c : {Case{"title", false}, Case{"address", true}}) {
        SCOPED_TRACE(c.name);
        const auto session = make();
        seed(*session, {web("A", "https://a.example/", "A")}, "A");
        session->setVisible(true);
        events("A").pageDidCommit("A", url("https://a.example/"));
        int tabChanges = 0;
        QObject::connect(session.get(), &BrowserSession::changed, [&] { ++tabChanges; });
        const auto saves = libraryStore.saveCount();
        const auto change = [&](int i) {
            const std::string n = std::to_string(i);
            if (c.address) {
                events("A").pageDidChangeSameDocumentURL("A", url(("https://a.example/#" + n).c_str()));
            } else {
                events("A").pageDidUpdate("A", {.title = std::string(4000, 'x') + n, .progress = 1});
            }
        };
        const auto shown = [&] {
            return c.address ? session->activeTab()->url->toString().toStdString() : session->activeTab()->title;
        };
        const auto expected = [&](int i) {
            const std::string n = std::to_string(i);
            return c.address ? "https://a.example/#" + n
                             : BrowserAddressDisplay::cleanTitle(std::string(4000, 'x') + n);
        };

        change(0);
        EXPECT_EQ(shown(), expected(0)) << "the first change is not held back";
        // Twenty per turn for two seconds of turns 10 ms apart.
        int last = 0;
        for (int turn = 0; turn < 200; ++turn) {
            for (int i = 0; i < 20; ++i) change(++last);
            clock.advance(10ms);
        }
        clock.advance(BrowserTabController::documentChangeInterval);
        EXPECT_EQ(shown(), expected(last)) << "the latest change arrives";
        // Two seconds at one per 100 ms, with the first and the last: about 21, never 4000.
        EXPECT_LE(libraryStore.saveCount() - saves, 23);
        EXPECT_LE(tabChanges, 60);
        EXPECT_EQ(clock.pendingSleepers(), 0u) << "nothing waits once the page is quiet";
    }
}

TEST_F(BrowserSessionPageEventTests, AWaitingTitleBelongsToTheDocumentThatReportedIt) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    events("A").pageDidCommit("A", url("https://a.example/"));
    events("A").pageDidUpdate("A", {.title = "First", .progress = 1});
    events("A").pageDidUpdate("A", {.title = "Latest of A", .progress = 1});
    EXPECT_EQ(session->activeTab()->title, "First");

    // The next document commits before the interval ends: A's latest title goes to A.
    events("A").pageDidCommit("A", url("https://b.example/"));
    ASSERT_NE(visit("https://a.example/"), nullptr);
    EXPECT_EQ(visit("https://a.example/")->title, "Latest of A");
    ASSERT_NE(visit("https://b.example/"), nullptr);
    EXPECT_EQ(visit("https://b.example/")->title, "");
    clock.advance(1s);
    EXPECT_EQ(session->activeTab()->title, "");
    EXPECT_EQ(visit("https://b.example/")->title, "");
}

TEST_F(BrowserSessionPageEventTests, ATitleWaitingWhenTheLoadEndsOrANewDocumentCommitsShowsAtOnce) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    events("A").pageDidCommit("A", url("https://a.example/"));
    events("A").pageDidUpdate("A", {.title = "a.example/", .progress = 0.5, .isLoading = true});
    events("A").pageDidUpdate("A", {.title = "Loaded", .progress = 0.9, .isLoading = true});
    EXPECT_EQ(session->activeTab()->title, "a.example/");
    events("A").pageDidUpdate("A", {.title = "Loaded", .progress = 1, .isLoading = false});
    EXPECT_EQ(session->activeTab()->title, "Loaded") << "the load's end shows the waiting title";

    events("A").pageDidUpdate("A", {.title = "Script", .progress = 1});
    events("A").pageDidCommit("A", url("https://b.example/"));
    events("A").pageDidUpdate("A", {.title = "B", .progress = 0.5, .isLoading = true});
    EXPECT_EQ(session->activeTab()->title, "B") << "a new document's first title is not held back";
    ASSERT_NE(visit("https://a.example/"), nullptr);
    EXPECT_EQ(visit("https://a.example/")->title, "Script");
}

// While a title waits for the interval's end, later titles replace it as the
// page sent them and are cleaned when applied; one without text replaces
// nothing, short or beyond the bound up to which titles are only scanned.
TEST_F(BrowserSessionPageEventTests, TheLatestWaitingTitleWithTextIsTheOneApplied) {
    std::string oneCutCharacter = "e";
    for (int i = 0; i < 5000; ++i) oneCutCharacter += "\u0301";
    const struct {
        const char* name;
        std::vector<std::string> waiting;
        std::string applied;
    } rows[] = {
        {"the latest", {"B", "C  \u202Eone"}, "C one"},
        {"white space after", {"B", " \t\u200E"}, "B"},
        {"spaces beyond the bound after", {"B", std::string(5000, ' ')}, "B"},
        {"one character cut by the bound after", {"B", oneCutCharacter}, "B"},
        {"back to the shown title", {"B", "Shown"}, "Shown"},
        {"a long title", {"B", "9 " + std::string(3000, 'x')}, "9 " + std::string(198, 'x')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto session = make();
        seed(*session, {web("A", "https://a.example/", "A")}, "A");
        session->setVisible(true);
        events("A").pageDidCommit("A", url("https://a.example/"));
        // Shown at once; what follows within the interval waits.
        events("A").pageDidUpdate("A", {.title = "Shown", .progress = 1});
        ASSERT_EQ(session->activeTab()->title, "Shown");
        for (const std::string& title : row.waiting) events("A").pageDidUpdate("A", {.title = title, .progress = 1});
        EXPECT_EQ(session->activeTab()->title, "Shown");
        clock.advance(BrowserTabController::documentChangeInterval);
        EXPECT_EQ(session->activeTab()->title, row.applied);
        ASSERT_NE(visit("https://a.example/"), nullptr);
        EXPECT_EQ(visit("https://a.example/")->title, row.applied);
        clock.advance(1s);
    }
}

TEST_F(BrowserSessionPageEventTests, AReloadCommitAddsOneVisitWithoutASave) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    wait(1s);
    const auto writes = sessionWrites();
    const auto visits = library.state().history().size();

    events("A").pageDidCommit("A", url("https://a.example/"));
    wait(1s);
    events("A").pageDidCommit("A", url("https://a.example/"));
    wait(1s);

    EXPECT_EQ(library.state().history().size(), visits + 1);
    ASSERT_NE(visit("https://a.example/"), nullptr);
    EXPECT_EQ(visit("https://a.example/")->title, "A");
    EXPECT_EQ(visit("https://a.example/")->visitedAt, clock.now() - std::chrono::seconds(1));
    EXPECT_EQ(sessionWrites(), writes);
}

TEST_F(BrowserSessionPageEventTests, ASameDocumentChangeKeepsTheTitleAndTheError) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    events("A").pageDidCommit("A", url("https://a.example/"));
    const auto error = BrowserPageError::loadFailed("网络连接已中断", url("https://a.example/"));
    events("A").pageDidFail("A", error);

    events("A").pageDidChangeSameDocumentURL("A", url("https://a.example/#part"));
    EXPECT_EQ(session->activeTab()->url, url("https://a.example/#part"));
    EXPECT_EQ(session->activeTab()->title, "A");
    EXPECT_EQ(session->activeRuntime().error, error);
    EXPECT_EQ(session->activeRuntime().committedURL, url("https://a.example/#part"));
    EXPECT_EQ(visit("https://a.example/#part")->title, "A");

    // A real commit clears it.
    events("A").pageDidCommit("A", url("https://a.example/#part"));
    EXPECT_FALSE(session->activeRuntime().error);
}

TEST_F(BrowserSessionPageEventTests, IncognitoPagesNeverReachTheHistory) {
    const auto session = make({.scope = BrowserScope::Incognito, .withRepository = false});
    session->setVisible(true);
    session->open(url("https://a.example/"), std::nullopt, Disposition::CurrentTab);
    const auto id = *session->activeTabID();
    events(id).pageDidCommit(id, url("https://a.example/"));
    events(id).pageDidUpdate(id, {.title = "A"});
    EXPECT_EQ(session->activeTab()->title, "A");
    EXPECT_TRUE(library.state().history().empty());
}

TEST_F(BrowserSessionPageEventTests, SearchResultsStayResultsOnlyOnTheEnginesAddresses) {
    struct Case {
        const char* name;
        const char* committed;
        BrowserTabKind expected;
    };
    for (const auto& c : {Case{"results page", nullptr, BrowserTabKind::SearchResults},
                          Case{"redirected elsewhere", "https://elsewhere.example/", BrowserTabKind::Web}}) {
        SCOPED_TRACE(c.name);
        const auto session = make();
        seed(*session, {web("A", "https://a.example/", "A")}, "A");
        session->setVisible(true);
        events("A").pageDidCommit("A", url("https://a.example/"));
        const auto target = session->searchTemplate().url("kitten");
        ASSERT_TRUE(target);
        session->open(*target, BrowserTabKind::SearchResults, Disposition::CurrentTab);
        events("A").pageDidCommit("A", c.committed ? url(c.committed) : *target);
        EXPECT_EQ(session->activeTab()->kind, c.expected);
    }
}

TEST_F(BrowserSessionPageEventTests, OnlyTheFirstCrashOfTheActiveTabRebuildsItsPage) {
    const auto session = twoLive();
    ASSERT_NE(factory.page("B"), nullptr);
    const auto madeBefore = factory.log->made.size();

    events("A").pageContentProcessDidTerminate("A");
    EXPECT_EQ(factory.log->made.size(), madeBefore + 1);
    EXPECT_EQ(factory.log->callsOf("A").back(), "restoreInteractionState 1");
    EXPECT_FALSE(session->activeRuntime().error);

    events("A").pageContentProcessDidTerminate("A");
    EXPECT_EQ(factory.page("A"), nullptr);
    EXPECT_EQ(factory.log->made.size(), madeBefore + 1);
    EXPECT_EQ(session->activeRuntime().error, BrowserPageError::crashed(url("https://a.example/")));

    // A crash in the background shows nothing and starts the count afresh.
    events("B").pageContentProcessDidTerminate("B");
    EXPECT_EQ(factory.page("B"), nullptr);
    EXPECT_FALSE(session->runtime("B").error);
    session->selectTab("B");
    ASSERT_NE(factory.page("B"), nullptr);
    EXPECT_EQ(factory.log->callsOf("B").back(), "restoreInteractionState 1");
    events("B").pageContentProcessDidTerminate("B");
    EXPECT_NE(factory.page("B"), nullptr);
    EXPECT_FALSE(session->runtime("B").error);
}

TEST_F(BrowserSessionPageEventTests, ADownloadInATabOpenedForItLeavesABlankTab) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    events("A").pageRequestsNewTab("A", url("https://files.example/setup.zip"), false);
    const auto opened = *session->activeTabID();
    ASSERT_NE(opened, "A");
    ASSERT_NE(factory.page(opened), nullptr);

    events(opened).pageDidTurnNavigationIntoDownload(opened, url("https://files.example/setup.zip"));
    const auto tab = session->group().tab(opened);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->kind, BrowserTabKind::NewTab);
    EXPECT_FALSE(tab->url);
    EXPECT_EQ(tab->title, "");
    EXPECT_EQ(factory.page(opened), nullptr);
    EXPECT_EQ(factory.log->callsOf(opened).back(), "tearDown");
    EXPECT_EQ(session->runtime(opened), BrowserTabRuntime{});

    // A tab that already shows a page only drops what it was waiting for.
    session->selectTab("A");
    events("A").pageDidCommit("A", url("https://a.example/"));
    session->open(url("https://files.example/other.zip"), std::nullopt, Disposition::CurrentTab);
    events("A").pageDidTurnNavigationIntoDownload("A", std::nullopt);
    EXPECT_FALSE(session->activeRuntime().pendingNavigation);
    EXPECT_EQ(session->activeTab()->url, url("https://a.example/"));
    EXPECT_NE(factory.page("A"), nullptr);
}

TEST_F(BrowserSessionPageEventTests, OnlyTheActiveTabMayPrompt) {
    const auto session = twoLive();
    events("B").pageRequestsFormConfirmation("B", BrowserFormPromptKind::InsecureSubmission);
    EXPECT_FALSE(session->state().pendingFormPrompt);
    EXPECT_EQ(factory.log->callsOf("B").back(), cancelPending);
    events("B").pageRequestsExternalOpen("B", url("mailto:someone@example.com"));
    EXPECT_FALSE(session->state().pendingExternalURL);

    events("A").pageRequestsFormConfirmation("A", BrowserFormPromptKind::InsecureSubmission);
    EXPECT_EQ(session->state().pendingFormPrompt,
              (BrowserFormPrompt{"A", BrowserFormPromptKind::InsecureSubmission, false}));
    EXPECT_NE(factory.log->callsOf("A").back(), cancelPending);
}

TEST_F(BrowserSessionPageEventTests, AFailedUserNavigationShowsTheAddressThatFailed) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    events("A").pageDidCommit("A", url("https://a.example/"));
    session->open(url("https://b.example/"), std::nullopt, Disposition::CurrentTab);
    events("A").pageUserNavigationDidEnd("A", BrowserUserNavigationEnd::abandoned());
    EXPECT_EQ(session->activeTab()->url, url("https://a.example/"));
    EXPECT_FALSE(session->activeRuntime().pendingNavigation);

    session->open(url("https://b.example/"), std::nullopt, Disposition::CurrentTab);
    events("A").pageUserNavigationDidEnd("A", BrowserUserNavigationEnd::failed(url("ftp://b.example/")));
    EXPECT_EQ(session->activeTab()->url, url("https://b.example/"));
    EXPECT_EQ(session->activeTab()->title, "");
    // The document under the error is still the one committed.
    EXPECT_EQ(session->activeRuntime().committedURL, url("https://a.example/"));
}

TEST_F(BrowserSessionPageEventTests, FindCommandsFromThePage) {
    const auto session = twoLive();
    events("A").pageDidReceiveFindCommand("A", BrowserFindCommand::Hide);
    EXPECT_EQ(factory.log->callsOf("A").back(), "load https://a.example/");

    events("B").pageDidReceiveFindCommand("B", BrowserFindCommand::Show);
    EXPECT_FALSE(session->state().find.isVisible);

    events("A").pageDidReceiveFindCommand("A", BrowserFindCommand::Next);
    EXPECT_TRUE(session->state().find.isVisible);
    EXPECT_EQ(session->state().focusRequest.target, BrowserFocusRequest::Target::FindField);

    session->documentCommands().updateFindQuery("kitten");
    events("A").pageDidReceiveFindCommand("A", BrowserFindCommand::Previous);
    EXPECT_EQ(factory.log->callsOf("A").back(), "find kitten backwards");
    events("A").pageDidReceiveFindCommand("A", BrowserFindCommand::Hide);
    EXPECT_EQ(session->state().find, BrowserFindState{});
    EXPECT_EQ(factory.log->callsOf("A").back(), "clearFind");
}

TEST_F(BrowserSessionPageEventTests, AStaleFindAnswerIsDropped) {
    const auto session = twoLive();
    auto& page = *factory.page("A");
    page.holdsFind = true;
    session->documentCommands().showFind();
    session->documentCommands().updateFindQuery("k");
    session->documentCommands().updateFindQuery("ki");
    turn();
    ASSERT_EQ(page.heldFinds.size(), 2u);

    page.heldFinds[1].resolve(true);
    turn();
    EXPECT_EQ(session->state().find.result, BrowserFindResult::Found);
    // The one-letter answer arrives last and belongs to a query no longer shown.
    page.heldFinds[0].resolve(false);
    turn();
    EXPECT_EQ(session->state().find.result, BrowserFindResult::Found);

    session->documentCommands().updateFindQuery("");
    EXPECT_EQ(session->state().find.result, BrowserFindResult::None);
    EXPECT_EQ(factory.log->callsOf("A").back(), "clearFind");
}

}  // namespace
}  // namespace qiv
