#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Fixture = test::BrowserSessionFixture;

// Each tab's object receives its own page's reports through a link that ends
// with that page, and holds the tab's values for as long as the tab exists.
class BrowserTabControllerTests : public Fixture {
public:
    // The links the factory gave for `tabID`, oldest first.
    std::vector<BrowserWebPageEventsLink> linksOf(const std::string& tabID) const {
        std::vector<BrowserWebPageEventsLink> result;
        for (const auto& [id, link] : factory.links)
            if (id == tabID) result.push_back(link);
        return result;
    }
};

TEST_F(BrowserTabControllerTests, AnEvictedPagesLinkEndsAndItsNextPageGetsAFreshOne) {
    const auto session = make({.maxLiveWebViews = 1});
    seed(*session, {web("A", "https://a.example/", "A"), web("B", "https://b.example/", "B")}, "A");
    session->setVisible(true);
    session->selectTab("B");
    ASSERT_EQ(factory.page("A"), nullptr) << "one live page: A's went";
    auto first = linksOf("A");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].get(), nullptr);

    session->selectTab("A");
    const auto links = linksOf("A");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].get(), nullptr) << "the evicted page stays cut off";
    ASSERT_NE(links[1].get(), nullptr);
    EXPECT_EQ(links[1].get(), session->tab("A"));
}

TEST_F(BrowserTabControllerTests, ALateReportOfACrashedPageLeavesItsReplacementAlone) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    const auto crashed = linksOf("A").front();
    crashed.get()->pageContentProcessDidTerminate("A");
    ASSERT_NE(factory.page("A"), nullptr) << "the first crash is rebuilt once";
    ASSERT_EQ(linksOf("A").size(), 2u);
    const auto generation = session->state().pageGeneration;

    // The crashed page's engine goes on reporting after it was replaced.
    EXPECT_EQ(crashed.get(), nullptr);
    if (auto* late = crashed.get()) {
        late->pageContentProcessDidTerminate("A");
        late->pageDidFail("A", BrowserPageError::loadFailed("找不到服务器", url("https://a.example/")));
    }
    EXPECT_NE(factory.page("A"), nullptr);
    EXPECT_EQ(session->state().pageGeneration, generation);
    EXPECT_FALSE(session->runtime("A").error);
}

TEST_F(BrowserTabControllerTests, AClosedTabsValuesGoWithItAndItsReportsReachNobody) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A"), web("B", "https://b.example/", "B")}, "A");
    session->setVisible(true);
    auto* page = factory.page("A");
    ASSERT_NE(page, nullptr);
    page->events()->pageDidCommit("A", url("https://a.example/"));
    page->events()->pageDidUpdate("A", {.title = "A", .progress = 0.5, .isLoading = true, .canGoBack = true});
    session->documentCommands().zoomIn();
    ASSERT_TRUE(session->zoomLevel("A"));
    ASSERT_TRUE(session->runtime("A").canGoBack);
    const auto link = linksOf("A").front();

    session->closeTab("A");
    EXPECT_EQ(session->tab("A"), nullptr);
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_EQ(session->runtime("A"), BrowserTabRuntime{});
    EXPECT_FALSE(session->zoomLevel("A"));

    // A report still addressed to the closed tab makes nothing up for it.
    int changes = 0;
    QObject::connect(session.get(), &BrowserSession::changed, [&] { ++changes; });
    session->pageDidUpdate("A", {.title = "A", .progress = 1, .canGoBack = true});
    session->pageDidFail("A", BrowserPageError::loadFailed("找不到服务器", url("https://a.example/")));
    EXPECT_EQ(session->runtime("A"), BrowserTabRuntime{});
    EXPECT_EQ(changes, 0);

    // Reopened, it is a new tab with nothing of the old one's.
    session->reopenClosedTab();
    const auto reopened = session->activeTabID();
    ASSERT_TRUE(reopened);
    EXPECT_NE(*reopened, "A");
    EXPECT_FALSE(session->zoomLevel(*reopened));
    EXPECT_FALSE(session->runtime(*reopened).canGoBack);
}

TEST_F(BrowserTabControllerTests, OneReportIsAnnouncedOnce) {
    const auto session = make();
    seed(*session, {web("A", "https://a.example/", "A")}, "A");
    session->setVisible(true);
    auto* events = factory.page("A")->events();
    int changes = 0;
    QObject::connect(session.get(), &BrowserSession::changed, [&] { ++changes; });
    // Runtime, tab record and history change together.
    events->pageDidCommit("A", url("https://a.example/next"));
    EXPECT_EQ(changes, 1);
    events->pageDidUpdate("A", {.title = "Next", .progress = 1, .canGoBack = true});
    EXPECT_EQ(changes, 2);
    events->pageDidUpdate("A", {.title = "Next", .progress = 1, .canGoBack = true});
    EXPECT_EQ(changes, 2) << "an unchanged report announces nothing";
}

}  // namespace
}  // namespace qiv
