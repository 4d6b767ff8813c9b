#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using Fixture = test::BrowserSessionFixture;
using Target = BrowserFocusRequest::Target;

constexpr const char* reopen = "performFormAction 0";
constexpr const char* confirmPending = "performFormAction 1";
constexpr const char* browserSessionPromptCancelPending = "performFormAction 2";
constexpr const char* resubmitCurrent = "performFormAction 3";

class BrowserSessionPromptTests : public Fixture {
public:
    std::unique_ptr<BrowserSession> showingA(Options options = {}) {
        auto session = make(options);
        seed(*session, {web("A", "https://a.example/", "A")}, "A");
        session->setVisible(true);
        factory.page("A")->events()->pageDidCommit("A", url("https://a.example/"));
        return session;
    }
    BrowserWebPageEvents& events(const std::string& tabID) { return *factory.page(tabID)->events(); }
    std::string lastCall(const std::string& tabID) const { return factory.log->callsOf(tabID).back(); }
};

TEST_F(BrowserSessionPromptTests, EveryFocusRequestTakesTheNextSerial) {
    const auto session = make();
    const auto serial = session->state().focusRequest.serial;
    session->focusLocation();
    session->focusLocation();
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{Target::HomeSearch, serial + 2}));
    session->open(url("https://a.example/"), std::nullopt, BrowserOpenDisposition::NewTab);
    session->focusLocation();
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{Target::AddressBar, serial + 3}));
}

TEST_F(BrowserSessionPromptTests, FindNeedsALivePage) {
    const auto session = make();
    session->setVisible(true);
    session->documentCommands().showFind();
    EXPECT_FALSE(session->state().find.isVisible);
    session->showDownloads();
    ASSERT_EQ(session->activeInternalPage(), BrowserInternalPage::Downloads);
    session->documentCommands().showFind();
    EXPECT_FALSE(session->state().find.isVisible);

    const auto crashed = showingA();
    events("A").pageContentProcessDidTerminate("A");
    events("A").pageContentProcessDidTerminate("A");
    crashed->documentCommands().showFind();
    EXPECT_FALSE(crashed->state().find.isVisible);
    crashed->reload();
    crashed->documentCommands().showFind();
    EXPECT_TRUE(crashed->state().find.isVisible);
}

TEST_F(BrowserSessionPromptTests, ExternalApplications) {
    struct Case {
        const char* name;
        std::optional<QString> app;
        bool opens;
        QString shownName;
        std::optional<QString> notice;
        int handedOver;
    };
    const QString none = "没有可打开此链接的应用";
    for (const auto& c : {Case{"named", QString("邮件"), true, "邮件", std::nullopt, 1},
                          Case{"nameless", QString(""), true, "mailto", std::nullopt, 1},
                          Case{"refused by the desktop", QString("邮件"), false, "邮件", none, 1},
                          Case{"no application", std::nullopt, true, "", none, 0}}) {
        SCOPED_TRACE(c.name);
        int handedOver = 0;
        const auto session = showingA({.openExternal = [&](const QUrl&) { return ++handedOver, c.opens; },
                                       .externalAppName = [&](const QUrl&) { return c.app; }});
        session->prompts().confirmExternalOpen();
        EXPECT_EQ(handedOver, 0);
        events("A").pageRequestsExternalOpen("A", url("MAILTO:someone@example.com"));
        EXPECT_EQ(session->state().pendingExternalAppName, c.shownName);
        session->prompts().confirmExternalOpen();
        EXPECT_FALSE(session->state().pendingExternalURL);
        EXPECT_EQ(handedOver, c.handedOver);
        EXPECT_EQ(session->state().notice ? std::optional(session->state().notice->text) : std::nullopt, c.notice);
    }
}

