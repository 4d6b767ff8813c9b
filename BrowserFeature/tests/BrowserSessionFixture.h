#pragma once

#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Preferences/InMemoryBrowserPreferencesStore.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Stores/InMemoryBrowserTabRepository.h"
#include "BrowserFeature/tests/ScriptedBrowserSearchRepository.h"
#include "BrowserFeature/tests/ScriptedBrowserWebPage.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace qiv::test {

// Counts the reads of a repository, which otherwise answers as it would.
class CountingBrowserTabRepository final : public BrowserTabRepository {
public:
    explicit CountingBrowserTabRepository(BrowserTabRepository& inner) : inner_(inner) {}

    int reads = 0;
    int writes = 0;

    QCoro::Task<std::optional<BrowserTabGroup>> readNormalTabs() override {
        ++reads;
        return inner_.readNormalTabs();
    }
    QCoro::Task<void> writeNormalTabs(BrowserTabGroup group) override {
        ++writes;
        return inner_.writeNormalTabs(std::move(group));
    }

private:
    BrowserTabRepository& inner_;
};

// Builds sessions over in-memory stores, scripted pages, a manual clock and
// ids "ID1", "ID2", ...
class BrowserSessionFixture : public ::testing::Test {
public:
    struct Options {
        BrowserScope scope = BrowserScope::Normal;
        int maxTabs = 30;
        int maxLiveWebViews = 4;
        Nanoseconds saveDelay = BrowserSession::defaultSaveDelay;
        bool withRepository = true;
        // In place of the in-memory one.
        BrowserTabRepository* repository = nullptr;
        // Empty: every address opens, and no application has a name.
        BrowserSession::OpenExternal openExternal;
        BrowserSession::ExternalAppName externalAppName;
        BrowserDownloadCenter* downloads = nullptr;
    };

    std::unique_ptr<BrowserSession> make(Options options) {
        BrowserConfiguration configuration(AppConfig::defaults(), options.maxTabs, options.maxLiveWebViews);
        return std::make_unique<BrowserSession>(
            configuration, library, !options.withRepository ? nullptr
            : options.repository     ? options.repository
                                     : &repository, factory, clock, clock,
            [this] { return "ID" + std::to_string(++nextID); },
            options.openExternal ? options.openExternal : [](const QUrl&) { return true; },
            options.externalAppName ? options.externalAppName
                                    : [](const QUrl&) { return std::optional<QString>(); },
            options.saveDelay, options.scope, nullptr,
            &preferences, options.downloads);
    }
    std::unique_ptr<BrowserSession> make() { return make(Options{}); }

    static QUrl url(const char* text) { return QUrl(QString::fromUtf8(text)); }

    BrowserTab web(const std::string& id, const char* address, std::string title = "",
                   BrowserScope scope = BrowserScope::Normal) const {
        return BrowserTab(id, scope, BrowserTabKind::Web, url(address), std::move(title), false, 0, clock.now());
    }
    BrowserTab blank(const std::string& id) const {
        return BrowserTab(id, BrowserScope::Normal, BrowserTabKind::NewTab, std::nullopt, "", false, 0, clock.now());
    }

    // Stores the tabs and restores them into an untouched session, which then
    // holds exactly them. Counts as no write of the session.
    void seed(BrowserSession& session, std::vector<BrowserTab> tabs, const std::string& active) {
        runTask(stored.writeNormalTabs(BrowserTabGroup(BrowserScope::Normal, std::move(tabs), active)));
        runTask(session.restore());
        writesBefore = stored.writeCount();
    }
    std::int64_t sessionWrites() const { return stored.writeCount() - writesBefore; }
    std::optional<BrowserTabGroup> written() { return runTask(stored.readNormalTabs()); }

    static std::vector<std::string> ids(const std::vector<BrowserTab>& tabs) {
        std::vector<std::string> result;
        for (const auto& tab : tabs) result.push_back(tab.id());
        return result;
    }

    // Lets spawned tasks start and resumed ones finish.
    static void turn() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void wait(Nanoseconds by) {
        turn();
        clock.advance(by);
        turn();
    }

    ManualClock clock;
    InMemoryBrowserLibraryStore libraryStore;
    BrowserLibrary library{libraryStore, clock.now()};
    InMemoryBrowserTabRepository stored;
    CountingBrowserTabRepository repository{stored};
    ScriptedBrowserWebPageFactory factory;
    InMemoryBrowserPreferencesStore preferences{std::nullopt};
    ScriptedBrowserSearchRepository searchRepository;
    int nextID = 0;
    std::int64_t writesBefore = 0;
};

}  // namespace qiv::test
