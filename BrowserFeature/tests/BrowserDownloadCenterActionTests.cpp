#include "BrowserFeature/tests/BrowserDownloadCenterFixture.h"

namespace qiv {
namespace {

using test::BrowserDownloadCenterFixture;
using test::runTask;

class BrowserDownloadCenterActionTests : public BrowserDownloadCenterFixture {
protected:
    void SetUp() override {
        BrowserDownloadCenterFixture::SetUp();
        start();
    }

    std::filesystem::path pathOf(const QUrl& file) const { return file.toLocalFile().toStdString(); }

    // A confirmed download that has written and claimed `bytes` bytes.
    QUrl running(const std::string& id, const std::string& name = "a.pdf", std::int64_t bytes = 400,
                 BrowserScope scope = BrowserScope::Normal) {
        const QUrl file = confirmed(request(id, id, 1000, scope, name));
        files.write(pathOf(file), std::string(static_cast<std::size_t>(bytes), 'x'));
        center->downloadDidProgress(id, bytes, 1000);
        return file;
    }
    QUrl finished(const std::string& id, const std::string& name) {
        const QUrl file = running(id, name, 1000);
        center->downloadDidFinish(id);
        return file;
    }
};

TEST_F(BrowserDownloadCenterActionTests, PauseAndResumeFromTheSameFile) {
    const QUrl file = running("a");
    center->pause("a");
    EXPECT_EQ(driver->calls.back(), "pause a");
    EXPECT_EQ(center->item("a")->state, State::downloading());  // the driver's report decides
    center->downloadDidPause("a", true);
    const auto saves = store->saveCount();

    driver->calls.clear();
    driver->resumes = true;
    center->resume("a");
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"prepare a -", "resume a"}));
    EXPECT_EQ(center->item("a")->state, State::downloading());
    EXPECT_FALSE(center->item("a")->canResume);
    EXPECT_EQ(center->item("a")->receivedBytes, 400);
    EXPECT_EQ(store->saveCount(), saves + 1);
}

TEST_F(BrowserDownloadCenterActionTests, ResumeOfAMovedPartialFileStartsAfresh) {
    const QUrl file = running("a");
    center->downloadDidPause("a", true);
    std::filesystem::remove(pathOf(file));
    files.write(downloads() / "a.pdf", "");  // someone else's file under the name now
    driver->calls.clear();
    driver->resumes = true;
    center->resume("a");
    EXPECT_EQ(driver->calls, (std::vector<std::string>{
                                 "prepare a -", "discard a",
                                 "restart a https://cdn.example/files/a.pdf " + (downloads() / "a (2).pdf").string() +
                                     " normal"}));
    const auto& item = *center->item("a");
    EXPECT_EQ(item.fileName, "a (2).pdf");
    EXPECT_EQ(item.receivedBytes, 0);
    EXPECT_FALSE(item.partialFile);
    EXPECT_TRUE(std::filesystem::exists(downloads() / "a.pdf"));
}

TEST_F(BrowserDownloadCenterActionTests, RetryAndCancel) {
    running("a");
    center->downloadDidFail("a", "下载失败", false);
    driver->calls.clear();
    center->retry("a");
    // Not resumable: the claimed partial file goes and the download starts over under its name.
    EXPECT_EQ(driver->calls.back(),
              "restart a https://cdn.example/files/a.pdf " + (downloads() / "a.pdf").string() + " normal");
    EXPECT_FALSE(std::filesystem::exists(downloads() / "a.pdf"));
    EXPECT_EQ(center->item("a")->state, State::downloading());

    // Cancel of a paused download removes its own partial file.
    files.write(downloads() / "a.pdf", "yy");
    center->downloadDidProgress("a", 2, 1000);
    center->downloadDidPause("a", true);
    center->cancel("a");
    EXPECT_EQ(driver->calls.back(), "cancel a");
    EXPECT_EQ(center->item("a")->state, State::cancelled());
    EXPECT_FALSE(std::filesystem::exists(downloads() / "a.pdf"));
    EXPECT_EQ(store->saved()->items.at(0).state, State::cancelled());

    // Neither a source nor resume data: refused with a notice.
    confirmed(request("b", "b"));
    center->downloadDidFail("b", "下载失败", false);
    BrowserDownloadSnapshot saved = *store->saved();
    saved.items.at(0).sourceURL.reset();
    start(saved);
    center->retry("b");
    EXPECT_EQ(notices.back(), "normal: 无法重新下载此文件");
    EXPECT_EQ(center->item("b")->state, State::failed("下载失败"));
}

TEST_F(BrowserDownloadCenterActionTests, RetryOfAFinishedDownloadDoesNothing) {
    finished("a", "a.pdf");
    const auto before = center->state();
    const int changesBefore = changes;
    driver->calls.clear();
    center->retry("a");
    center->resume("a");
    center->cancel("a");
    center->pause("a");
    EXPECT_EQ(center->state(), before);
    EXPECT_EQ(changes, changesBefore);  // nothing changed, nothing announced
    EXPECT_TRUE(driver->calls.empty());
}

