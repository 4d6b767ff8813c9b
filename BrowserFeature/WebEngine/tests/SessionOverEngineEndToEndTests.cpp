#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "DomainKit/Config/AppConfig.h"
#include "TestSupport/ManualClock.h"

#include <QtTest/QTest>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gmock/gmock.h>

namespace qiv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A real session over real engine pages of a loopback server: what the
// session's memory rules do to live pages.
class SessionOverEngineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        server.onAnyRequest([](const ReceivedRequest& request) {
            ServerReply reply;
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            reply.body = "<html><head><title>" + request.path + "</title></head><body>" + request.path + "</body></html>";
            return reply;
        });
        window.resize(800, 600);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        session.setVisible(true);
    }

    // The active tab's page, in the window and loaded at `path`.
    bool showLoaded(const std::string& path) {
        session.ensureActivePage();
        BrowserWebPage* page = session.activePage();
        if (page == nullptr) return false;
        layout->addWidget(page->view());
        const std::string id = *session.activeTabID();
        return QTest::qWaitFor(
            [&] {
                const auto runtime = session.runtime(id);
                return runtime.committedURL == server.url(path) && !runtime.isLoading;
            },
            15000);
    }

    LocalHTTPServer server;
    // Before the session: its pages own their views and delete them first.
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    ManualClock clock;
    WebEnginePageFactory factory{BrowserScope::Incognito, WebEngineStorageFolders{}};
    InMemoryBrowserLibraryStore store;
    BrowserLibrary library{store, clock.now()};
    BrowserSession session{BrowserConfiguration(AppConfig::defaults(), 30, 4),
                           library,
                           nullptr,
                           factory,
                           clock,
                           clock,
                           {},
                           [](const QUrl&) { return false; },
                           [](const QUrl&) { return std::optional<QString>(); },
                           BrowserSession::defaultSaveDelay,
                           BrowserScope::Incognito};
};

TEST_F(SessionOverEngineEndToEnd, ReclaimingMemoryKeepsTheActivePageAndAnEvictedPageComesBackWithItsHistory) {
    // The first tab goes back and forth between two pages, so it has a back list.
    session.open(server.url("/one"), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
    ASSERT_TRUE(showLoaded("/one"));
    session.open(server.url("/one-more"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    ASSERT_TRUE(showLoaded("/one-more"));
    const std::string first = *session.activeTabID();
    ASSERT_TRUE(session.activeRuntime().canGoBack);
    for (const char* path : {"/two", "/three"}) {
        session.open(server.url(path), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
        ASSERT_TRUE(showLoaded(path));
    }
    const std::string third = *session.activeTabID();
    ASSERT_EQ(session.liveTabIDs().size(), 3u);

    session.reclaimMemory();
    EXPECT_THAT(session.liveTabIDs(), ElementsAre(third));
    // The evicted pages left the window with their views.
    EXPECT_EQ(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    session.selectTab(first);
    ASSERT_TRUE(showLoaded("/one-more"));
    EXPECT_THAT(session.liveTabIDs(), UnorderedElementsAre(first, third));
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.activeRuntime().canGoBack; }, 10000));
    session.goBack();
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.activeRuntime().committedURL == server.url("/one"); }, 15000));
}

}  // namespace
}  // namespace qiv::test
