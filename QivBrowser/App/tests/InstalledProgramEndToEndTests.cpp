// The installed program shows a web page through its engine module, loaded
// from where the install put it: the application is installed into a
// temporary prefix as `cmake --install` lays it out, and <prefix>/bin/qiv-browser
// is started against the development backend with one web tab to restore, a
// page of a loopback server that reports its own paint back to it. A module
// that is missing, cannot be loaded or lacks a symbol fails it here.

#include "CoreKit/Async/Clock.h"
#include "TestSupport/Data/ApplicationProfile.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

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

TEST(InstalledProgramEndToEnd, ShowsARestoredPageThroughItsEngineModule) {
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::filesystem::path prefix = folder.path() / "prefix";
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // The application's component (CMake's default name) leaves out the system-wide tunnel program's.
    install.start(QStringLiteral(QIV_TEST_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(QIV_TEST_BUILD_DIR), QStringLiteral("--component"),
                   QStringLiteral("Unspecified"), QStringLiteral("--prefix"), QString::fromStdString(prefix.string())});
    ASSERT_TRUE(install.waitForFinished(120000)) << "cmake --install did not end";
    ASSERT_TRUE(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0)
        << "cmake --install failed:\n"
        << install.readAll().toStdString();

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
        test::stopProcess(app, 10s);
        FAIL() << "the restored page " << (asked ? "was asked for but never painted" : "was never asked for")
               << " after " << waited.count() << " s; the program (" << state << ") wrote:\n"
               << readLog(log);
    }
    const std::string written = readLog(log);
    EXPECT_NE(written.find("网页引擎已载入"), std::string::npos) << written;

    // Every quit brings the tunnel down first; with no tunnel program it ends at once.
    EXPECT_TRUE(test::stopProcess(app, 30s)) << "the program did not end on SIGTERM; it wrote:\n" << readLog(log);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << readLog(log);
}

}  // namespace
}  // namespace qiv