TEST_F(BrowserDownloadCenterActionTests, OpenNeverRunsADangerousFile) {
    struct Case {
        std::string name;
        bool opens;
    };
    for (const auto& c : {Case{"setup.sh", false}, Case{"x.AppImage", false}, Case{"a.pdf", true}}) {
        files.opened.clear();
        files.revealed.clear();
        const QUrl file = finished(c.name, c.name);
        center->open(c.name);
        EXPECT_EQ(files.opened.size(), c.opens ? 1u : 0u) << c.name;
        EXPECT_EQ(files.revealed, c.opens ? std::vector<std::string>{} : std::vector<std::string>{pathOf(file)})
            << c.name;
    }
    files.openSucceeds = false;
    center->open("a.pdf");
    EXPECT_EQ(notices.back(), "normal: 没有可打开此文件的应用");
    std::filesystem::remove(downloads() / "a.pdf");
    center->open("a.pdf");
    EXPECT_EQ(notices.back(), "normal: 文件已不存在");
    EXPECT_EQ(center->state().missingFileIDs, std::set<std::string>{"a.pdf"});
    center->removeRecord("a.pdf");
    EXPECT_TRUE(center->state().missingFileIDs.empty());
}

// Without a file manager "在文件管理器中显示", a dangerous file's open and
// "在文件管理器中打开" each say where to look instead of doing nothing.
TEST_F(BrowserDownloadCenterActionTests, WithoutAFileManagerTheUserIsToldWhereToLook) {
    const QUrl file = finished("a", "a.pdf");
    const QUrl risky = finished("s", "setup.sh");
    const std::string folder = downloads().string();
    center->showInFileManager("a");
    center->openDirectory();
    const auto quiet = notices.size();
    files.fileManager = false;
    center->showInFileManager("a");
    ASSERT_EQ(notices.size(), quiet + 1);
    EXPECT_EQ(notices.back(), "normal: 未找到文件管理器，请手动打开：" + folder);
    center->open("s");
    ASSERT_EQ(notices.size(), quiet + 2);
    EXPECT_EQ(notices.back(), "normal: 未找到文件管理器，请手动打开：" + folder);
    EXPECT_TRUE(files.opened.empty()) << "still never run";
    center->openDirectory();
    ASSERT_EQ(notices.size(), quiet + 3);
    EXPECT_EQ(notices.back(), "normal: 未找到文件管理器，请手动打开：" + folder);
    EXPECT_EQ(files.revealed, (std::vector<std::string>{pathOf(file), pathOf(file), pathOf(risky)}));
}

TEST_F(BrowserDownloadCenterActionTests, DeleteMovesTheFileToTheTrash) {
    const QUrl kept = finished("a", "a.pdf");
    files.trashFails = true;
    center->deleteFile("a");
    EXPECT_EQ(notices.back(), "normal: 删除失败，请重试");
    EXPECT_TRUE(center->item("a"));
    files.trashFails = false;
    center->deleteFile("a");
    EXPECT_EQ(files.trashed, std::vector<std::string>{pathOf(kept)});
    EXPECT_FALSE(center->item("a"));
    EXPECT_TRUE(store->saved()->items.empty());

    const QUrl gone = finished("b", "b.pdf");
    std::filesystem::remove(pathOf(gone));
    const auto noticeCount = notices.size();
    center->deleteFile("b");
    EXPECT_FALSE(center->item("b"));
    EXPECT_EQ(notices.size(), noticeCount);

    const QUrl partial = running("c", "c.pdf");
    center->deleteFile("c");
    EXPECT_FALSE(center->item("c"));
    EXPECT_EQ(driver->calls.back(), "cancel c");
    EXPECT_FALSE(std::filesystem::exists(pathOf(partial)));
}

TEST_F(BrowserDownloadCenterActionTests, ClearFinishedKeepsRunningAndTheOtherScope) {
    center->clearFinished(BrowserScope::Normal);
    EXPECT_FALSE(store->saved().has_value());  // nothing to clear, nothing written

    const QUrl done = finished("done", "done.pdf");
    running("failed", "failed.pdf");
    center->downloadDidFail("failed", "下载失败", false);
    running("run", "run.pdf");
    confirmed(request("s", "s", -1, BrowserScope::Incognito, "s.pdf"));
    center->downloadDidFinish("s");

    center->clearFinished(BrowserScope::Normal);
    std::vector<std::string> left;
    for (const auto& item : center->state().items) left.push_back(item.id());
    EXPECT_EQ(left, (std::vector<std::string>{"s", "run"}));
    EXPECT_TRUE(std::filesystem::exists(pathOf(done)));  // finished files stay
    EXPECT_FALSE(std::filesystem::exists(downloads() / "failed.pdf"));  // its own partial file goes
}

