#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebEngineWebsiteDataCleaner.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "DomainKit/Config/AppConfig.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineProfile>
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
            reply.body =
                "<html><head><title>" + request.path + "</title></head><body>" + request.path + "</body></html>";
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
        return test::waitOnEvents(
            [&] {
                const auto runtime = session.runtime(id);
                return runtime.committedURL == server.url(path) && !runtime.isLoading;
            },
            patienceMs);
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
    EXPECT_TRUE(test::waitOnEvents([&] { return session.activeRuntime().canGoBack; }, patienceMs));
    session.goBack();
    EXPECT_TRUE(
        test::waitOnEvents([&] { return session.activeRuntime().committedURL == server.url("/one"); }, patienceMs));
}

// A normal session over the persistent profile of a temporary folder, with
// the cleaner over the same factory: pages show in their title the site
// storage they find.
class SessionStorageRenewalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        server.onAnyRequest([](const ReceivedRequest& request) {
            ServerReply reply;
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            const std::string script = request.path == "/store"
                                           ? "localStorage.setItem('kept', 'yes'); document.title = 'stored';"
                                           : "document.title = 'read ' + (localStorage.getItem('kept') || 'empty');";
            reply.body = "<html><body><script>" + script + "</script></body></html>";
            return reply;
        });
        window.resize(800, 600);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        session.setVisible(true);
    }

    bool shows(const char* title) {
        return test::waitOnEvents(
            [&] {
                const auto tab = session.activeTab();
                return tab && tab->title == title && !session.activeRuntime().isLoading;
            },
            patienceMs);
    }
    void place() {
        if (BrowserWebPage* page = session.activePage()) layout->addWidget(page->view());
    }

    TemporaryFolder folder;
    const QString root = QString::fromStdString(folder.path().string());
    LocalHTTPServer server;
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    ManualClock clock;
    WebEnginePageFactory factory{
        BrowserScope::Normal, WebEngineStorageFolders{root + QStringLiteral("/data"), root + QStringLiteral("/cache")}};
    WebEngineWebsiteDataCleaner cleaner{factory, clock, clock};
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
                           BrowserScope::Normal,
                           &cleaner};
};

TEST_F(SessionStorageRenewalEndToEnd, ClearingAllSiteDataRemakesTheOpenTabsInTheFreshStorage) {
    session.open(server.url("/store"), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
    session.ensureActivePage();
    place();
    ASSERT_TRUE(shows("stored"));
    const std::string tabID = *session.activeTabID();
    session.open(server.url("/read"), BrowserTabKind::Web, BrowserOpenDisposition::CurrentTab);
    place();
    ASSERT_TRUE(shows("read yes"));
    ASSERT_TRUE(session.activeRuntime().canGoBack);
    const auto profileOfActivePage = [&]() -> QWebEngineProfile* {
        auto* page = dynamic_cast<WebTabPage*>(session.activePage());
        return page && page->enginePage() ? page->enginePage()->profile() : nullptr;
    };
    QWebEngineProfile* const old = factory.dataStore();
    ASSERT_EQ(profileOfActivePage(), old);

    EXPECT_TRUE(runTask(cleaner.clearWebsiteData(true, false, std::nullopt)));
    // Answered only once the open tab has its new page over the fresh storage.
    ASSERT_NE(factory.dataStore(), old);
    EXPECT_EQ(profileOfActivePage(), factory.dataStore());
    EXPECT_EQ(session.liveTabIDs(), std::vector<std::string>{tabID});
    place();
    EXPECT_TRUE(shows("read empty"));
    // It kept its place in its history.
    EXPECT_TRUE(test::waitOnEvents([&] { return session.activeRuntime().canGoBack; }, patienceMs));
}

}  // namespace
}  // namespace qiv::test