TEST_F(BrowserSessionPromptTests, FormPromptAnswers) {
    struct Case {
        const char* name;
        bool afterRestore;
        bool confirm;
        std::optional<std::string> sent;
        bool errorCleared;
    };
    for (const auto& c : {Case{"confirmed", false, true, confirmPending, false},
                          Case{"cancelled", false, false, browserSessionPromptCancelPending, false},
                          Case{"confirmed after a restore", true, true, resubmitCurrent, true},
                          Case{"cancelled after a restore", true, false, std::nullopt, false}}) {
        SCOPED_TRACE(c.name);
        const auto session = showingA();
        if (c.afterRestore) {
            events("A").pageBlockedResubmissionDuringRestore("A");
            session->reload();
        } else {
            events("A").pageRequestsFormConfirmation("A", BrowserFormPromptKind::Resubmission);
        }
        ASSERT_TRUE(session->state().pendingFormPrompt);
        const auto calls = factory.log->callsOf("A").size();
        c.confirm ? session->prompts().confirmFormPrompt() : session->prompts().cancelFormPrompt();
        EXPECT_FALSE(session->state().pendingFormPrompt);
        if (c.sent) {
            EXPECT_EQ(lastCall("A"), *c.sent);
        } else {
            EXPECT_EQ(factory.log->callsOf("A").size(), calls);
        }
        if (c.afterRestore) EXPECT_EQ(!session->activeRuntime().error, c.errorCleared);
    }
}

TEST_F(BrowserSessionPromptTests, AFormThatWasNotSentIsToldInTheTabInFront) {
    const auto session = showingA();
    session->newTab();
    ASSERT_NE(session->activeTabID(), std::optional<std::string>("A"));
    // A tab behind tells nothing.
    events("A").pageDidNotSendForm("A");
    EXPECT_FALSE(session->state().notice);

    session->selectTab("A");
    events("A").pageDidNotSendForm("A");
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, QString("表单未发送，请在网页中重新提交"));
    EXPECT_FALSE(session->state().notice->action);
}

TEST_F(BrowserSessionPromptTests, ReopeningWithoutResubmittingNeedsTheHeldBackForm) {
    const auto session = showingA();
    events("A").pageDidFail("A", BrowserPageError::certificate(url("https://a.example/")));
    session->reopenWithoutResubmitting();
    EXPECT_TRUE(session->activeRuntime().error);
    EXPECT_NE(lastCall("A"), reopen);

    events("A").pageBlockedResubmissionDuringRestore("A");
    session->reopenWithoutResubmitting();
    EXPECT_FALSE(session->activeRuntime().error);
    EXPECT_EQ(lastCall("A"), reopen);
}

TEST_F(BrowserSessionPromptTests, OnlyTheCurrentNoticeIsDismissed) {
    const auto session = make();
    session->notices().show("一");
    const auto first = session->state().notice->id;
    session->notices().show("二");
    session->notices().dismiss(first);
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, "二");
    session->notices().dismiss(session->state().notice->id);
    EXPECT_FALSE(session->state().notice);
}

