#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using Fixture = test::BrowserSessionFixture;
using Disposition = BrowserOpenDisposition;

class BrowserSessionNavigationTests : public Fixture {
public:
    // Tab A in front with a live page that committed its address.
    std::unique_ptr<BrowserSession> committed() {
        auto session = make();
        seed(*session, {web("A", "https://a.example/", "A")}, "A");
        session->setVisible(true);
        events().pageDidCommit("A", url("https://a.example/"));
        return session;
    }
    BrowserWebPageEvents& events() { return *factory.page("A")->events(); }
    std::vector<std::string> calls() const { return factory.log->callsOf("A"); }
};

TEST_F(BrowserSessionNavigationTests, ReloadOnABlankTabDoesNothing) {
    for (const bool downloads : {false, true}) {
        SCOPED_TRACE(downloads ? "downloads page" : "blank");
        const auto session = make();
        session->setVisible(true);
        if (downloads) session->openInternalPage(BrowserInternalPage::Downloads);
        const auto before = session->state();
        session->reload();
        EXPECT_EQ(session->state(), before);
        EXPECT_TRUE(factory.log->calls.empty());
    }
}

TEST_F(BrowserSessionNavigationTests, ReloadDropsThePendingNavigationAndReloadsTheDocument) {
    const auto session = committed();
    session->open(url("https://b.example/"), std::nullopt, Disposition::CurrentTab);
    EXPECT_EQ(session->addressEditingText(), "https://b.example/");
    session->reload();
    EXPECT_FALSE(session->activeRuntime().pendingNavigation);
    EXPECT_EQ(calls().back(), "reload");
    EXPECT_EQ(session->addressEditingText(), "https://a.example/");
}

TEST_F(BrowserSessionNavigationTests, ReloadAfterALoadFailureRetriesInTheSamePage) {
    const auto session = committed();
    const auto error = BrowserPageError::loadFailed("无法连接到服务器", url("https://a.example/"));
    events().pageDidFail("A", error);
    const auto made = factory.log->made.size();
    session->reload();
    EXPECT_EQ(calls().back(), "load https://a.example/");
    EXPECT_EQ(session->activeRuntime().error, error);
    EXPECT_EQ(factory.log->made.size(), made);
    events().pageDidCommit("A", url("https://a.example/"));
    EXPECT_FALSE(session->activeRuntime().error);
}

TEST_F(BrowserSessionNavigationTests, ReloadAfterASecondCrashBuildsANewPageAndResetsTheCount) {
    const auto session = committed();
    events().pageContentProcessDidTerminate("A");
    events().pageContentProcessDidTerminate("A");
    ASSERT_EQ(factory.page("A"), nullptr);
    ASSERT_TRUE(session->activeRuntime().error);

    session->reload();
    EXPECT_FALSE(session->activeRuntime().error);
    ASSERT_NE(factory.page("A"), nullptr);
    // Counted from one again: the next crash rebuilds by itself.
    events().pageContentProcessDidTerminate("A");
    EXPECT_NE(factory.page("A"), nullptr);
    EXPECT_FALSE(session->activeRuntime().error);
}

TEST_F(BrowserSessionNavigationTests, ARestoredPageNeverSendsItsFormAgainByItself) {
    const auto session = committed();
    events().pageBlockedResubmissionDuringRestore("A");
    EXPECT_EQ(session->activeRuntime().error, BrowserPageError::formNotResubmitted(url("https://a.example/")));
    const auto before = calls();

    session->reload();
    EXPECT_EQ(calls(), before);
    EXPECT_EQ(session->state().pendingFormPrompt,
              (BrowserFormPrompt{"A", BrowserFormPromptKind::Resubmission, true}));
}

TEST_F(BrowserSessionNavigationTests, BackAndForwardOnlyWhenThePageSaysSo) {
    const auto session = committed();
    session->open(url("https://b.example/"), std::nullopt, Disposition::CurrentTab);
    session->goBack();
    session->goForward();
    EXPECT_TRUE(session->activeRuntime().pendingNavigation);
    EXPECT_EQ(calls().back(), "load https://b.example/");

    events().pageDidUpdate("A", {.title = "A", .canGoBack = true, .canGoForward = true});
    session->goBack();
    EXPECT_FALSE(session->activeRuntime().pendingNavigation);
    EXPECT_EQ(calls().back(), "goBack");
    session->goForward();
    EXPECT_EQ(calls().back(), "goForward");
}

TEST_F(BrowserSessionNavigationTests, BackLeavesAnErrorPageForTheCommittedDocument) {
    const auto session = committed();
    events().pageDidUpdate("A", {.title = "A", .progress = 1});
    ASSERT_EQ(session->securityState(), BrowserSecurityState::Secure);
    session->open(url("http://typed.words/"), std::nullopt, Disposition::CurrentTab);
    events().pageUserNavigationDidEnd("A", BrowserUserNavigationEnd::failed(url("http://typed.words/")));
    events().pageDidUpdate("A", {.title = "A", .progress = 1});
    events().pageDidFail("A", BrowserPageError::loadFailed("找不到该网站的服务器", url("http://typed.words/")));

    EXPECT_EQ(session->activeTab()->url, url("http://typed.words/"));
    EXPECT_EQ(session->activeRuntime().committedURL, url("https://a.example/"));
    EXPECT_TRUE(session->activeRuntime().canGoBack);
    EXPECT_EQ(session->securityState(), BrowserSecurityState::None) << "no verdict on the address that failed";

    const auto before = calls();
    session->goBack();
    // The page already holds the document: nothing to ask of it.
    EXPECT_EQ(calls(), before);
    EXPECT_FALSE(session->activeRuntime().error);
    EXPECT_EQ(session->activeTab()->url, url("https://a.example/"));
    EXPECT_EQ(session->activeTab()->kind, BrowserTabKind::Web);
    EXPECT_FALSE(session->activeRuntime().canGoBack);
    EXPECT_EQ(session->securityState(), BrowserSecurityState::Secure);
    EXPECT_EQ(session->addressEditingText(), "https://a.example/");

    // With a back list of its own, the page goes back as ever.
    events().pageDidUpdate("A", {.title = "A", .progress = 1, .canGoBack = true});
    session->goBack();
    EXPECT_EQ(calls().back(), "goBack");
}

TEST_F(BrowserSessionNavigationTests, AFailureBeforeAnyCommitHasNoWayBackAndNoVerdict) {
    const auto session = make();
    seed(*session, {web("A", "http://typed.words/", "")}, "A");
    session->setVisible(true);
    events().pageUserNavigationDidEnd("A", BrowserUserNavigationEnd::failed(url("http://typed.words/")));
    events().pageDidFail("A", BrowserPageError::loadFailed("找不到该网站的服务器", url("http://typed.words/")));
    EXPECT_FALSE(session->activeRuntime().committedURL);
    EXPECT_FALSE(session->activeRuntime().canGoBack);
    EXPECT_EQ(session->securityState(), BrowserSecurityState::None);
    const auto before = calls();
    session->goBack();
    EXPECT_EQ(calls(), before);
    EXPECT_TRUE(session->activeRuntime().error);
}

TEST_F(BrowserSessionNavigationTests, StopDropsThePendingNavigation) {
    const auto session = committed();
    session->open(url("https://b.example/"), std::nullopt, Disposition::CurrentTab);
    session->stopLoading();
    EXPECT_EQ(calls().back(), "stopLoading");
    EXPECT_FALSE(session->activeRuntime().pendingNavigation);
    EXPECT_EQ(session->addressEditingText(), "https://a.example/");
}

}  // namespace
}  // namespace qiv
