#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/System/SystemDownloadFileSystem.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/WebEngine/WebEngineDownloadDriver.h"
#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "BrowserFeature/WebEngine/tests/RecordingPageEvents.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace qiv::test {
namespace {

namespace fs = std::filesystem;
using Kind = BrowserDownloadItem::State::Kind;
using ::testing::ElementsAre;

std::string pattern(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return body;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Everything below the folder, at any depth, folders with a slash: for a failure's message.
std::string everythingBelow(const fs::path& folder) {
    std::string listing;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        listing += fs::relative(it->path(), folder, ignored).string() + (it->is_directory() ? "/ " : " ");
    }
    return listing;
}

// Every file below the folder, at any depth.
std::size_t filesBelow(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_regular_file()) ++count;
    }
    return count;
}

ServerReply attachment(const std::string& name, const std::string& body, const std::string& type) {
    ServerReply reply;
    reply.headers = {{"Content-Type", type}, {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
    reply.body = body;
    return reply;
}

// The real engine, the real centre and the real file system, with the
// download folder and the staging folder in one temporary folder.
class WebEngineDownloadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.valid());
        staging = stagingRoot();
        fs::create_directories(downloads);
        center.changeDirectory(QUrl::fromLocalFile(QString::fromStdString(downloads.string())), scope);
        center.attach(scope, &session, [this](const BrowserDownloadNotice& notice) { notices.push_back(notice.text); });
        driver = std::make_shared<WebEngineDownloadDriver>(center, files, QString::fromStdString(staging.string()));
        center.setDriver(driver);
        factory = std::make_unique<WebEnginePageFactory>(
            scope, WebEngineStorageFolders{}, [clock = manual] { return secondsFromDuration(clock->uptime()); },
            manual);
        factory->setDownloadDriver(driver.get());
        auto made = factory->makePage("tab-1", events.link());
        page.reset(static_cast<WebTabPage*>(made.release()));
        page->view()->resize(480, 300);
        page->view()->show();
    }
    void TearDown() override {
        page.reset();
        factory.reset();
        driver.reset();
    }

    // The first confirmation the centre shows, once there is one.
    std::optional<BrowserDownloadConfirmation> awaitConfirmation(int ms = patienceMs) {
        (void)test::waitOnEvents([&] { return center.confirmation(scope).has_value(); }, ms);
        return center.confirmation(scope);
    }
    const BrowserDownloadItem* awaitState(const std::string& id, Kind kind, int ms = patienceMs) {
        (void)test::waitOnEvents(
            [&] {
                const auto* item = center.item(id);
                return item && item->state.kind() == kind;
            },
            ms);
        const auto* item = center.item(id);
        return item && item->state.kind() == kind ? item : nullptr;
    }
    // Folders too: a refused download's folder goes once the engine has ended it.
    ::testing::AssertionResult awaitForgotten(int ms = patienceMs) {
        if (test::waitOnEvents([&] { return driver->knownCount() == 0 && namesIn(staging).empty(); }, ms))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << driver->knownCount() << " downloads known, staged: [" << everythingBelow(staging) << "]";
    }
    // The file's size has stayed the same for `quiet`: the writes under way
    // have landed. False when it still changes after the patience.
    static bool awaitSettled(const fs::path& file, std::chrono::milliseconds quiet = std::chrono::seconds(1)) {
        std::error_code ignored;
        auto last = fs::file_size(file, ignored);
        QElapsedTimer unchanged;
        unchanged.start();
        return test::waitOnEvents(
            [&] {
                const auto now = fs::file_size(file, ignored);
                if (now != last) {
                    last = now;
                    unchanged.restart();
                }
                return unchanged.elapsed() >= quiet.count();
            },
            patienceMs);
    }
    fs::path downloaded(const std::string& name) const { return downloads / name; }
    virtual fs::path stagingRoot() const { return folder.path() / "staging"; }

    const BrowserScope scope = BrowserScope::Incognito;
    TemporaryFolder folder;
    const fs::path downloads = folder.path() / "下载";
    fs::path staging;
    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>();
    ManualClock centerClock;
    SystemDownloadFileSystem files;
    InMemoryBrowserDownloadStore store{BrowserDownloadSnapshot()};
    BrowserDownloadCenter center{&store, files, centerClock};
    QObject session;
    std::vector<std::string> notices;
    LocalHTTPServer server;
    std::shared_ptr<WebEngineDownloadDriver> driver;
    std::unique_ptr<WebEnginePageFactory> factory;
    RecordingPageEvents events;
    std::unique_ptr<WebTabPage> page;
};