// A page that has committed nothing yet (D: its address was given, its load
// not yet under way) keeps its page: torn down, its load would be lost.
TEST_F(BrowserSessionPromptTests, MemoryPressureKeepsTheActiveTheAudibleAndTheNotYetLoadedPages) {
    const auto session = make();
    seed(*session,
         {web("A", "https://a.example/"), web("B", "https://b.example/"), web("C", "https://c.example/"),
          web("D", "https://d.example/")},
         "C");
    session->setVisible(true);
    session->selectTab("D");
    session->selectTab("B");
    session->selectTab("A");
    factory.page("B")->mediaActive = true;
    factory.page("C")->events()->pageDidCommit("C", url("https://c.example/"));
    const auto generation = session->state().pageGeneration;

    session->reclaimMemory();
    EXPECT_NE(factory.page("A"), nullptr);
    EXPECT_NE(factory.page("B"), nullptr);
    EXPECT_EQ(factory.page("C"), nullptr);
    ASSERT_NE(factory.page("D"), nullptr);
    EXPECT_EQ(factory.log->callsOf("D"), (std::vector<std::string>{"load https://d.example/"}));
    EXPECT_EQ(session->liveTabIDs(), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(session->state().pageGeneration, generation + 1);
    EXPECT_FALSE(session->runtime("C").committedURL);
    EXPECT_EQ(factory.log->callsOf("C"),
              (std::vector<std::string>{"load https://c.example/", "saveInteractionState", "tearDown"}));

    // The torn-down page comes back from its saved state.
    session->selectTab("C");
    EXPECT_EQ(lastCall("C"), "restoreInteractionState 1");
}

// At the live-page limit the least recently shown page that has committed a
// document goes (its state is kept) before a page still on its way to its
// first one, whose load would be lost until its tab shows.
TEST_F(BrowserSessionPromptTests, TheLivePageLimitEvictsACommittedPageBeforeOneStillLoading) {
    const auto session = make({.maxLiveWebViews = 2});
    seed(*session, {web("A", "https://a.example/"), web("B", "https://b.example/"), web("C", "https://c.example/")},
         "A");
    session->setVisible(true);
    session->selectTab("B");
    factory.page("B")->events()->pageDidCommit("B", url("https://b.example/"));
    ASSERT_EQ(session->liveTabIDs(), (std::vector<std::string>{"B", "A"}));

    session->selectTab("C");
    EXPECT_EQ(session->liveTabIDs(), (std::vector<std::string>{"C", "A"}));
    ASSERT_NE(factory.page("A"), nullptr);
    EXPECT_EQ(factory.log->callsOf("A"), (std::vector<std::string>{"load https://a.example/"}));
    EXPECT_EQ(factory.page("B"), nullptr);
    EXPECT_EQ(factory.log->callsOf("B"),
              (std::vector<std::string>{"load https://b.example/", "saveInteractionState", "tearDown"}));

    // With none committed, the least recently shown goes after all.
    session->selectTab("B");
    EXPECT_EQ(session->liveTabIDs(), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(factory.page("A"), nullptr);
}

TEST_F(BrowserSessionPromptTests, RenewedStorageRemakesEveryLivePageKeepingItsState) {
    auto session = make();
    seed(*session,
         {web("A", "https://a.example/"), web("B", "https://b.example/"), web("C", "https://c.example/")}, "C");
    session->setVisible(true);
    session->selectTab("B");
    factory.page("B")->mediaActive = true;
    session->selectTab("A");
    const auto live = session->liveTabIDs();
    ASSERT_EQ(live.size(), 3u);
    const auto before = factory.log->made.size();

    factory.renewStorage();
    // The active tab's page is made again at once from its saved state; the
    // others, media or not, go and come back when shown.
    EXPECT_EQ(session->liveTabIDs(), (std::vector<std::string>{"A"}));
    ASSERT_EQ(factory.log->made.size(), before + 1);
    EXPECT_EQ(factory.log->made.back(), "A");
    const auto a = factory.log->callsOf("A");
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(a.end() - 3, a.end()),
              (std::vector<std::string>{"saveInteractionState", "tearDown", "restoreInteractionState 1"}));
    for (const char* id : {"B", "C"}) {
        EXPECT_EQ(factory.page(id), nullptr) << id;
        const auto calls = factory.log->callsOf(id);
        ASSERT_GE(calls.size(), 2u) << id;
        EXPECT_EQ(calls[calls.size() - 2], "saveInteractionState") << id;
        EXPECT_EQ(calls.back(), "tearDown") << id;
    }
    session->selectTab("C");
    EXPECT_EQ(lastCall("C"), "restoreInteractionState 1");

    // A session that is gone no longer hears the factory.
    session.reset();
    const auto made = factory.log->made.size();
    factory.renewStorage();
    EXPECT_EQ(factory.log->made.size(), made);
}

}  // namespace
}  // namespace qiv
