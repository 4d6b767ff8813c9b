// The installed program shows a web page through its engine module, loaded
// from where the install put it: the application is installed into a
// temporary prefix as `cmake --install` lays it out (once for the suite), and
// <prefix>/bin/qiv-browser is started against the development backend with
// one web tab to restore, a page of a loopback server that reports its own
// paint back to it. A module that is missing, cannot be loaded or lacks a
// symbol fails it here. A module put in its place that must not be loaded
// leaves the program running, its browser saying why, until it quits the
// usual way.

#include "CoreKit/Async/Clock.h"
#include "QivBrowser/App/tests/AccessListFixture.h"
#include "TestSupport/Data/ApplicationProfile.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Only a failure waits this long. Under the sanitizers the page takes about
// 10 s, and up to 90 s on two processors shared with four busy loops.
constexpr auto pageLimit = 240s;

std::string readLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "(no log)";
    return file.readAll().toStdString();
}

// The whole X screen as the user would see it, as <build>/screenshots/<name>.png: at a failure, whether the
// program's window and page were drawn. Says where it went, or why there is none.
std::string grabScreen(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return "no screen to grab";
    const QString path = screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!screen->grabWindow(0).save(path)) return "the screen could not be grabbed";
    return "the screen: " + path.toStdString();
}

// The program's environment in `profile`, its log to `log`.
void prepare(QProcess& app, const test::ApplicationProfile& profile, const QString& log,
             const std::filesystem::path& prefix) {
    QProcessEnvironment environment = profile.environment();
    // A development build would follow a tunnel program run by hand; none runs here.
    environment.insert(QStringLiteral("QIV_TUNNEL_RUN_DIR"), profile.filePath(QStringLiteral("no-tunnel")));
    // As the engine's own tests run (WebEngineTestMain): in a sanitized build, Chromium frees some objects
    // with another size than it allocated and keeps allocations to the end; addresses are still checked.
    if (const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty()) {
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + QStringLiteral(":new_delete_type_mismatch=0:detect_leaks=0"));
    }
    app.setProcessEnvironment(environment);
    app.setProgram(QString::fromStdString((prefix / "bin" / "qiv-browser").string()));
    // To a file: the program's log must never wait on a full pipe.
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setStandardOutputFile(log);
    app.setStandardInputFile(QProcess::nullDevice());
}

// The first entry called `name` under the profile's `folder`, or empty.
std::filesystem::path findInProfile(const test::ApplicationProfile& profile, const QString& folder,
                                    const std::string& name) {
    const std::filesystem::path root = profile.filePath(folder).toStdString();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored))
        if (entry.path().filename() == name) return entry.path();
    return {};
}

// The tabs file the program writes under the profile's data folder, or empty.
std::filesystem::path tabsFile(const test::ApplicationProfile& profile) {
    return findInProfile(profile, QStringLiteral("data"), "tabs.json");
}

// The state ("downloading", "failed" ...) of the record of `fileName` in the
// downloads file the program writes, or empty when there is none.
std::string downloadState(const test::ApplicationProfile& profile, const std::string& fileName) {
    const std::filesystem::path file = findInProfile(profile, QStringLiteral("data"), "downloads.json");
    if (file.empty()) return {};
    const nlohmann::json document = nlohmann::json::parse(std::ifstream(file), nullptr, false);
    if (!document.is_object() || !document.contains("items") || !document["items"].is_array()) return {};
    for (const auto& item : document["items"]) {
        if (item.value("fileName", std::string()) != fileName) continue;
        // One member, named by the state.
        const auto state = item.find("state");
        if (state == item.end() || !state->is_object() || state->size() != 1) return "(unreadable state)";
        return state->begin().key();
    }
    return {};
}

// The download folders the engine's staging holds (each download has one), under the profile's cache.
std::size_t stagedDownloads(const test::ApplicationProfile& profile) {
    const std::filesystem::path root = findInProfile(profile, QStringLiteral("cache"), "downloads-staging");
    if (root.empty()) return 0;
    std::error_code ignored;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored)) count += entry.is_directory();
    return count;
}