// A navigation answered with an attachment becomes a download: the user is
// asked with the server's name, nothing reaches the download folder before
// the yes, and the whole file then appears there under that name.
TEST_F(WebEngineDownloadEndToEnd, AnAttachmentIsAskedForThenSavedWhole) {
    const std::string body = pattern(300 * 1024);
    server.on("GET", "/report",
              [&](const ReceivedRequest&) { return attachment("季度报告.pdf", body, "application/pdf"); });

    page->load(server.url("/report"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->fileName, "季度报告.pdf");
    EXPECT_EQ(confirmation->expectedBytes, static_cast<std::int64_t>(body.size()));
    EXPECT_TRUE(test::waitOnEvents([&] { return !events.linesStarting("download").empty(); }, patienceMs));
    EXPECT_TRUE(namesIn(downloads).empty()) << "nothing visible before the yes";

    center.confirmDownload(confirmation->id);
    const auto* done = awaitState(confirmation->id, Kind::Completed);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->fileName, "季度报告.pdf");
    EXPECT_EQ(readFile(downloaded("季度报告.pdf")), body);
    EXPECT_EQ(done->receivedBytes, static_cast<std::int64_t>(body.size()));
    EXPECT_TRUE(awaitForgotten());
    EXPECT_THAT(namesIn(downloads), ElementsAre("季度报告.pdf"));
}

// The folder the user said yes to may be missing when the file is done: a
// fresh account has no downloads folder yet, and a user may remove one while
// a file comes. It is made, and the file arrives whole.
TEST_F(WebEngineDownloadEndToEnd, AMissingDownloadsFolderIsMadeForTheFile) {
    const std::string body = pattern(2 * 1024 * 1024);
    server.on("GET", "/report", [&](const ReceivedRequest&) {
        ServerReply reply = attachment("report.zip", body, "application/zip");
        reply.headers.emplace_back("Content-Length", std::to_string(body.size()));
        // Longer than the yes takes, so the folder is gone before the end.
        reply.trickle = Trickle{64 * 1024, std::chrono::milliseconds(10), nullptr};
        return reply;
    });
    page->load(server.url("/report"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    center.confirmDownload(confirmation->id);
    fs::remove_all(downloads);
    ASSERT_FALSE(fs::exists(downloads));

    const auto* done = awaitState(confirmation->id, Kind::Completed);
    ASSERT_TRUE(done) << (center.item(confirmation->id) ? "the download ended otherwise" : "no record");
    EXPECT_EQ(readFile(downloaded("report.zip")), body);
    EXPECT_TRUE(awaitForgotten());
}

// A link with a download attribute, clicked by the page's own script (the
// one download a page may start without a user's input).
TEST_F(WebEngineDownloadEndToEnd, ALinkDownloadGoesThroughTheCentre) {
    const std::string body = pattern(40 * 1024);
    server.on("GET", "/page", [](const ReceivedRequest&) {
        ServerReply reply;
        reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        reply.body = "<html><body><a id='l' href='/files/notes.txt' download>下载</a></body></html>";
        return reply;
    });
    server.on("GET", "/files/notes.txt", [&](const ReceivedRequest&) {
        ServerReply reply;
        reply.headers = {{"Content-Type", "text/plain"}};
        reply.body = body;
        return reply;
    });
    page->load(server.url("/page"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !events.linesStarting("commit").empty(); }, patienceMs));
    ASSERT_TRUE(test::waitOnEvents([&] { return !page->enginePage()->isLoading(); }, patienceMs));
    page->enginePage()->runJavaScript(QStringLiteral("document.getElementById('l').click()"));

    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->fileName, "notes.txt");
    center.confirmDownload(confirmation->id);
    ASSERT_TRUE(awaitState(confirmation->id, Kind::Completed));
    EXPECT_EQ(readFile(downloaded("notes.txt")), body);
    EXPECT_TRUE(awaitForgotten());
}