TEST_F(BrowserDownloadCenterActionTests, ChangeFolder) {
    const auto chosen = root() / "资料";
    std::filesystem::create_directories(chosen);
    center->changeDirectory(url(chosen / "."), BrowserScope::Incognito);
    EXPECT_EQ(center->state().directory, url(chosen));
    EXPECT_EQ(store->saved()->directoryPath, chosen.string());
    const QUrl file = confirmed(request("a"));
    EXPECT_EQ(file, url(chosen / "a.pdf"));

    center->changeDirectory(url(downloads()), BrowserScope::Normal);
    EXPECT_EQ(store->saved()->directoryPath, std::nullopt);
    EXPECT_EQ(center->directoryDisplay(), "~/下载（Downloads）");

    const auto saves = store->saveCount();
    center->changeDirectory(file, BrowserScope::Incognito);  // a file, not a folder
    EXPECT_EQ(notices.back(), "incognito: 无法使用该位置，请选择其他文件夹");
    EXPECT_EQ(store->saveCount(), saves);
    center->openDirectory();
    EXPECT_EQ(files.openedFolders, std::vector<std::string>{downloads().string()});
}

TEST_F(BrowserDownloadCenterActionTests, EndOfTheIncognitoSession) {
    Answer waiting = center->requestDestination(request("w", "w", 10, BrowserScope::Incognito));
    const QUrl partial = running("i", "i.pdf", 400, BrowserScope::Incognito);
    finished("n", "n.pdf");
    driver->calls.clear();
    files.originMarked.clear();

    center->endIncognitoSession();
    EXPECT_EQ(runTask(std::move(waiting)), std::nullopt);
    EXPECT_EQ(driver->calls, std::vector<std::string>{"cancel i"});
    EXPECT_FALSE(std::filesystem::exists(pathOf(partial)));
    ASSERT_EQ(center->state().items.size(), 1u);
    EXPECT_EQ(center->state().items[0].id(), "n");
    for (const auto& item : store->saved()->items) EXPECT_FALSE(item.isIncognito);

    // A finish that was already on its way leaves the file, marked as downloaded.
    files.write(pathOf(partial), "done");
    center->downloadDidFinish("i");
    EXPECT_EQ(files.originMarked, std::vector<std::string>{pathOf(partial).string() + " -"});
    EXPECT_TRUE(std::filesystem::exists(pathOf(partial)));
    // The incognito session is gone: its notices are dropped.
    const auto count = notices.size();
    center->post("x", BrowserScope::Incognito);
    EXPECT_EQ(notices.size(), count);
}

TEST_F(BrowserDownloadCenterActionTests, RestartLeavesAnUnusableFolderForTheEffectiveOne) {
    const auto chosen = root() / "chosen";
    std::filesystem::create_directories(chosen);
    center->changeDirectory(url(chosen), BrowserScope::Normal);
    running("a", "a.pdf");  // in the chosen folder
    center->downloadDidFail("a", "下载失败", false);
    files.unusable.insert(chosen.string());
    driver->calls.clear();
    center->retry("a");
    // The chosen folder is unusable too, so the default one takes it.
    EXPECT_EQ(driver->calls.back(),
              "restart a https://cdn.example/files/a.pdf " + (downloads() / "a.pdf").string() + " normal");
    EXPECT_EQ(center->item("a")->fileURL, url(downloads() / "a.pdf"));
}

TEST_F(BrowserDownloadCenterActionTests, ResumeDataWithoutASourceIsTriedOnceThenFails) {
    auto req = request("a", "a", 1000);
    req.url = QUrl("blob:https://example.com/1");  // nothing a restart could fetch again
    const QUrl file = confirmed(req);
    EXPECT_FALSE(center->item("a")->sourceURL);
    files.write(pathOf(file), "x");
    center->downloadDidProgress("a", 1, 1000);
    center->downloadDidFail("a", "下载失败", true);
    // Claimed and intact, but the driver has lost its resume data.
    driver->resumes = false;
    driver->calls.clear();
    center->retry("a");
    EXPECT_EQ(driver->calls, (std::vector<std::string>{"prepare a -", "resume a", "discard a"}));
    EXPECT_EQ(center->item("a")->state, State::failed("无法重新下载此文件"));
    EXPECT_FALSE(center->item("a")->canResume);
}

TEST_F(BrowserDownloadCenterActionTests, CancelLeavesAReplacedPartialFileAlone) {
    const QUrl file = running("a");
    center->downloadDidPause("a", true);
    files.write(pathOf(file).string() + ".new", "user's");
    std::filesystem::rename(pathOf(file).string() + ".new", pathOf(file));
    center->cancel("a");
    EXPECT_EQ(center->item("a")->state, State::cancelled());
    EXPECT_FALSE(center->item("a")->partialFile);
    EXPECT_TRUE(std::filesystem::exists(pathOf(file)));
}

}  // namespace
}  // namespace qiv
