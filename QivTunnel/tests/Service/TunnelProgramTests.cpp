#include "QivTunnel/Client/TunnelServiceClient.h"
#include "QivTunnel/Service/TunnelProgramOptions.h"
#include "QivTunnel/tests/Service/ServiceHarness.h"

#include <QtCore/QProcess>

#include <signal.h>
#include <unistd.h>

namespace qiv {
namespace {

namespace fs = std::filesystem;

TEST(TunnelProgramOptionsTest, ReadsTheCommandLine) {
    const auto parsed =
        TunnelProgramOptions::parse({"qiv-tunnel", "--run-dir", "/tmp/r", "--state-dir", "/tmp/s", "--core",
                                     "/opt/core", "--core-user", "proxy", "--client", "/opt/qiv-browser"});
    ASSERT_TRUE(std::holds_alternative<TunnelProgramOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& options = std::get<TunnelProgramOptions>(parsed);
    EXPECT_EQ(options.runFolder, "/tmp/r");
    EXPECT_EQ(options.stateFolder, "/tmp/s");
    EXPECT_EQ(options.core, "/opt/core");
    EXPECT_EQ(options.coreUser, "proxy");
    EXPECT_EQ(options.clientExecutable, "/opt/qiv-browser");

    const auto defaults = std::get<TunnelProgramOptions>(TunnelProgramOptions::parse({"qiv-tunnel"}));
    EXPECT_EQ(defaults.runFolder, "/run/qiv-tunnel");
    EXPECT_EQ(defaults.stateFolder, "/var/lib/qiv-tunnel");
    EXPECT_TRUE(defaults.core.is_absolute());
    EXPECT_TRUE(defaults.clientExecutable.is_absolute());
    EXPECT_NE(defaults.coreUser, "root");
}

TEST(TunnelProgramOptionsTest, RefusesWhatItCannotUse) {
    const std::vector<QStringList> cases = {
        {"qiv-tunnel", "--run-dir"},
        {"qiv-tunnel", "--run-dir", "relative"},
        {"qiv-tunnel", "--core-user", "root"},
        {"qiv-tunnel", "--frobnicate", "1"},
        {"qiv-tunnel", "--help"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto parsed = TunnelProgramOptions::parse(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_NE(std::get<std::string>(parsed).find("usage:"), std::string::npos);
    }
}

// The built program, run as the installed service would be.
TEST(TunnelProgramEndToEnd, ServesItsSocketsAndStopsCleanlyOnSIGTERM) {
    if (::geteuid() != 0) GTEST_SKIP() << "qiv-tunnel runs as root";
    const fs::path program = test::selfPath().parent_path() / "qiv-tunnel";
    ASSERT_TRUE(fs::exists(program)) << program;
    test::TemporaryFolder temp;
    ASSERT_TRUE(temp.valid());
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(program.string()),
                  {"--run-dir", QString::fromStdString((temp.path() / "run").string()), "--state-dir",
                   QString::fromStdString((temp.path() / "state").string()), "--client",
                   QString::fromStdString(test::selfPath().string())});
    ASSERT_TRUE(process.waitForStarted());
    const fs::path socket = temp.path() / "run" / "manage.sock";
    ASSERT_TRUE(test::spinUntil([&] { return fs::exists(fs::symlink_status(socket)); }));

    TimerSleeper sleeper;
    TunnelServiceClient client({.runFolder = temp.path() / "run"}, sleeper);
    TunnelVPNConfiguration configuration;
    configuration.localizedDescription = "Qiv 浏览器";
    configuration.enabled = true;
    const auto saved = test::runTask(client.save(configuration));
    EXPECT_EQ(test::runTask(client.loadAll()), std::vector<TunnelVPNConfiguration>{saved});

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
    // What was saved outlives the program.
    EXPECT_TRUE(fs::exists(temp.path() / "state" / "users" / "0" / "configurations.json"));
}

TEST(TunnelProgramEndToEnd, BadArgumentsEndWithUsage) {
    const fs::path program = test::selfPath().parent_path() / "qiv-tunnel";
    QProcess process;
    process.start(QString::fromStdString(program.string()), {"--nonsense", "x"});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("usage:"));
}

}  // namespace
}  // namespace qiv