class InstalledProgramEndToEnd : public ::testing::Test {
protected:
    // One install for the suite: each test starts the program again.
    static void SetUpTestSuite() {
        folder_ = new test::TemporaryFolder;
        if (!folder_->valid()) return;
        const std::filesystem::path prefix = folder_->path() / "prefix";
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // The application's component (CMake's default name) leaves out the system-wide tunnel program's.
        install.start(
            QStringLiteral(QIV_TEST_CMAKE),
            {QStringLiteral("--install"), QStringLiteral(QIV_TEST_BUILD_DIR), QStringLiteral("--component"),
             QStringLiteral("Unspecified"), QStringLiteral("--prefix"), QString::fromStdString(prefix.string())});
        if (!install.waitForFinished(120000)) {
            installError_ = "cmake --install did not end";
        } else if (install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0) {
            installError_ = "cmake --install failed:\n" + install.readAll().toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(folder_ && folder_->valid());
        ASSERT_TRUE(installError_.empty()) << installError_;
    }

    static std::filesystem::path prefix() { return folder_->path() / "prefix"; }
    static std::filesystem::path moduleFolder() { return prefix() / "bin" / QIV_TEST_WEB_ENGINE_MODULE_FOLDER; }

    static inline test::TemporaryFolder* folder_ = nullptr;
    static inline std::string installError_;
};

TEST_F(InstalledProgramEndToEnd, ShowsARestoredPageThroughItsEngineModule) {
    const std::filesystem::path prefix = this->prefix();
    SystemClock clock;
    test::RunningDevBackend backend(clock);
    test::LocalHTTPServer pages;
    std::atomic<bool> asked{false};
    std::atomic<bool> painted{false};
    pages.onAnyRequest([&](const test::ReceivedRequest& request) {
        if (request.path == "/painted") {
            painted = true;
            return test::ServerReply{};
        }
        asked = true;
        return test::paintReportingPage();
    });
    test::ApplicationProfile profile(QString::fromStdString(backend.baseURL()));
    profile.restoreWebTab(pages.url("/first"));

    const QString log = profile.filePath(QStringLiteral("app.log"));
    QProcess app;
    prepare(app, profile, log, prefix);
    const Steady::time_point start = Steady::now();
    app.start();
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    // Returns as soon as the program ends, which a module that cannot be loaded makes it do.
    while (!painted && Steady::now() - start < pageLimit && !app.waitForFinished(20)) {}
    if (!painted) {
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Steady::now() - start);
        std::string state = "still running";
        if (app.state() == QProcess::NotRunning) {
            state = app.exitStatus() == QProcess::NormalExit ? "ended with status " + std::to_string(app.exitCode())
                                                             : std::string("crashed");
        }
        const std::string screen = grabScreen(QStringLiteral("installed-program-restored-page-unpainted"));
        test::stopProcess(app, 10s);
        FAIL() << "the restored page " << (asked ? "was asked for but never painted" : "was never asked for")
               << " after " << waited.count() << " s (" << screen << "); the program (" << state << ") wrote:\n"
               << readLog(log);
    }
    const std::string written = readLog(log);
    EXPECT_NE(written.find("网页引擎已载入"), std::string::npos) << written;

    // Every quit brings the tunnel down first; with no tunnel program it ends at once.
    EXPECT_TRUE(test::stopProcess(app, 30s)) << "the program did not end on SIGTERM; it wrote:\n" << readLog(log);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << readLog(log);
}

// With no page to restore, the engine's module still loads, once the first
// frame is on the screen, so that the first page asked for finds it ready.
TEST_F(InstalledProgramEndToEnd, LoadsItsEngineModuleAfterTheFirstFrameWithNoPageToShow) {
    SystemClock clock;
    test::RunningDevBackend backend(clock);
    test::ApplicationProfile profile(QString::fromStdString(backend.baseURL()));
    profile.restoreWebTab(std::nullopt);
    const QString log = profile.filePath(QStringLiteral("app.log"));
    QProcess app;
    prepare(app, profile, log, prefix());
    app.start();
    ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
    // Then, on an idle turn of its own, the window is readied for the engine's drawing.
    const bool readied = QTest::qWaitFor(
        [&] {
            return app.state() == QProcess::NotRunning ||
                   readLog(log).find("主窗口已为网页引擎的绘制备好") != std::string::npos;
        },
        qiv::test::patienceMs);
    const std::string written = readLog(log);
    test::stopProcess(app, 30s);
    ASSERT_TRUE(readied) << written;
    const std::size_t frame = written.find("首帧已绘制");
    ASSERT_NE(frame, std::string::npos) << written;
    const std::size_t engine = written.find("网页引擎已载入");
    ASSERT_NE(engine, std::string::npos) << "the program ended first; it wrote:\n" << written;
    EXPECT_LT(frame, engine) << "the engine was loaded before the first frame:\n" << written;
    const std::size_t window = written.find("主窗口已为网页引擎的绘制备好");
    ASSERT_NE(window, std::string::npos) << written;
    EXPECT_LT(engine, window) << "the window was readied before the engine's code:\n" << written;
}

