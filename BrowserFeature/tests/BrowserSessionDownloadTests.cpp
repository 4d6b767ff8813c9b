#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"
#include "BrowserFeature/tests/FakeBrowserDownloadDriver.h"
#include "BrowserFeature/tests/FakeBrowserDownloadFileSystem.h"
#include "TestSupport/TemporaryFolder.h"

#include <filesystem>

namespace qiv::test {
namespace {

// Sessions over one real download centre, which works in a temporary folder
// with a recording driver.
class BrowserSessionDownloadTests : public BrowserSessionFixture {
protected:
    using State = BrowserDownloadItem::State;

    void SetUp() override {
        ASSERT_TRUE(folder.valid());
        std::filesystem::create_directories(folder.path() / "Downloads");
        center.setDriver(driver);
    }

    std::unique_ptr<BrowserSession> session(BrowserScope scope = BrowserScope::Normal) {
        return make({.scope = scope, .downloads = &center});
    }

    static BrowserDownloadRequest request(const std::string& id, std::optional<std::string> tabID,
                                          BrowserScope scope = BrowserScope::Normal) {
        BrowserDownloadRequest r;
        r.id = id;
        r.scope = scope;
        r.suggestedName = id + ".pdf";
        r.url = QUrl(QString::fromStdString("https://cdn.example/files/" + id + ".pdf"));
        r.pageURL = QUrl("https://www.example.com/page");
        r.mimeType = "application/pdf";
        r.expectedBytes = 1000;
        r.tabID = std::move(tabID);
        return r;
    }

    // Confirmed and written in full; gives the file.
    std::filesystem::path running(const std::string& id, BrowserScope scope) {
        auto answer = center.requestDestination(request(id, std::nullopt, scope));
        center.confirmDownload(id);
        const auto destination = runTask(std::move(answer));
        EXPECT_TRUE(destination);
        const std::filesystem::path file = destination.value_or(QUrl()).toLocalFile().toStdString();
        FakeBrowserDownloadFileSystem::write(file, std::string(1000, 'x'));
        center.downloadDidProgress(id, 1000, 1000);
        return file;
    }

    TemporaryFolder folder;
    FakeBrowserDownloadFileSystem files{folder.path() / "Downloads"};
    std::shared_ptr<FakeBrowserDownloadDriver> driver = std::make_shared<FakeBrowserDownloadDriver>();
    InMemoryBrowserDownloadStore store{BrowserDownloadSnapshot()};
    BrowserDownloadCenter center{&store, files, clock};
};

TEST_F(BrowserSessionDownloadTests, TheNoticesOfTheCentreCarryActionsThatReachIt) {
    const struct {
        const char* id;
        BrowserScope scope;
        bool finishes;
        const char* text;
        BrowserNoticeAction action;
    } rows[] = {
        {"done", BrowserScope::Normal, true, "下载完成：done.pdf", BrowserNoticeAction::openDownload("done")},
        {"lost", BrowserScope::Incognito, false, "下载失败：lost.pdf", BrowserNoticeAction::retryDownload("lost")},
    };
    for (const auto& row : rows) {
        auto shown = session(row.scope);
        const auto file = running(row.id, row.scope);
        ASSERT_TRUE(shown->state().notice) << row.id;
        EXPECT_EQ(shown->state().notice->text, "已开始下载");
        EXPECT_FALSE(shown->state().notice->action);

        if (row.finishes) {
            center.downloadDidFinish(row.id);
        } else {
            center.downloadDidFail(row.id, "网络已断开", false);
        }
        ASSERT_TRUE(shown->state().notice) << row.id;
        EXPECT_EQ(shown->state().notice->text, row.text);
        EXPECT_EQ(shown->state().notice->action, row.action);
        files.opened.clear();
        driver->calls.clear();
        shown->notices().perform(*shown->state().notice->action);
        EXPECT_FALSE(shown->state().notice) << "the action takes its notice away";
        if (row.finishes) {
            EXPECT_EQ(files.opened, std::vector<std::string>{file.string()});
        } else {
            EXPECT_EQ(center.item(row.id)->state, State::downloading());
            ASSERT_FALSE(driver->calls.empty());
            EXPECT_EQ(driver->calls.back(), "restart " + std::string(row.id) + " https://cdn.example/files/" +
                                                row.id + ".pdf " + file.string() + " " +
                                                std::string(toWire(row.scope)));
        }
    }

    // A session without a centre only takes the notice away.
    auto alone = make();
    alone->notices().show(QStringLiteral("下载完成：done.pdf"), BrowserNoticeAction::openDownload("done"));
    files.opened.clear();
    alone->notices().perform(*alone->state().notice->action);
    EXPECT_FALSE(alone->state().notice);
    EXPECT_TRUE(files.opened.empty());
}

TEST_F(BrowserSessionDownloadTests, ClosingATabCancelsOnlyItsWaitingConfirmation) {
    for (const auto scope : {BrowserScope::Normal, BrowserScope::Incognito}) {
        const std::string prefix(toWire(scope));
        auto shown = session(scope);
        shown->open(url("https://a.test/"), std::nullopt, BrowserOpenDisposition::CurrentTab);
        shown->open(url("https://b.test/"), std::nullopt, BrowserOpenDisposition::NewTab);
        const auto tabs = ids(shown->group().tabs());
        ASSERT_EQ(tabs.size(), 2u) << prefix;
        auto first = center.requestDestination(request(prefix + "-1", tabs[0], scope));
        auto second = center.requestDestination(request(prefix + "-2", tabs[1], scope));
        ASSERT_EQ(center.confirmation(scope)->id, prefix + "-1");

        shown->closeTab(tabs[0]);
        ASSERT_EQ(center.state().confirmations.size(), 1u) << prefix;
        EXPECT_EQ(center.state().confirmations[0].tabID, tabs[1]);
        EXPECT_EQ(runTask(std::move(first)), std::nullopt) << prefix << ": the driver is told to drop it";

        // The last tab: a normal window gets a blank one, an incognito one ends.
        shown->closeTab(tabs[1]);
        ASSERT_TRUE(center.state().confirmations.empty()) << prefix;
        EXPECT_EQ(runTask(std::move(second)), std::nullopt) << prefix;
        EXPECT_TRUE(center.items(scope).empty()) << prefix << ": a refused download leaves no record";
        EXPECT_EQ(shown->state().isEnded, scope == BrowserScope::Incognito);
    }
}

TEST_F(BrowserSessionDownloadTests, ANoticeForASessionThatIsGoneIsDropped) {
    // A newer incognito session takes its scope's notices from the older one.
    auto older = session(BrowserScope::Incognito);
    auto newer = session(BrowserScope::Incognito);
    center.post("已开始下载", BrowserScope::Incognito);
    EXPECT_FALSE(older->state().notice);
    ASSERT_TRUE(newer->state().notice);
    newer.reset();
    center.post("文件已不存在", BrowserScope::Incognito);
    EXPECT_FALSE(older->state().notice) << "a replaced registration is not restored";

    // A download that ends after its window's session went.
    auto normal = session();
    running("late", BrowserScope::Normal);
    normal.reset();
    center.downloadDidFinish("late");
    EXPECT_EQ(center.item("late")->state, State::completed());
    EXPECT_FALSE(older->state().notice) << "notices stay in their scope";
}

}  // namespace
}  // namespace qiv::test