// A no leaves nothing: the bytes that reached staging before the pause took
// hold are deleted, and the download folder stays empty.
TEST_F(WebEngineDownloadEndToEnd, ARefusalLeavesNoStagedBytes) {
    const std::string body = pattern(2 * 1024 * 1024);
    server.on("GET", "/big", [&](const ReceivedRequest&) {
        ServerReply reply = attachment("big.bin", body, "application/octet-stream");
        reply.headers.emplace_back("Content-Length", std::to_string(body.size()));
        reply.trickle = Trickle{64 * 1024, std::chrono::milliseconds(10), nullptr};
        return reply;
    });
    page->load(server.url("/big"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    // Staged while the user decides, in the download's private folder only.
    EXPECT_TRUE(test::waitOnEvents([&] { return filesBelow(staging) == 1; }, patienceMs));
    EXPECT_EQ(fs::status(driver->stagingFolder(confirmation->id).toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    center.cancelConfirmation(confirmation->id);
    EXPECT_TRUE(awaitForgotten());
    EXPECT_TRUE(namesIn(staging).empty()) << everythingBelow(staging);
    EXPECT_TRUE(namesIn(downloads).empty());
    EXPECT_TRUE(center.state().items.empty());
}

// A large trickled file: its claim and owner mark sit on the file the engine
// writes; a pause holds it, a resume continues the same transfer, a cancel
// deletes every byte of it.
TEST_F(WebEngineDownloadEndToEnd, ALargeTrickledFilePausesResumesAndCancels) {
    const std::string body = pattern(6 * 1024 * 1024);
    // The test lets each piece go, so the file never ends before the test is done with it.
    const auto pace = std::make_shared<ReplyGate>();
    server.on("GET", "/large", [&](const ReceivedRequest&) {
        ServerReply reply = attachment("large.iso", body, "application/octet-stream");
        reply.headers.emplace_back("Content-Length", std::to_string(body.size()));
        reply.trickle = Trickle{64 * 1024, {}, pace};
        return reply;
    });
    page->load(server.url("/large"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    const std::string id = confirmation->id;
    center.confirmDownload(id);
    pace->step(24);

    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            const auto* item = center.item(id);
            return item && item->partialFile && item->receivedBytes > 512 * 1024;
        },
        patienceMs));
    const fs::path written = driver->stagingFolder(id).toStdString() + "/staged.download";
    ASSERT_TRUE(fs::exists(written)) << "the file the engine really writes";
    EXPECT_EQ(center.item(id)->partialFile->marker, id);
    char mark[64] = {};
    EXPECT_EQ(::lgetxattr(written.c_str(), SystemDownloadFileSystem::ownerAttribute, mark, sizeof mark),
              static_cast<ssize_t>(id.size()));
    EXPECT_EQ(std::string(mark), id);
    EXPECT_FALSE(fs::exists(downloaded("large.iso"))) << "never a half file under the final name";

    center.pause(id);
    const auto* paused = awaitState(id, Kind::Paused);
    ASSERT_TRUE(paused);
    EXPECT_TRUE(paused->canResume);
    // The writes the engine had under way when the pause came land first;
    // then, with more on offer, nothing more is written.
    ASSERT_TRUE(awaitSettled(written));
    const auto sizeAtPause = fs::file_size(written);
    pace->step(32);
    QTest::qWait(300);
    EXPECT_LE(fs::file_size(written), sizeAtPause + 512 * 1024) << "a paused download stops writing";

    center.resume(id);
    ASSERT_TRUE(awaitState(id, Kind::Downloading));
    const std::int64_t before = center.item(id)->receivedBytes;
    ASSERT_TRUE(test::waitOnEvents([&] { return center.item(id)->receivedBytes > before + 256 * 1024; }, patienceMs));
    EXPECT_EQ(server.requestCount(), 1u) << "resumed, not started again";

    center.cancel(id);
    ASSERT_TRUE(awaitState(id, Kind::Cancelled));
    pace->open();
    EXPECT_TRUE(awaitForgotten());
    EXPECT_TRUE(namesIn(downloads).empty());
}

// Whatever name is free: a file of the same name already in the folder stays
// as it was and the download takes the next free name.
TEST_F(WebEngineDownloadEndToEnd, ATakenNameIsNeverOverwritten) {
    { std::ofstream(downloaded("data.csv")) << "mine"; }
    const std::string body = "a,b\n1,2\n";
    server.on("GET", "/data", [&](const ReceivedRequest&) { return attachment("data.csv", body, "text/csv"); });
    page->load(server.url("/data"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_NE(confirmation->fileName, "data.csv");
    center.confirmDownload(confirmation->id);
    const auto* done = awaitState(confirmation->id, Kind::Completed);
    ASSERT_TRUE(done);
    EXPECT_EQ(readFile(downloaded("data.csv")), "mine");
    EXPECT_EQ(readFile(downloaded(done->fileName)), body);
    EXPECT_EQ(namesIn(downloads).size(), 2u);
}

// A body that ends before its announced length, or a chunked body without
// its last chunk, fails as a lost connection: nothing under the final name,
// nothing staged, also once the engine has done the file work it still had
// for them.
TEST_F(WebEngineDownloadEndToEnd, ABodyCutShortFailsAndIsNeverComplete) {
    struct Case {
        const char* path;
        bool announced;
    };
    const std::string body = pattern(1024 * 1024);
    auto gate = std::make_shared<ReplyGate>();
    for (const Case c : {Case{"/closed", true}, Case{"/chunked", false}}) {
        SCOPED_TRACE(c.path);
        server.on("GET", c.path, [&, c](const ReceivedRequest&) {
            ServerReply reply = attachment("cut.bin", body, "application/octet-stream");
            if (c.announced) reply.headers.emplace_back("Content-Length", std::to_string(body.size()));
            // The cut comes once the user said yes.
            reply.trickle = Trickle{64 * 1024, {}, gate};
            reply.closeAfter = 700 * 1024;
            return reply;
        });
        page->load(server.url(c.path));
        const auto confirmation = awaitConfirmation();
        ASSERT_TRUE(confirmation);
        center.confirmDownload(confirmation->id);
        gate->open();
        const auto* failed = awaitState(confirmation->id, Kind::Failed);
        ASSERT_TRUE(failed) << (center.item(confirmation->id) ? int(center.item(confirmation->id)->state.kind()) : -1)
                            << " "
                            << (center.item(confirmation->id) ? center.item(confirmation->id)->receivedBytes : -1);
        EXPECT_EQ(failed->state.reason(), "网络已断开，下载失败");
        EXPECT_FALSE(failed->canResume);
        EXPECT_FALSE(fs::exists(downloaded(confirmation->fileName)));
        EXPECT_TRUE(awaitForgotten());
        gate = std::make_shared<ReplyGate>();
    }
    EXPECT_TRUE(namesIn(downloads).empty());

    // The engine does its file work in order, on one sequence, and may still
    // move a cut download's file into its folder after the failure: once a
    // whole file has come through, that work is done, and it left nothing.
    server.on("GET", "/whole",
              [&](const ReceivedRequest&) { return attachment("whole.bin", body, "application/octet-stream"); });
    page->load(server.url("/whole"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    center.confirmDownload(confirmation->id);
    ASSERT_TRUE(awaitState(confirmation->id, Kind::Completed));
    EXPECT_TRUE(awaitForgotten());
    EXPECT_THAT(namesIn(downloads), ElementsAre("whole.bin"));
}

// A failed download tried again runs on a hidden page of the scope's
// profile, straight into its known place; one cancelled before its new
// transfer arrived is dropped on arrival and leaves nothing.
TEST_F(WebEngineDownloadEndToEnd, ARetryRunsOnAHiddenPageOfTheScope) {
    const std::string body = pattern(800 * 1024);
    std::atomic<bool> whole = false;
    std::atomic<int> served = 0;
    const auto gate = std::make_shared<ReplyGate>();
    server.on("GET", "/flaky", [&](const ReceivedRequest&) {
        ++served;
        ServerReply reply = attachment("flaky.zip", body, "application/zip");
        reply.headers.emplace_back("Content-Length", std::to_string(body.size()));
        if (!whole) {
            // Cut once the user said yes.
            reply.trickle = Trickle{64 * 1024, {}, gate};
            reply.closeAfter = 600 * 1024;
        }
        return reply;
    });
    page->load(server.url("/flaky"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    const std::string id = confirmation->id;
    center.confirmDownload(id);
    gate->open();
    // The engine asks again by itself a few times before it gives up on a
    // cut body; each time is a whole request, slow on a busy machine.
    ASSERT_TRUE(awaitState(id, Kind::Failed, 3 * patienceMs))
        << "state " << (center.item(id) ? int(center.item(id)->state.kind()) : -1) << ", "
        << (center.item(id) ? center.item(id)->receivedBytes : -1) << " bytes, " << served << " requests";
    EXPECT_EQ(center.item(id)->state.reason(), "网络已断开，下载失败");
    const auto pageDownloads = events.linesStarting("download").size();
    const int servedBeforeRetry = served;

    // Cancelled at once: the restarted transfer is refused when it arrives.
    whole = true;
    center.retry(id);
    center.cancel(id);
    ASSERT_TRUE(awaitState(id, Kind::Cancelled));
    EXPECT_TRUE(test::waitOnEvents([&] { return served > servedBeforeRetry; }, patienceMs));
    EXPECT_TRUE(awaitForgotten());
    EXPECT_TRUE(namesIn(downloads).empty());

    center.retry(id);
    const auto* done = awaitState(id, Kind::Completed);
    ASSERT_TRUE(done);
    EXPECT_EQ(readFile(downloaded(done->fileName)), body);
    EXPECT_EQ(events.linesStarting("download").size(), pageDownloads) << "not through the tab's page";
    EXPECT_FALSE(center.confirmation(scope)) << "a restart asks nothing";
    EXPECT_TRUE(awaitForgotten());
}

// Programs finish without an execute bit, whatever their name says.
TEST_F(WebEngineDownloadEndToEnd, ProgramsFinishWithoutAnExecuteBit) {
    // A bundle for the software installer, and a launcher behind a trailing dot, too.
    for (const char* name :
         {"install.sh", "launcher.desktop", "tool.AppImage", "bundle.flatpak", "trailing.desktop."}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/get/") + name;
        server.on("GET", path, [name](const ReceivedRequest&) {
            return attachment(name, "#!/bin/sh\necho hi\n", "application/x-executable");
        });
        page->load(server.url(path));
        const auto confirmation = awaitConfirmation();
        ASSERT_TRUE(confirmation);
        EXPECT_TRUE(confirmation->isDangerous);
        center.confirmDownload(confirmation->id);
        ASSERT_TRUE(awaitState(confirmation->id, Kind::Completed));
        struct stat st {};
        ASSERT_EQ(::lstat(downloaded(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0111, 0u);
    }
}

// The incognito window closes: what its paused downloads staged goes with it.
TEST_F(WebEngineDownloadEndToEnd, ReleasingTheScopeDeletesItsStagedBytes) {
    const std::string body = pattern(4 * 1024 * 1024);
    // The test lets each piece go, so the file never ends before the pause.
    const auto pace = std::make_shared<ReplyGate>();
    server.on("GET", "/held", [&](const ReceivedRequest&) {
        ServerReply reply = attachment("held.bin", body, "application/octet-stream");
        reply.headers.emplace_back("Content-Length", std::to_string(body.size()));
        reply.trickle = Trickle{64 * 1024, {}, pace};
        return reply;
    });
    page->load(server.url("/held"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    center.confirmDownload(confirmation->id);
    pace->step(8);
    ASSERT_TRUE(test::waitOnEvents([&] { return center.item(confirmation->id)->receivedBytes > 0; }, patienceMs));
    center.pause(confirmation->id);
    ASSERT_TRUE(awaitState(confirmation->id, Kind::Paused));
    ASSERT_GT(filesBelow(staging), 0u);

    page.reset();
    center.endIncognitoSession();
    runTask(factory->releaseDataStore(), std::chrono::seconds(5));
    pace->open();
    EXPECT_TRUE(awaitForgotten());
    EXPECT_TRUE(namesIn(downloads).empty());
}

// Public resources go over the driver's own connection: no cookie of the
// user's, the centre asks as usual, the file arrives whole.
TEST_F(WebEngineDownloadEndToEnd, APublicResourceCarriesNoCookie) {
    std::mutex lock;
    std::vector<std::string> cookies;
    const std::string image = pattern(90 * 1024);
    server.on("GET", "/login", [](const ReceivedRequest&) {
        ServerReply reply;
        reply.headers = {{"Content-Type", "text/html"}, {"Set-Cookie", "sid=secret; Path=/"}};
        reply.body = "<html><body>ok</body></html>";
        return reply;
    });
    server.on("GET", "/photo.png", [&](const ReceivedRequest& request) {
        std::lock_guard guard(lock);
        cookies.push_back(request.header("Cookie").value_or("-"));
        return rangedReply(request, image, {{"Content-Type", "image/png"}});
    });
    page->load(server.url("/login"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !events.linesStarting("commit").empty(); }, patienceMs));
    // The page itself does send the cookie: the check below can fail.
    page->enginePage()->runJavaScript(QStringLiteral("fetch('/photo.png')"));
    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            std::lock_guard guard(lock);
            return cookies.size() == 1;
        },
        patienceMs));

    const std::string id = driver->startPublicResource(server.url("/photo.png"), "image", scope, server.url("/login"),
                                                       std::string("tab-1"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->id, id);
    center.confirmDownload(id);
    const auto* done = awaitState(id, Kind::Completed);
    ASSERT_TRUE(done);
    EXPECT_EQ(readFile(downloaded(done->fileName)), image);
    EXPECT_EQ(done->publicResourceKind, "image");
    std::lock_guard guard(lock);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_THAT(cookies[0], ::testing::HasSubstr("sid=secret"));
    EXPECT_EQ(cookies[1], "-");
}

// A public resource paused and resumed asks the server for the rest only.
TEST_F(WebEngineDownloadEndToEnd, APublicResourceResumesWithARange) {
    std::mutex lock;
    std::vector<std::string> ranges;
    const std::string video = pattern(3 * 1024 * 1024);
    // The test lets each piece of the first answer go, so it never ends before the pause.
    const auto pace = std::make_shared<ReplyGate>();
    server.on("GET", "/clip.mp4", [&](const ReceivedRequest& request) {
        const auto range = request.header("Range");
        {
            std::lock_guard guard(lock);
            ranges.push_back(range.value_or("-"));
        }
        ServerReply reply = rangedReply(request, video, {{"Content-Type", "video/mp4"}});
        reply.trickle = Trickle{32 * 1024, std::chrono::milliseconds(10), range ? nullptr : pace};
        reply.headers.emplace_back("Content-Length", std::to_string(reply.body.size()));
        return reply;
    });
    const std::string id = driver->startPublicResource(server.url("/clip.mp4"), "video", scope, server.url("/"), {});
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    center.confirmDownload(id);
    pace->step(16);
    ASSERT_TRUE(test::waitOnEvents([&] { return center.item(id)->receivedBytes > 256 * 1024; }, patienceMs));
    center.pause(id);
    ASSERT_TRUE(awaitState(id, Kind::Paused));
    pace->open();
    center.resume(id);
    const auto* done = awaitState(id, Kind::Completed);
    ASSERT_TRUE(done);
    EXPECT_EQ(readFile(downloaded(done->fileName)), video);
    std::lock_guard guard(lock);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "-");
    EXPECT_THAT(ranges[1], ::testing::StartsWith("bytes="));
    EXPECT_NE(ranges[1], "bytes=0-");
}

// A public resource the rules refuse (a sixth redirect, a playlist, a page
// instead of an image) shows the resource notice once, asks nothing and
// leaves nothing.
TEST_F(WebEngineDownloadEndToEnd, ARefusedPublicResourceNoticesOnce) {
    for (int i = 0; i < 6; ++i) {
        server.on("GET", "/hop" + std::to_string(i), [i](const ReceivedRequest&) {
            ServerReply reply;
            reply.status = 302;
            reply.headers = {{"Location", "/hop" + std::to_string(i + 1)}};
            return reply;
        });
    }
    server.on("GET", "/to-playlist", [](const ReceivedRequest&) {
        ServerReply reply;
        reply.status = 302;
        reply.headers = {{"Location", "/live/index.M3U8"}};
        return reply;
    });
    server.on("GET", "/hop6", [](const ReceivedRequest&) { return attachment("x.png", "png", "image/png"); });
    server.on("GET", "/page.png", [](const ReceivedRequest&) { return attachment("p.png", "<html>", "text/html"); });

    for (const char* path : {"/hop0", "/to-playlist", "/page.png"}) {
        SCOPED_TRACE(path);
        notices.clear();
        // Found on a page of the same (loopback) server: only the rules below refuse it.
        driver->startPublicResource(server.url(path), "image", scope, server.url("/"), {});
        ASSERT_TRUE(test::waitOnEvents([&] { return !notices.empty(); }, patienceMs));
        QTest::qWait(200);
        EXPECT_THAT(notices, ElementsAre(BrowserStrings::downloadPublicResourceNotice().toStdString()));
        EXPECT_FALSE(center.confirmation(scope));
        EXPECT_TRUE(awaitForgotten());
    }
    EXPECT_TRUE(center.state().items.empty());
    const auto requests = server.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/hop6"; }), 0);
}

// A resource of a public page that names this computer (by address or by
// name) is refused with the resource notice, before anything is asked of it;
// the same resource of a page on this computer goes.
TEST_F(WebEngineDownloadEndToEnd, APublicPagesResourceOnThisComputerIsRefused) {
    server.on("GET", "/photo.png", [](const ReceivedRequest&) { return attachment("p.png", "png", "image/png"); });
    QUrl byName = server.url("/photo.png");
    byName.setHost(QStringLiteral("localhost"));
    for (const QUrl& resource : {server.url("/photo.png"), byName}) {
        SCOPED_TRACE(resource.toString().toStdString());
        notices.clear();
        driver->startPublicResource(resource, "image", scope, QUrl(QStringLiteral("https://news.example/story")),
                                    std::string("tab-1"));
        ASSERT_TRUE(test::waitOnEvents([&] { return !notices.empty(); }, patienceMs));
        EXPECT_THAT(notices, ElementsAre(BrowserStrings::downloadPublicResourceNotice().toStdString()));
        EXPECT_FALSE(center.confirmation(scope));
        EXPECT_TRUE(awaitForgotten());
    }
    EXPECT_TRUE(server.requests().empty()) << "nothing reached the local server";

    notices.clear();
    const std::string id =
        driver->startPublicResource(server.url("/photo.png"), "image", scope, server.url("/"), std::string("tab-1"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->id, id);
    EXPECT_TRUE(notices.empty());
    center.cancelConfirmation(id);
}

// Staging on another file system than the download folder: the finished file
// is copied beside its destination under a hidden name and then put in place
// whole, and the centre's check of the written file still holds.
class WebEngineDownloadAcrossFileSystemsEndToEnd : public WebEngineDownloadEndToEnd {
protected:
    fs::path stagingRoot() const override { return memory.path() / "staging"; }

    struct MemoryFolder {
        MemoryFolder() {
            std::string name = "/dev/shm/qiv-staging-XXXXXX";
            if (::mkdtemp(name.data()) != nullptr) path_ = name;
        }
        ~MemoryFolder() {
            std::error_code ignored;
            if (!path_.empty()) fs::remove_all(path_, ignored);
        }
        const fs::path& path() const { return path_; }

    private:
        fs::path path_;
    };
    MemoryFolder memory;
};

TEST_F(WebEngineDownloadAcrossFileSystemsEndToEnd, AFileStagedElsewhereArrivesWhole) {
    ASSERT_FALSE(memory.path().empty());
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(memory.path().c_str(), &a), 0);
    ASSERT_EQ(::stat(downloads.c_str(), &b), 0);
    ASSERT_NE(a.st_dev, b.st_dev) << "the test needs two file systems";
    const std::string body = pattern(900 * 1024);
    server.on("GET", "/elsewhere", [&](const ReceivedRequest&) {
        ServerReply reply = attachment("archive.tar", body, "application/x-tar");
        reply.headers.emplace_back("Content-Length", std::to_string(body.size()));
        return reply;
    });
    page->load(server.url("/elsewhere"));
    const auto confirmation = awaitConfirmation();
    ASSERT_TRUE(confirmation);
    center.confirmDownload(confirmation->id);
    const auto* done = awaitState(confirmation->id, Kind::Completed);
    ASSERT_TRUE(done) << (center.item(confirmation->id) ? center.item(confirmation->id)->state.reason() : "");
    EXPECT_EQ(readFile(downloaded("archive.tar")), body);
    EXPECT_THAT(namesIn(downloads), ElementsAre("archive.tar"));
    EXPECT_FALSE(::lgetxattr(downloaded("archive.tar").c_str(), SystemDownloadFileSystem::ownerAttribute, nullptr, 0) >
                 0);
    EXPECT_TRUE(awaitForgotten());
}

}  // namespace
}  // namespace qiv::test