// Real presses and typing from the X server, to the window that has its keyboard.
bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The program's shown windows, by the X server's ids.
QStringList shownWindows(const QProcess& app) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(app.processId()), QStringLiteral("--name"), QStringLiteral(".")});
    if (!search.waitForFinished(qiv::test::patienceMs)) return {};
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// What the incognito window's page does when SIGTERM comes.
struct TerminationCase {
    const char* name;
    // Its script once its title has changed five times; it asks for
    // "/reached" to tell it got there.
    const char* script;
};

// SIGTERM (a logout, the service manager's stop) with an incognito window
// open over a page whose title keeps changing ends the program within the
// bound, as a quit does: whatever the window leaves queued goes before the
// application object. The bound is only a failure's: the test waits for the
// program's exit.
TEST_F(InstalledProgramEndToEnd, SIGTERMEndsTheProgramWithAnIncognitoWindowOpen) {
    constexpr auto exitBound = 30s;
    const std::vector<TerminationCase> cases = {
        {"a page whose title ticks", "fetch('/reached');"},
        {"a page whose box waits", "fetch('/reached').then(() => alert('等待回答'));"},
    };
    SystemClock clock;
    test::RunningDevBackend backend(clock);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const TerminationCase& row = cases[index];
        SCOPED_TRACE(row.name);
        std::atomic<bool> asked{false};
        std::atomic<bool> painted{false};
        std::atomic<bool> reached{false};
        const std::string script = row.script;
        test::LocalHTTPServer pages;
        pages.onAnyRequest([&asked, &painted, &reached, script](const test::ReceivedRequest& request) {
            if (request.path == "/first") asked = true;
            if (request.path == "/painted") painted = true;
            if (request.path == "/reached") reached = true;
            if (request.path != "/ticking")
                return request.path == "/first" ? test::paintReportingPage() : test::ServerReply{};
            test::ServerReply reply;
            reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            reply.body =
                "<!doctype html><title>0</title><body><h1>时钟</h1><script>let n = 0;"
                "setInterval(() => { document.title = String(++n); if (n === 5) { " +
                script + " } }, 20);</script></body>";
            return reply;
        });
        test::ApplicationProfile profile(QString::fromStdString(backend.baseURL()));
        profile.restoreWebTab(pages.url("/first"));
        const QString log = profile.filePath(QStringLiteral("app.log"));
        QProcess app;
        prepare(app, profile, log, prefix());
        app.start();
        ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
        const Steady::time_point start = Steady::now();
        while (!painted && Steady::now() - start < pageLimit && !app.waitForFinished(20)) {}
        if (!painted) {
            const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Steady::now() - start);
            const bool running = app.state() != QProcess::NotRunning;
            const std::string screen =
                grabScreen(QStringLiteral("installed-program-sigterm-unpainted-%1").arg(index + 1));
            test::stopProcess(app, 10s);
            ADD_FAILURE() << "the main window's page "
                          << (asked ? "was asked for but never painted" : "was never asked for") << " after "
                          << waited.count() << " s (" << screen << "); the program ("
                          << (running ? "still running" : "ended") << ") wrote:\n"
                          << readLog(log);
            continue;
        }

        // The incognito window, from the main window's key; its address field has the keyboard.
        const QStringList before = shownWindows(app);
        ASSERT_EQ(before.size(), 1) << before.join(u' ').toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), before.front()}));
        ASSERT_TRUE(
            xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+shift+n")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindows(app).size() == 2; }, qiv::test::patienceMs))
            << readLog(log);
        // The keys go to the new window once it has the keyboard, which a
        // busy machine may give it only a moment after it shows.
        QStringList incognito = shownWindows(app);
        for (const QString& window : before) incognito.removeAll(window);
        ASSERT_EQ(incognito.size(), 1) << incognito.join(u' ').toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), incognito.front()}));
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                             pages.url("/ticking").toString()}));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        const bool there = QTest::qWaitFor([&] { return reached.load() || app.state() == QProcess::NotRunning; },
                                           int(std::chrono::milliseconds(pageLimit).count()));
        if (!there || !reached) {
            const std::string screen =
                grabScreen(QStringLiteral("installed-program-sigterm-incognito-unreached-%1").arg(index + 1));
            test::stopProcess(app, 10s);
            ADD_FAILURE() << "the incognito page never got there (" << screen << "); the program wrote:\n"
                          << readLog(log);
            continue;
        }

        const Steady::time_point terminated = Steady::now();
        app.terminate();
        const bool ended = app.waitForFinished(int(std::chrono::milliseconds(exitBound).count()));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - terminated);
        if (!ended) {
            app.kill();
            app.waitForFinished();
        }
        EXPECT_TRUE(ended) << "still running " << took.count() << " ms after SIGTERM; it wrote:\n" << readLog(log);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << readLog(log);
        EXPECT_EQ(app.exitCode(), 0) << readLog(log);
        std::printf("[ measured ] %s: ended %lld ms after SIGTERM\n", row.name, static_cast<long long>(took.count()));
    }
}

