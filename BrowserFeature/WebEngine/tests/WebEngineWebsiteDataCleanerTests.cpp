#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebEngineWebsiteDataCleaner.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "BrowserFeature/WebEngine/tests/RecordingPageEvents.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineProfile>

#include <gmock/gmock.h>

#include <atomic>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

// Everything below the folder with its size and change time: two equal
// readings a while apart say that nothing is being written there.
QStringList webEngineWebsiteDataCleanerReading(const QString& folder) {
    QStringList reading;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        reading << QStringLiteral("%1 %2 %3")
                       .arg(entry.filePath())
                       .arg(entry.size())
                       .arg(entry.lastModified().toMSecsSinceEpoch());
    }
    reading.sort();
    return reading;
}

// Waits until nothing below the folder has changed for `quiet`: what was
// being written there has landed.
bool webEngineWebsiteDataCleanerSettled(const QString& folder, std::chrono::milliseconds quiet = 1s) {
    QStringList last = webEngineWebsiteDataCleanerReading(folder);
    QElapsedTimer unchanged;
    unchanged.start();
    return test::waitOnEvents(
        [&] {
            QStringList now = webEngineWebsiteDataCleanerReading(folder);
            if (now != last) {
                last = std::move(now);
                unchanged.restart();
            }
            return unchanged.elapsed() >= quiet.count();
        },
        patienceMs);
}

ServerReply webEngineWebsiteDataCleanerHtml(const std::string& body) {
    ServerReply reply;
    reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    reply.body = body;
    return reply;
}

// The normal scope's factory in a temporary folder, a cleaner over it on a
// manual clock, and pages that show what they can still read in their title:
// the cookies the server got and the site storage the page found.
class WebsiteDataCleanerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        server.on("GET", "/read", [this](const ReceivedRequest& request) {
            ++reads;
            return webEngineWebsiteDataCleanerHtml(
                "<html><body><script>document.title = '" + request.header("Cookie").value_or("none") +
                "|' + (localStorage.getItem('kept') || 'empty');</script></body></html>");
        });
        server.on("GET", "/set", [](const ReceivedRequest& request) {
            auto reply =
                webEngineWebsiteDataCleanerHtml("<html><body><script>document.title = 'set|';</script></body></html>");
            reply.headers.emplace_back("Set-Cookie", request.query + "; Path=/; Max-Age=86400");
            return reply;
        });
        server.on("GET", "/store", [](const ReceivedRequest&) {
            return webEngineWebsiteDataCleanerHtml(
                "<html><body><script>localStorage.setItem('kept', 'yes'); document.title = 'stored';"
                "</script></body></html>");
        });
        factory = std::make_unique<WebEnginePageFactory>(
            BrowserScope::Normal, folders, [clock = manual] { return secondsFromDuration(clock->uptime()); }, manual);
        cleaner = std::make_unique<WebEngineWebsiteDataCleaner>(*factory, *manual, *manual);
    }
    void TearDown() override {
        pages.clear();
        cleaner.reset();
        factory.reset();
    }

    WebTabPage& newPage() {
        auto made = factory->makePage("tab", events.link());
        pages.emplace_back(static_cast<WebTabPage*>(made.release()));
        pages.back()->view()->resize(320, 200);
        pages.back()->view()->show();
        return *pages.back();
    }
    // Waits for `done` while the factory's sweep looks again each interval:
    // it removes a retired storage once the engine has closed its files.
    bool awaitSwept(const std::function<bool()>& done) {
        return test::waitOnEvents(
            [&] {
                if (done()) return true;
                manual->advance(WebEnginePageFactory::letGoInterval);
                return false;
            },
            patienceMs);
    }
    std::string titleAfterLoading(WebTabPage& page, const char* path) {
        events.updates.clear();
        page.load(server.url(path));
        EXPECT_TRUE(test::waitOnEvents(
            [&] {
                if (events.updates.empty()) return false;
                const auto& update = events.updates.back();
                return !update.isLoading && (update.title == "stored" || update.title.find('|') != std::string::npos);
            },
            patienceMs))
            << path;
        return events.updates.empty() ? std::string() : events.updates.back().title;
    }
    // A cookie from the server, as pages get them.
    void setCookie(WebTabPage& page, const char* nameValue) {
        const std::size_t before = cleaner->journalSize();
        titleAfterLoading(page, (std::string("/set?") + nameValue).c_str());
        ASSERT_TRUE(test::waitOnEvents([&] { return cleaner->journalSize() == before + 1; }, patienceMs)) << nameValue;
    }

    TemporaryFolder folder;
    const QString root = QString::fromStdString(folder.path().string());
    const WebEngineStorageFolders folders{root + QStringLiteral("/data"), root + QStringLiteral("/cache")};
    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>();
    LocalHTTPServer server;
    std::atomic<int> reads = 0;
    std::unique_ptr<WebEnginePageFactory> factory;
    std::unique_ptr<WebEngineWebsiteDataCleaner> cleaner;
    RecordingPageEvents events;
    std::vector<std::unique_ptr<WebTabPage>> pages;
};

TEST_F(WebsiteDataCleanerEndToEnd, ARangeClearsTheCookiesAddedWithinItAndOwnsUpToTheSiteStorage) {
    WebTabPage& page = newPage();
    setCookie(page, "early=1");
    manual->advance(2h);
    setCookie(page, "late=1");
    manual->advance(10min);

    // Cookies of the last hour go; site storage cannot be cleared by time.
    EXPECT_FALSE(runTask(cleaner->clearWebsiteData(true, false, manual->now() - 1h)));
    ASSERT_TRUE(test::waitOnEvents([&] { return cleaner->journalSize() == 1; }, patienceMs));
    EXPECT_EQ(titleAfterLoading(page, "/read"), "early=1|empty");
    // The storage stays where it was.
    EXPECT_EQ(factory->currentFolders().data, folders.data);
}

