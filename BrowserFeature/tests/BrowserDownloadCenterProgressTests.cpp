#include "BrowserFeature/tests/BrowserDownloadCenterFixture.h"

#include <sys/stat.h>

namespace qiv {
namespace {

using test::BrowserDownloadCenterFixture;
using namespace std::chrono_literals;

class BrowserDownloadCenterProgressTests : public BrowserDownloadCenterFixture {
protected:
    void SetUp() override {
        BrowserDownloadCenterFixture::SetUp();
        start();
        center->setNotifySystem([this](const std::string& title, const std::string& body) {
            systemNotices.push_back(title + ": " + body);
        });
        center->setAppActiveProbe([this] { return appActive; });
    }

    std::filesystem::path pathOf(const QUrl& file) const { return file.toLocalFile().toStdString(); }
    std::optional<double> speed(const std::string& id) const {
        auto found = center->state().speeds.find(id);
        return found == center->state().speeds.end() ? std::nullopt : std::optional<double>(found->second);
    }
    static std::int64_t inode(const std::filesystem::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return static_cast<std::int64_t>(st.st_ino);
    }

    bool appActive = false;
    std::vector<std::string> systemNotices;
};

TEST_F(BrowserDownloadCenterProgressTests, AWholeDownload) {
    const QUrl file = confirmed(request("a", "t", 1000));
    EXPECT_EQ(store->saveCount(), 1);
    files.write(pathOf(file), "");
    center->downloadDidProgress("a", 0, 1000);
    EXPECT_FALSE(center->item("a")->partialFile);  // nothing written yet, nothing claimed
    EXPECT_EQ(speed("a"), std::nullopt);

    files.write(pathOf(file), std::string(300, 'x'));
    clock.advance(300ms);
    center->downloadDidProgress("a", 300, 1000);
    EXPECT_EQ(files.markOf(file), "a");
    EXPECT_EQ(center->item("a")->partialFile, files.identity(file));
    EXPECT_EQ(store->saveCount(), 2);  // the claim, once
    EXPECT_EQ(speed("a"), std::nullopt);  // less than half a second since the first sample
    EXPECT_EQ(center->item("a")->receivedBytes, 300);

    // A step of the wall clock does not touch speeds.
    clock.setNow(clock.now() - 1h);
    clock.advance(300ms);
    center->downloadDidProgress("a", 600, 1000);
    EXPECT_DOUBLE_EQ(*speed("a"), 1000.0);  // 600 bytes in 0.6 s, nothing older to blend
    clock.advance(1s);
    center->downloadDidProgress("a", 1000, -1);
    EXPECT_DOUBLE_EQ(*speed("a"), 0.3 * 400 + 0.7 * 1000);
    EXPECT_EQ(center->item("a")->totalBytes, 1000);  // an unknown total leaves it
    EXPECT_EQ(center->detail(*center->item("a")), "1 KB / 1 KB · 820 字节/s");
    EXPECT_EQ(store->saveCount(), 2);

    const int before = changes;
    center->downloadDidFinish("a");
    EXPECT_GT(changes, before);
    const auto& done = *center->item("a");
    EXPECT_EQ(done.state, State::completed());
    EXPECT_EQ(done.receivedBytes, 1000);
    EXPECT_EQ(done.finishedAt, clock.now());
    EXPECT_FALSE(done.partialFile);
    EXPECT_EQ(files.markOf(file), std::nullopt);
    EXPECT_EQ(files.originMarked, std::vector<std::string>{pathOf(file).string() + " https://cdn.example/files/a.pdf"});
    EXPECT_TRUE(center->state().speeds.empty());
    EXPECT_EQ(store->saveCount(), 3);
    EXPECT_EQ(store->saved()->items.at(0).state, State::completed());
    EXPECT_EQ(notices, (std::vector<std::string>{"normal: 已开始下载", "normal: 下载完成：a.pdf [open a]"}));
    EXPECT_EQ(systemNotices, std::vector<std::string>{"下载完成: a.pdf"});
    EXPECT_EQ(BrowserDownloadCenter::finishedNotificationID, "browser.download.finished");
}

TEST_F(BrowserDownloadCenterProgressTests, SystemNotificationOnlyForNormalDownloadsInTheBackground) {
    struct Case {
        BrowserScope scope;
        bool active;
        bool notified;
    };
    for (const auto& c : {Case{BrowserScope::Normal, true, false}, Case{BrowserScope::Incognito, false, false},
                          Case{BrowserScope::Normal, false, true}}) {
        systemNotices.clear();
        appActive = c.active;
        const std::string id = std::string(toWire(c.scope)) + (c.active ? "1" : "0");
        confirmed(request(id, std::nullopt, -1, c.scope, id + ".txt"));
        center->downloadDidFinish(id);
        EXPECT_EQ(center->item(id)->state, State::completed()) << id;
        EXPECT_EQ(systemNotices.size(), c.notified ? 1u : 0u) << id;
        EXPECT_EQ(notices.back(), std::string(toWire(c.scope)) + ": 下载完成：" + id + ".txt [open " + id + "]");
    }
    EXPECT_TRUE(store->saved()->items.size() == 2u);  // never the incognito one
}

TEST_F(BrowserDownloadCenterProgressTests, ATruncatedFinishFailsAndKeepsItsPartialFile) {
    const QUrl file = confirmed(request("a", "t", 1000));
    files.write(pathOf(file), std::string(900, 'x'));
    center->downloadDidProgress("a", 900, 1000);
    center->downloadDidFinish("a");
    const auto& item = *center->item("a");
    EXPECT_EQ(item.state, State::failed("网络已断开，下载失败"));
    EXPECT_EQ(item.receivedBytes, 900);
    EXPECT_EQ(item.totalBytes, 1000);
    EXPECT_FALSE(item.finishedAt);
    EXPECT_TRUE(item.partialFile);
    EXPECT_TRUE(std::filesystem::exists(pathOf(file)));
    EXPECT_TRUE(systemNotices.empty());
    EXPECT_EQ(notices.back(), "normal: 下载失败：a.pdf [retry a]");
    EXPECT_EQ(store->saved()->items.at(0).state, item.state);

    // Unknown size: what arrived is the size.
    const QUrl other = confirmed(request("b", "t2", -1, BrowserScope::Normal, "b.bin"));
    files.write(pathOf(other), std::string(700, 'x'));
    center->downloadDidProgress("b", 700, -1);
    center->downloadDidFinish("b");
    EXPECT_EQ(center->item("b")->state, State::completed());
    EXPECT_EQ(center->item("b")->totalBytes, 700);
}

TEST_F(BrowserDownloadCenterProgressTests, AReplacedFileFailsTheDownload) {
    for (const bool atFinish : {false, true}) {
        const std::string id = atFinish ? "f" : "p";
        const QUrl file = confirmed(request(id, id, 1000, BrowserScope::Normal, id + ".pdf"));
        files.write(pathOf(file), "xx");
        center->downloadDidProgress(id, 2, 1000);
        ASSERT_TRUE(center->item(id)->partialFile);
        // Another file under the same name (made first, so its inode differs).
        files.write(pathOf(file).string() + ".new", "yy");
        std::filesystem::rename(pathOf(file).string() + ".new", pathOf(file));
        if (atFinish) {
            center->downloadDidFinish(id);
        } else {
            center->downloadDidProgress(id, 4, 1000);
        }
        const auto& item = *center->item(id);
        EXPECT_EQ(item.state, State::failed("文件已被移动或替换")) << id;
        EXPECT_FALSE(item.partialFile);
        EXPECT_EQ(driver->calls.back(), "cancel " + id);
        EXPECT_EQ(notices.back(), "normal: 下载失败：" + id + ".pdf [retry " + id + "]");
        EXPECT_TRUE(std::filesystem::exists(pathOf(file)));  // not ours, not touched
    }
}

TEST_F(BrowserDownloadCenterProgressTests, FailPauseAndLateReports) {
    confirmed(request("a", "t", 1000));
    center->downloadDidPause("a", false);
    EXPECT_EQ(center->item("a")->state, State::failed("下载已中断"));
    EXPECT_EQ(notices, std::vector<std::string>{"normal: 已开始下载"});  // a pause says nothing
    // Reports for a record that no longer runs change nothing.
    const auto before = center->state();
    center->downloadDidProgress("a", 5, 10);
    center->downloadDidFail("a", "下载失败", true);
    center->downloadDidFinish("a");
    center->downloadDidFinish("nobody");
    EXPECT_EQ(center->state(), before);

    confirmed(request("b", "t2", 1000));
    center->downloadDidFail("b", "磁盘空间不足", true);
    EXPECT_EQ(center->item("b")->state, State::failed("磁盘空间不足"));
    EXPECT_TRUE(center->item("b")->canResume);
    EXPECT_EQ(notices.back(), "normal: 下载失败：a.pdf [retry b]");
}

TEST_F(BrowserDownloadCenterProgressTests, CancelAndStopRemoveOnlyAnEmptyFileMadeForTheDownload) {
    // Birth times just inside and just outside the two seconds before the confirmation.
    for (const bool older : {false, true}) {
        const std::string id = older ? "old" : "new";
        const QUrl file = confirmed(request(id, id, 10, BrowserScope::Normal, id + ".txt"));
        const std::int64_t confirmedAt = unixMilliseconds(center->item(id)->createdAt) * 1'000'000;
        const std::int64_t born = confirmedAt - (older ? 2'000'000'001 : 2'000'000'000);
        files.write(pathOf(file), "");
        files.birth[inode(pathOf(file))] = born;
        center->cancel(id);
        EXPECT_EQ(std::filesystem::exists(pathOf(file)), older) << id;
        // The engine may leave the empty file again before it reports the stop.
        files.write(pathOf(file), "");
        files.birth[inode(pathOf(file))] = born;
        center->downloadDidStop(id);
        EXPECT_EQ(std::filesystem::exists(pathOf(file)), older) << id;
    }
    // A file with content is never removed by the clean-up.
    const QUrl file = confirmed(request("full", "f", 10, BrowserScope::Normal, "full.txt"));
    files.write(pathOf(file), "x");
    center->cancel("full");
    EXPECT_TRUE(std::filesystem::exists(pathOf(file)));
}

TEST_F(BrowserDownloadCenterProgressTests, FewerBytesThanTheLastSampleSlowTheSpeed) {
    const QUrl file = confirmed(request("a", "t", 10'000));
    files.write(pathOf(file), "x");
    center->downloadDidProgress("a", 1000, 10'000);
    clock.advance(1s);
    center->downloadDidProgress("a", 3000, 10'000);
    ASSERT_EQ(speed("a"), 2000.0);
    clock.advance(1s);
    center->downloadDidProgress("a", 2000, 0);
    EXPECT_DOUBLE_EQ(*speed("a"), 0.7 * 2000);
    EXPECT_EQ(center->item("a")->receivedBytes, 2000);
    EXPECT_EQ(center->item("a")->totalBytes, 10'000);

    // A paused download that the engine finishes anyway completes.
    center->downloadDidPause("a", true);
    center->downloadDidFinish("a");
    EXPECT_EQ(center->item("a")->state, State::failed("网络已断开，下载失败"));
    const QUrl whole = confirmed(request("b", "t2", -1, BrowserScope::Normal, "b.txt"));
    files.write(pathOf(whole), "abc");
    center->downloadDidProgress("b", 3, -1);
    center->downloadDidPause("b", true);
    center->downloadDidFinish("b");
    EXPECT_EQ(center->item("b")->state, State::completed());
    EXPECT_EQ(center->item("b")->totalBytes, 3);
}

}  // namespace
}  // namespace qiv