// How the program is ended, over its main window.
struct EndingCase {
    const char* name;
    std::function<bool(QProcess& app, const QString& window)> end;
};

// A download running in the main window and an incognito window open when the
// program is ended: SIGTERM ends it within the bound and leaves the download
// as the quit key does. Its record stays as downloading, for the next start
// to say it was interrupted; no file stands under its final name; the program
// exits normally. The body stops after its first piece, so the download is
// still running at the end.
TEST_F(InstalledProgramEndToEnd, SIGTERMLeavesARunningDownloadAsTheQuitKeyDoes) {
    constexpr auto exitBound = 30s;
    const std::vector<EndingCase> cases = {
        {"the quit key",
         [](QProcess&, const QString& window) {
             return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) &&
                    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
         }},
        {"SIGTERM",
         [](QProcess& app, const QString&) {
             app.terminate();
             return true;
         }},
    };
    const std::string fileName = "季度数据.bin";
    SystemClock clock;
    test::RunningDevBackend backend(clock);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> asked{false};
        // Never stepped: each piece after the first waits out the server's own limit.
        const auto pace = std::make_shared<test::ReplyGate>();
        test::LocalHTTPServer pages;
        pages.onAnyRequest([&asked, pace, fileName](const test::ReceivedRequest& request) {
            test::ServerReply reply;
            if (request.path == "/download") {
                asked = true;
                reply.headers = {{"Content-Type", "application/octet-stream"},
                                 {"Content-Disposition",
                                  "attachment; filename*=UTF-8''" +
                                      QUrl::toPercentEncoding(QString::fromStdString(fileName)).toStdString()}};
                reply.body = std::string(std::size_t(8) << 20, 'q');
                reply.trickle = test::Trickle{.pieceSize = std::size_t(64) << 10, .interval = {}, .pace = pace};
            } else if (request.path == "/first") {
                // Once painted, the page goes to the download, as a click on its link would.
                reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                reply.body =
                    "<!doctype html><title>首页</title><body><h1>首页</h1><script>"
                    "new PerformanceObserver((list, observer) => { observer.disconnect();"
                    " fetch('/painted').then(() => { location.href = '/download'; }); })"
                    ".observe({type: 'paint', buffered: true});</script></body>";
            }
            return reply;
        });
        test::ApplicationProfile profile(QString::fromStdString(backend.baseURL()));
        profile.restoreWebTab(pages.url("/first"));
        const QString log = profile.filePath(QStringLiteral("app.log"));
        QProcess app;
        prepare(app, profile, log, prefix());
        app.start();
        ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
        // The engine hands the download to the program, which stages it and asks the user.
        const bool staged =
            QTest::qWaitFor([&] { return stagedDownloads(profile) > 0 || app.state() == QProcess::NotRunning; },
                            int(std::chrono::milliseconds(pageLimit).count()));
        if (!staged || app.state() == QProcess::NotRunning) {
            test::stopProcess(app, 10s);
            ADD_FAILURE() << "the download was " << (asked ? "asked for but never staged" : "never asked for")
                          << "; the program wrote:\n"
                          << readLog(log);
            continue;
        }
        // The confirmation has the keyboard; Return says 下载. It shows a
        // moment after the staging, with no sign outside the window: a Return
        // that came first went to the page, which does nothing with it, and
        // is pressed again until the download runs.
        const QStringList windows = shownWindows(app);
        ASSERT_EQ(windows.size(), 1) << windows.join(u' ').toStdString();
        const auto isRunning = [&] { return downloadState(profile, fileName) == "downloading"; };
        const Steady::time_point asking = Steady::now();
        bool running = false;
        while (!running && Steady::now() - asking < std::chrono::milliseconds(qiv::test::patienceMs)) {
            ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.front()}));
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            running = QTest::qWaitFor(isRunning, 3000);
        }
        if (!running) {
            test::stopProcess(app, 10s);
            ADD_FAILURE() << "the download never ran (its record: \"" << downloadState(profile, fileName)
                          << "\"); the program wrote:\n"
                          << readLog(log);
            continue;
        }

        // An incognito window beside it, from the main window's key; the end is asked there.
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.front()}));
        ASSERT_TRUE(
            xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+shift+n")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindows(app).size() == 2; }, qiv::test::patienceMs))
            << readLog(log);
        QStringList incognito = shownWindows(app);
        incognito.removeAll(windows.front());
        ASSERT_EQ(incognito.size(), 1) << incognito.join(u' ').toStdString();

        const Steady::time_point ending = Steady::now();
        ASSERT_TRUE(row.end(app, incognito.front()));
        const bool ended = app.waitForFinished(int(std::chrono::milliseconds(exitBound).count()));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - ending);
        if (!ended) {
            app.kill();
            app.waitForFinished();
        }
        EXPECT_TRUE(ended) << "still running " << took.count() << " ms after the end was asked; it wrote:\n"
                           << readLog(log);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << readLog(log);
        EXPECT_EQ(app.exitCode(), 0) << readLog(log);
        EXPECT_EQ(downloadState(profile, fileName), "downloading");
        EXPECT_TRUE(findInProfile(profile, QStringLiteral("home"), fileName).empty()) << "a file under the final name";
        std::printf("[ measured ] %s with a download running: ended %lld ms after it was asked\n", row.name,
                    static_cast<long long>(took.count()));
    }
}

