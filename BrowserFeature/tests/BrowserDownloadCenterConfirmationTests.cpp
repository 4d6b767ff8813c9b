#include "BrowserFeature/tests/BrowserDownloadCenterFixture.h"

namespace qiv {
namespace {

using test::BrowserDownloadCenterFixture;
using test::runTask;

class BrowserDownloadCenterConfirmationTests : public BrowserDownloadCenterFixture {
protected:
    std::vector<std::string> confirmationIDs() const {
        std::vector<std::string> ids;
        for (const auto& c : center->state().confirmations) ids.push_back(c.id);
        return ids;
    }
};

TEST_F(BrowserDownloadCenterConfirmationTests, AtMostFiveWaitAndOnePerTab) {
    start();
    std::vector<Answer> answers;
    for (int i = 0; i < 5; ++i) {
        const auto scope = i % 2 ? BrowserScope::Incognito : BrowserScope::Normal;
        answers.push_back(center->requestDestination(request("d" + std::to_string(i), "t" + std::to_string(i), 10,
                                                             scope)));
    }
    EXPECT_EQ(center->state().confirmations.size(), 5u);
    // A sixth from a tab without a confirmation, and a repeated id, are refused at once.
    EXPECT_EQ(runTask(center->requestDestination(request("d5", "t9"))), std::nullopt);
    EXPECT_EQ(runTask(center->requestDestination(request("d0", "t8"))), std::nullopt);
    EXPECT_EQ(center->state().confirmations.size(), 5u);

    center->cancelConfirmation("d4");
    EXPECT_EQ(runTask(std::move(answers[4])), std::nullopt);
    // Tab t1 already waits; the per-tab rule refuses before the count does.
    EXPECT_EQ(runTask(center->requestDestination(request("second", "t1"))), std::nullopt);
    EXPECT_EQ(center->state().confirmations.size(), 4u);
    center->confirmDownload("d1");
    EXPECT_TRUE(runTask(std::move(answers[1])).has_value());
    Answer next = center->requestDestination(request("next", "t1"));
    EXPECT_EQ(confirmationIDs(), (std::vector<std::string>{"d0", "d2", "d3", "next"}));
    EXPECT_TRUE(store->saved().has_value());
    EXPECT_TRUE(store->saved()->items.empty());  // d1 was incognito

    // Closing tab t2 cancels its confirmation only.
    center->cancelConfirmations("t2");
    EXPECT_EQ(runTask(std::move(answers[2])), std::nullopt);
    EXPECT_EQ(confirmationIDs(), (std::vector<std::string>{"d0", "d3", "next"}));
    EXPECT_TRUE(center->state().items.size() == 1u);
    center.reset();  // the centre going answers the rest with none
    EXPECT_EQ(runTask(std::move(answers[0])), std::nullopt);
    EXPECT_EQ(runTask(std::move(next)), std::nullopt);
}

TEST_F(BrowserDownloadCenterConfirmationTests, RequestsWithoutATabAreNeverRefusedByTab) {
    start();
    Answer a = center->requestDestination(request("a"));
    Answer b = center->requestDestination(request("b"));
    EXPECT_EQ(center->state().confirmations.size(), 2u);
}

TEST_F(BrowserDownloadCenterConfirmationTests, FreeSpace) {
    struct Case {
        std::optional<std::int64_t> capacity;
        std::int64_t expected;
        bool flagged;
    };
    const std::vector<Case> cases = {
        {1000, 1000, false}, {999, 1000, true}, {std::nullopt, 1000, false}, {1, 0, false}, {1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity.value_or(-99)) + " for " + std::to_string(c.expected));
        files.capacity = c.capacity;
        start();
        Answer answer = center->requestDestination(request("a", "t", c.expected));
        ASSERT_EQ(center->state().confirmations.size(), 1u);
        EXPECT_EQ(center->state().confirmations[0].insufficientSpace, c.flagged);
        const auto before = center->state();
        center->confirmDownload("a");
        if (c.flagged) {
            // Only cancelling ends it; the driver is still waiting.
            EXPECT_EQ(center->state(), before);
            center->cancelConfirmation("a");
            EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
        } else {
            EXPECT_TRUE(runTask(std::move(answer)).has_value());
        }
    }
}

TEST_F(BrowserDownloadCenterConfirmationTests, ConfirmedDownloadIsSavedAndAnnouncedBeforeItsDestination) {
    start();
    auto req = request("a", "t", 1000);
    req.url = QUrl("https://user:pw@cdn.example/a.pdf");
    req.publicResourceKind = "pdf";
    bool savedFirst = false;
    auto waitForIt = [&]() -> QCoro::Task<void> {
        auto destination = co_await center->requestDestination(req);
        savedFirst = destination && store->saveCount() == 1 && notices.size() == 1 && center->item("a");
    };
    auto task = waitForIt();
    const auto& waiting = center->state().confirmations.at(0);
    EXPECT_EQ(waiting.host, "example.com");
    EXPECT_EQ(waiting.downloadHost, "cdn.example");
    EXPECT_FALSE(waiting.isDangerous);
    EXPECT_FALSE(waiting.usesFallbackDirectory);
    center->confirmDownload("a");
    runTask(std::move(task));
    EXPECT_TRUE(savedFirst);
    const auto& item = *center->item("a");
    EXPECT_EQ(item.sourceURL, QUrl("https://cdn.example/a.pdf"));
    EXPECT_EQ(item.fileURL, url(downloads() / "a.pdf"));
    EXPECT_EQ(item.publicResourceKind, "pdf");
    EXPECT_EQ(item.state, State::downloading());
    EXPECT_EQ(item.createdAt, clock.now());
    EXPECT_EQ(notices, std::vector<std::string>{"normal: 已开始下载"});
}

TEST_F(BrowserDownloadCenterConfirmationTests, UniqueNamesAgainstTheFolderAndWaitingConfirmations) {
    start();
    Answer first = center->requestDestination(request("a", "t1", 1, BrowserScope::Normal, "Report.pdf"));
    Answer second = center->requestDestination(request("b", "t2", 1, BrowserScope::Incognito, "report.PDF"));
    ASSERT_EQ(center->state().confirmations.size(), 2u);
    EXPECT_EQ(center->state().confirmations[1].fileName, "report (2).PDF");
    // A file appears under the first proposal before it is confirmed.
    files.write(downloads() / "Report.pdf", "user's");
    center->confirmDownload("a");
    const auto destination = runTask(std::move(first));
    EXPECT_EQ(center->item("a")->fileName, "Report (3).pdf");
    EXPECT_EQ(destination, url(downloads() / "Report (3).pdf"));
}

TEST_F(BrowserDownloadCenterConfirmationTests, UnusableFolderFallsBackWithoutForgettingTheChoice) {
    std::filesystem::create_directories(root() / "mine");
    start(BrowserDownloadSnapshot({}, (root() / "mine").string()));
    files.unusable.insert((root() / "mine").string());
    Answer answer = center->requestDestination(request("a", std::nullopt, 1, BrowserScope::Normal, "run.sh"));
    EXPECT_TRUE(center->state().confirmations[0].usesFallbackDirectory);
    EXPECT_TRUE(center->state().confirmations[0].isDangerous);
    center->confirmDownload("a");
    EXPECT_EQ(runTask(std::move(answer)), url(downloads() / "run.sh"));
    EXPECT_EQ(center->state().directory, url(root() / "mine"));
}

TEST_F(BrowserDownloadCenterConfirmationTests, HostRules) {
    const auto u = [](const char* text) { return std::optional<QUrl>(QUrl(text)); };
    EXPECT_EQ(BrowserDownloadCenter::recordableSource(u("https://a:b@x.example/f")), QUrl("https://x.example/f"));
    EXPECT_EQ(BrowserDownloadCenter::recordableSource(u("data:text/plain,hi")), std::nullopt);
    EXPECT_EQ(BrowserDownloadCenter::recordableSource(u("blob:https://x.example/1")), std::nullopt);
    EXPECT_EQ(BrowserDownloadCenter::host(u("file:///tmp/p"), u("https://www.Files.example/a")), "files.example");
    EXPECT_EQ(BrowserDownloadCenter::host(u("file:///tmp/p"), u("ftp://x/a")), "");
    EXPECT_EQ(BrowserDownloadCenter::downloadHost(u("https://Example.com/"), u("https://example.COM/a")),
              std::nullopt);
    EXPECT_EQ(BrowserDownloadCenter::downloadHost(u("https://example.com/"), u("https://cdn.example/a")),
              "cdn.example");
    EXPECT_EQ(BrowserDownloadCenter::downloadHost(u("about:blank"), u("https://cdn.example/a")), std::nullopt);
}

}  // namespace
}  // namespace qiv