TEST_F(WebsiteDataCleanerEndToEnd, AnswersTrueOnlyWhenEverythingAskedWasCleared) {
    struct Case {
        const char* name;
        bool cookies;
        bool cache;
        std::optional<Date> since;
        bool expected;
    };
    const Date hourAgo = manual->now() - 1h;
    const Case cases[] = {
        {"nothing asked", false, false, hourAgo, true},
        {"cache by range: cleared whole", false, true, hourAgo, true},
        {"cache, all of it", false, true, std::nullopt, true},
        {"cookies by range: storage left", true, false, hourAgo, false},
        {"cookies and cache by range", true, true, hourAgo, false},
        {"everything", true, true, std::nullopt, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runTask(cleaner->clearWebsiteData(c.cookies, c.cache, c.since)), c.expected) << c.name;
}

TEST_F(WebsiteDataCleanerEndToEnd, ClearingTheCacheReloadsTheOpenPages) {
    WebTabPage& page = newPage();
    titleAfterLoading(page, "/read");
    ASSERT_EQ(reads, 1);
    EXPECT_TRUE(runTask(cleaner->clearWebsiteData(false, true, std::nullopt)));
    // Not at once: the engine would cut the reload off when it ends the clearing.
    QTest::qWait(1000);
    EXPECT_EQ(reads, 1);
    manual->advance(WebEngineWebsiteDataCleaner::reloadDelay);
    EXPECT_TRUE(test::waitOnEvents([&] { return reads == 2; }, patienceMs));
}

TEST_F(WebsiteDataCleanerEndToEnd, ClearingAllRemakesTheOpenPagesInFreshStorageAndRemovesTheOld) {
    WebTabPage& first = newPage();
    setCookie(first, "kept=1");
    ASSERT_EQ(titleAfterLoading(first, "/store"), "stored");
    ASSERT_EQ(titleAfterLoading(first, "/read"), "kept=1|yes");

    // The pages' owner, told during the renewal, makes each open page again
    // with its interaction state, as the session does.
    QObject owner;
    int renewals = 0;
    factory->onStorageRenewed(&owner, [&] {
        ++renewals;
        for (auto& page : pages) {
            const auto saved = page->saveInteractionState();
            auto made = factory->makePage("tab", events.link());
            auto* remade = static_cast<WebTabPage*>(made.release());
            remade->view()->resize(320, 200);
            remade->view()->show();
            ASSERT_TRUE(saved && remade->restoreInteractionState(*saved));
            page.reset(remade);
        }
    });
    const WebTabPage* old = pages.front().get();
    events.updates.clear();
    EXPECT_TRUE(runTask(cleaner->clearWebsiteData(true, false, std::nullopt)));
    EXPECT_EQ(renewals, 1) << "before the answer";
    ASSERT_NE(pages.front().get(), old);
    const QString fresh = factory->currentFolders().data;
    EXPECT_NE(fresh, folders.data);
    EXPECT_TRUE(fresh.startsWith(folders.data + QStringLiteral("-")));
    EXPECT_EQ(pages.front()->enginePage()->profile(), factory->dataStore());
    // The open tab came back where it was, its back list with it.
    EXPECT_TRUE(test::waitOnEvents(
        [&] { return !events.updates.empty() && events.updates.back().canGoBack && !events.updates.back().isLoading; },
        patienceMs));
    // The open page reads neither the old cookies nor the old site storage.
    EXPECT_EQ(titleAfterLoading(*pages.front(), "/read"), "none|empty");
    EXPECT_EQ(titleAfterLoading(newPage(), "/read"), "none|empty");

    // No page is left on the old storage: its cookies and site storage go;
    // what the engine writes while it ends the old profile goes on the second sweep.
    EXPECT_TRUE(awaitSwept([&] {
        return !QFileInfo::exists(folders.data + QStringLiteral("/Cookies")) && !QDir(folders.cache).exists();
    }));
    EXPECT_FALSE(QDir(folders.data + QStringLiteral("/Local Storage")).exists());
    EXPECT_TRUE(webEngineWebsiteDataCleanerSettled(folders.data));
    manual->advance(WebEnginePageFactory::lateWritesDelay);
    EXPECT_TRUE(test::waitOnEvents([&] { return !QDir(folders.data).exists(); }, patienceMs));
    EXPECT_TRUE(QDir(fresh).exists());

    // The next start keeps to the fresh folders.
    pages.clear();
    cleaner.reset();
    factory.reset();
    WebEnginePageFactory again(BrowserScope::Normal, folders);
    EXPECT_EQ(again.currentFolders().data, fresh);
    EXPECT_EQ(again.dataStore()->persistentStoragePath(), fresh);
}

TEST_F(WebsiteDataCleanerEndToEnd, ARetiredStorageStaysUntilItsLastPageGoes) {
    // A page whose owner did not make it again keeps the old storage alive.
    WebTabPage& kept = newPage();
    ASSERT_EQ(titleAfterLoading(kept, "/store"), "stored");
    EXPECT_TRUE(runTask(cleaner->clearWebsiteData(true, false, std::nullopt)));
    QTest::qWait(500);
    EXPECT_TRUE(QDir(folders.data).exists());
    pages.clear();
    EXPECT_TRUE(awaitSwept([&] { return !QDir(folders.data + QStringLiteral("/Local Storage")).exists(); }));
}

}  // namespace
}  // namespace qiv::test