// What is put in the module's place, and what the log must then say of it.
struct ModuleCase {
    const char* name;
    std::function<void(const std::filesystem::path& module)> put;
    const char* logged;
};

// A module that must not be loaded ends nothing: the program runs on, its
// browser says why it cannot show pages, and SIGTERM quits it the usual way,
// the tabs written. The real module is put back after each case.
TEST_F(InstalledProgramEndToEnd, KeepsRunningAndQuitsAsUsualWhenItsModuleMustNotBeLoaded) {
    const std::filesystem::path module = moduleFolder() / "libqiv-web-engine.so";
    ASSERT_TRUE(std::filesystem::is_regular_file(module)) << module;
    const std::filesystem::path kept = folder_->path() / "kept-module.so";
    std::filesystem::copy_file(module, kept, std::filesystem::copy_options::overwrite_existing);
    const auto replace = [](const std::filesystem::path& with) {
        // As a package upgrade does: a new file renamed over the old one.
        return [with](const std::filesystem::path& at) {
            const std::filesystem::path next = at.string() + ".new";
            std::filesystem::copy_file(with, next, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::permissions(next, std::filesystem::perms(0644));
            std::filesystem::rename(next, at);
        };
    };
    const auto write = [](std::string bytes) {
        return [bytes](const std::filesystem::path& at) {
            std::ofstream(at, std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    using Entry = test::AccessListEntry;
    const std::vector<ModuleCase> cases = {
        {"an empty file", write(""), "empty file"},
        {"a file that is not a shared object",
         write("这不是网页引擎模块，只是一段文字，长度足以读出一个完整的文件头。\n"), "not an ELF file"},
        {"a module of this build without the entry", replace(QIV_TEST_MODULE_NO_ENTRY), "qiv_web_engine_maker"},
        {"a module of another build", replace(QIV_TEST_MODULE_OTHER_BUILD), "its build ffffffffffffffffffffffffffffffff"},
        {"the real module in a folder a shared group may write",
         [](const std::filesystem::path& at) {
             // The nobody user's group holds another user than the folder's
             // owner; where it cannot be given, everyone may write.
             const bool shared = ::chown(at.parent_path().c_str(), uid_t(-1), gid_t(65534)) == 0;
             ::chmod(at.parent_path().c_str(), shared ? 0775 : 0777);
         },
         "writable by"},
        {"the real module in a folder another user may write through its access list",
         [](const std::filesystem::path& at) {
             EXPECT_EQ(test::setAccessList(at.parent_path(), {{Entry::Owner, 7},
                                                              {Entry::User, 7, 65534},
                                                              {Entry::OwningGroup, 5},
                                                              {Entry::Mask, 7},
                                                              {Entry::Others, 5}}),
                       0);
         },
         "through its access list"},
        {"the real module in a folder another group may write through its access list",
         [](const std::filesystem::path& at) {
             EXPECT_EQ(test::setAccessList(at.parent_path(), {{Entry::Owner, 7},
                                                              {Entry::OwningGroup, 5},
                                                              {Entry::Group, 7, 65534},
                                                              {Entry::Mask, 7},
                                                              {Entry::Others, 5}}),
                       0);
         },
         "through its access list"},
        {"the real module that another user may write through its access list",
         [](const std::filesystem::path& at) {
             EXPECT_EQ(test::setAccessList(at, {{Entry::Owner, 6},
                                                {Entry::User, 6, 65534},
                                                {Entry::OwningGroup, 4},
                                                {Entry::Mask, 6},
                                                {Entry::Others, 4}}),
                       0);
         },
         "through its access list"},
    };
    SystemClock clock;
    test::RunningDevBackend backend(clock);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        replace(kept)(module);
        test::clearAccessLists(module.parent_path());
        ::chmod(module.parent_path().c_str(), 0755);
        row.put(module);

        test::ApplicationProfile profile(QString::fromStdString(backend.baseURL()));
        // Nothing answers there: the page is never asked for.
        const QUrl page(QStringLiteral("http://127.0.0.1:9/restored"));
        profile.restoreWebTab(page);
        const QString log = profile.filePath(QStringLiteral("app.log"));
        QProcess app;
        prepare(app, profile, log, prefix());
        app.start();
        ASSERT_TRUE(app.waitForStarted()) << app.errorString().toStdString();
        // The restored tab asks for its page after the first frame: the module is checked then.
        const bool refused = QTest::qWaitFor(
            [&] {
                return app.state() == QProcess::NotRunning ||
                       readLog(log).find("网页引擎模块未载入") != std::string::npos;
            },
            qiv::test::patienceMs);
        const std::string written = readLog(log);
        if (!refused || app.state() == QProcess::NotRunning) {
            test::stopProcess(app, 10s);
            ADD_FAILURE() << (refused ? "the program ended" : "the module was never refused") << "; it wrote:\n"
                          << written;
            continue;
        }
        EXPECT_NE(written.find(row.logged), std::string::npos) << written;
        EXPECT_EQ(written.find("网页引擎已载入"), std::string::npos) << written;

        // The restored tab outlives the quit: written again, or, when the
        // module was refused before the tabs were read, left as it was.
        const std::filesystem::path tabs = tabsFile(profile);
        ASSERT_FALSE(tabs.empty());
        EXPECT_TRUE(test::stopProcess(app, 30s)) << "the program did not end on SIGTERM; it wrote:\n" << readLog(log);
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << readLog(log);
        ASSERT_TRUE(std::filesystem::exists(tabs)) << "the tabs are gone";
        EXPECT_NE(readLog(QString::fromStdString(tabs.string())).find("127.0.0.1:9/restored"), std::string::npos);
    }
    replace(kept)(module);
    test::clearAccessLists(module.parent_path());
    ::chmod(module.parent_path().c_str(), 0755);
}

}  // namespace
}  // namespace qiv
