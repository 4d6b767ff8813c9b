#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include "BrowserFeature/tests/FakeBrowserDownloadDriver.h"
#include "BrowserFeature/tests/FakeBrowserDownloadFileSystem.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

// A centre over a temporary folder (its default downloads folder is
// "Downloads" in it), a manual clock, a recording driver and notice receivers
// for both scopes. `start()` builds the centre from `store`.
class BrowserDownloadCenterFixture : public ::testing::Test {
private:
    TemporaryFolder folder_;

protected:
    using State = BrowserDownloadItem::State;
    using Answer = QCoro::Task<std::optional<QUrl>>;

    void SetUp() override {
        ASSERT_TRUE(folder_.valid());
        std::filesystem::create_directories(downloads());
    }

    std::filesystem::path root() const { return folder_.path(); }
    std::filesystem::path downloads() const { return folder_.path() / "Downloads"; }
    QUrl url(const std::filesystem::path& path) const { return QUrl::fromLocalFile(QString::fromStdString(path)); }

    BrowserDownloadCenter& start(std::optional<BrowserDownloadSnapshot> stored = BrowserDownloadSnapshot()) {
        store = std::make_unique<InMemoryBrowserDownloadStore>(std::move(stored));
        center = std::make_unique<BrowserDownloadCenter>(store.get(), files, clock);
        return wire();
    }
    // The centre built to load later: `stored` waits in the store until the test hands it over.
    BrowserDownloadCenter& startDeferred(std::optional<BrowserDownloadSnapshot> stored) {
        store = std::make_unique<InMemoryBrowserDownloadStore>(std::move(stored));
        center = std::make_unique<BrowserDownloadCenter>(store.get(), files, clock,
                                                         BrowserDownloadCenter::DeferredLoad{});
        return wire();
    }
    BrowserDownloadCenter& wire() {
        center->setDriver(driver);
        for (auto scope : {BrowserScope::Normal, BrowserScope::Incognito}) {
            center->attach(scope, &sessions[static_cast<int>(scope)], [this, scope](const BrowserDownloadNotice& n) {
                notices.push_back(std::string(toWire(scope)) + ": " + n.text +
                                  (n.action ? (*n.action == BrowserDownloadNotice::Action::OpenDownload ? " [open "
                                                                                                         : " [retry ") +
                                                  n.downloadID + "]"
                                            : ""));
            });
        }
        QObject::connect(center.get(), &BrowserDownloadCenter::changed, [this] { ++changes; });
        return *center;
    }

    static BrowserDownloadRequest request(const std::string& id, std::optional<std::string> tab = std::nullopt,
                                          std::int64_t bytes = 1000, BrowserScope scope = BrowserScope::Normal,
                                          std::string name = "a.pdf") {
        BrowserDownloadRequest r;
        r.id = id;
        r.scope = scope;
        r.suggestedName = std::move(name);
        r.url = QUrl("https://cdn.example/files/a.pdf");
        r.pageURL = QUrl("https://www.example.com/page");
        r.mimeType = "application/pdf";
        r.expectedBytes = bytes;
        r.tabID = std::move(tab);
        return r;
    }

    // Requests and confirms; gives the file the driver is told to write.
    QUrl confirmed(const BrowserDownloadRequest& r) {
        Answer answer = center->requestDestination(r);
        center->confirmDownload(r.id);
        auto destination = runTask(std::move(answer));
        EXPECT_TRUE(destination.has_value());
        return destination.value_or(QUrl());
    }

    BrowserDownloadItem record(const std::string& id, State state, const std::string& name = "a.pdf",
                               bool incognito = false) const {
        return BrowserDownloadItem(id, name, url(downloads() / name), QUrl(QString::fromStdString("https://cdn.example/" + name)),
                                   "example.com", std::nullopt, 1000, 400, std::move(state), false, clock.now(),
                                   std::nullopt, incognito);
    }

    ManualClock clock;
    FakeBrowserDownloadFileSystem files{folder_.path() / "Downloads"};
    std::shared_ptr<FakeBrowserDownloadDriver> driver = std::make_shared<FakeBrowserDownloadDriver>();
    std::unique_ptr<InMemoryBrowserDownloadStore> store;
    std::unique_ptr<BrowserDownloadCenter> center;
    QObject sessions[2];
    std::vector<std::string> notices;
    int changes = 0;

};

}  // namespace qiv::test
