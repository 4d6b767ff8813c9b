#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Preferences/InMemoryBrowserPreferencesStore.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"
#include "BrowserFeature/tests/FakeBrowserDownloadFileSystem.h"
#include "BrowserFeature/tests/FakeBrowserWebsiteDataClearing.h"
#include "BrowserFeature/tests/ScriptedBrowserWebPage.h"
#include "CoreKit/Async/OneShot.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/Patience.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace qiv::test {

class FakeConsentStore final : public DataSharingConsentStore {
public:
    std::set<DataSharingConsent> granted;
    int writes = 0;

    QCoro::Task<std::set<DataSharingConsent>> read() override { co_return std::set(granted); }
    QCoro::Task<void> write(std::set<DataSharingConsent> set) override {
        granted = std::move(set);
        co_return;
    }
    QCoro::Task<std::set<DataSharingConsent>> read(std::string) override { co_return std::set(granted); }
    QCoro::Task<bool> write(std::set<DataSharingConsent> set, std::string, CancelToken) override {
        ++writes;
        granted = std::move(set);
        co_return true;
    }
};

// Each request waits until the test answers it.
class HeldAssist final : public BrowserAssistRepository {
public:
    struct Call {
        BrowserAssistRequest request;
        OneShot<std::optional<std::string>> reply{std::nullopt};
    };
    std::vector<Call> calls;

    QCoro::Task<std::string> assist(BrowserAssistRequest request, CancelToken token) override {
        return assist(std::move(request), std::string(), std::move(token));
    }
    QCoro::Task<std::string> assist(BrowserAssistRequest request, std::string, CancelToken token) override {
        Call call{std::move(request)};
        const auto reply = call.reply;
        calls.push_back(std::move(call));
        auto text = co_await reply.wait(token);
        if (!text) throw CancelledError();
        co_return std::move(*text);
    }
};

// A window of 900 × 700 with the host over it, over a real session's sheets
// (normal scope unless told), a real download centre, clear-data model,
// translation model and preferences store.
class BrowserSheetsFixture : public ::testing::Test {
public:
    void SetUp() override { build(BrowserScope::Normal); }

    // The cleaner answers `cleans`.
    void build(BrowserScope scope, bool cleans = true) {
        host.reset();
        window.reset();
        sheets = nullptr;
        session.reset();
        cleaner = std::make_unique<FakeBrowserWebsiteDataClearing>(cleans);
        std::filesystem::create_directories(folder.path() / "Downloads");
        if (!center) {
            center = std::make_unique<BrowserDownloadCenter>(&downloadStore, files, clock);
            for (auto s : {BrowserScope::Normal, BrowserScope::Incognito})
                center->attach(s, &noticeContexts[int(s)], [](const BrowserDownloadNotice&) {});
        }
        BrowserConfiguration configuration(AppConfig::defaults(), 30, 4);
        session = std::make_unique<BrowserSession>(
            configuration, library, nullptr, factory, clock, clock, [this] { return "ID" + std::to_string(++nextID); },
            [](const QUrl&) { return true; }, [](const QUrl&) { return std::optional<QString>(); },
            BrowserSession::defaultSaveDelay, scope, cleaner.get(), &preferencesStore, center.get());
        session->setTranslation(&translation);
        sheets = &session->sheets();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        host = std::make_unique<BrowserModalHost>(*sheets, BrowserPalette::forScope(scope), window.get());
    }

    void TearDown() override {
        if (center) {
            const auto pending = center->state().confirmations;
            for (const auto& c : pending) center->cancelConfirmation(c.id);
        }
        turn();
        for (auto& task : waiting) runTask(std::move(task));
        host.reset();
    }

    void show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), qiv::test::patienceMs));
        // The sheets' keys are window shortcuts, which only an active window receives.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), qiv::test::patienceMs));
    }

    // Lets started tasks run and deferred deletions happen.
    static void turn() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void requestDownload(const std::string& id, std::int64_t bytes, BrowserScope scope = BrowserScope::Normal,
                         std::string name = "report.pdf") {
        BrowserDownloadRequest r;
        r.id = id;
        r.scope = scope;
        r.suggestedName = std::move(name);
        r.url = QUrl("https://cdn.example/files/x");
        r.pageURL = QUrl("https://www.example.com/page");
        r.mimeType = "application/pdf";
        r.expectedBytes = bytes;
        waiting.push_back(center->requestDestination(r));
        turn();
    }

    BrowserModalContainer* sheet() const { return host->sheetContainer(); }
    template <typename T>
    T* content() const {
        return sheet() ? qobject_cast<T*>(sheet()->content()) : nullptr;
    }

    ManualClock clock;
    InMemoryBrowserLibraryStore libraryStore;
    BrowserLibrary library{libraryStore, clock.now()};
    ScriptedBrowserWebPageFactory factory;
    InMemoryBrowserPreferencesStore preferencesStore{std::nullopt};
    std::unique_ptr<FakeBrowserWebsiteDataClearing> cleaner;
    TemporaryFolder folder;
    FakeBrowserDownloadFileSystem files{folder.path() / "Downloads"};
    InMemoryBrowserDownloadStore downloadStore{BrowserDownloadSnapshot()};
    std::unique_ptr<BrowserDownloadCenter> center;
    QObject noticeContexts[2];
    std::vector<QCoro::Task<std::optional<QUrl>>> waiting;

    HeldAssist assist;
    FakeConsentStore consents;
    std::optional<QString> account = QStringLiteral("u1");
    int consentReports = 0;
    BrowserTranslationModel translation{assist, consents, [] { return AppConfig::defaults(); },
                                        [this] { return account; },
                                        [this](DataSharingConsent, bool, QString) -> QCoro::Task<void> {
                                            ++consentReports;
                                            co_return;
                                        }};

    int nextID = 0;
    std::unique_ptr<BrowserSession> session;
    BrowserSheets* sheets = nullptr;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<BrowserModalHost> host;
};

}  // namespace qiv::test
