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
    ASSERT_TRUE(std::holds_alternative<TunnelProgramOptions>(parsed));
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
        {"qiv-tunnel", "--frobnicate"},
        {"qiv-tunnel", "stray"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto parsed = TunnelProgramOptions::parse(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_NE(std::get<std::string>(parsed).find("usage:"), std::string::npos);
    }
}

// Each refusal says what is wrong first; help and version are answers, not refusals.
TEST(TunnelProgramOptionsTest, NamesWhatIsWrongAndAnswersHelpAndVersion) {
    const struct {
        QStringList arguments;
        std::string firstLine;
    } refusals[] = {
        {{"qiv-tunnel", "--frobnicate"}, "unknown option --frobnicate"},
        {{"qiv-tunnel", "--frobnicate", "1"}, "unknown option --frobnicate"},
        {{"qiv-tunnel", "-x"}, "unknown option -x"},
        {{"qiv-tunnel", "stray"}, "unexpected argument stray"},
        {{"qiv-tunnel", "--core"}, "missing value for --core"},
        {{"qiv-tunnel", "--state-dir", "state"}, "--state-dir needs an absolute path"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = TunnelProgramOptions::parse(c.arguments, "1.0");
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed).substr(0, std::get<std::string>(parsed).find('\n')), c.firstLine);
    }
    const struct {
        QStringList arguments;
        std::string text;
    } answers[] = {
        {{"qiv-tunnel", "--help"}, TunnelProgramOptions::usage()},
        {{"qiv-tunnel", "-h"}, TunnelProgramOptions::usage()},
        {{"qiv-tunnel", "--run-dir", "/r", "-h"}, TunnelProgramOptions::usage()},
        {{"qiv-tunnel", "--version"}, "qiv-tunnel 2.5.0\n"},
    };
    for (const auto& c : answers) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = TunnelProgramOptions::parse(c.arguments, "2.5.0");
        ASSERT_TRUE(std::holds_alternative<TunnelProgramOptions::Answer>(parsed));
        EXPECT_EQ(std::get<TunnelProgramOptions::Answer>(parsed).text, c.text);
    }
    EXPECT_NE(TunnelProgramOptions::usage().find("--help"), std::string::npos);
    EXPECT_NE(TunnelProgramOptions::usage().find("--version"), std::string::npos);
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

// Help and the version go to stdout with status 0; a wrong option to stderr with 2.
TEST(TunnelProgramEndToEnd, HelpAndVersionAnswerOnStdout) {
    const fs::path program = test::selfPath().parent_path() / "qiv-tunnel";
    const struct {
        QStringList arguments;
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "usage:", ""},
        {{"-h"}, 0, "usage:", ""},
        {{"--version"}, 0, "qiv-tunnel ", ""},
        {{"--bogus"}, 2, "", "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        process.start(QString::fromStdString(program.string()), c.arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.code);
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        EXPECT_TRUE(*c.out ? out.startsWith(c.out) : out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(*c.err ? err.startsWith(c.err) : err.isEmpty()) << err.toStdString();
    }
}

// `cmake --install --prefix P` puts a unit that names P's program, and the
// installed program looks for the core and the application under P too; the
// unit passes systemd's own check and carries the hardening.
TEST(TunnelProgramEndToEnd, AnInstallUnderAnyPrefixNamesItsOwnPaths) {
    const fs::path build = test::selfPath().parent_path();
    if (!fs::exists(build / "cmake_install.cmake")) GTEST_SKIP() << "not in a build tree";
    test::TemporaryFolder temp;
    const fs::path prefix = temp.path() / "opt" / "qiv";
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DESTDIR"));
    install.setProcessEnvironment(environment);
    install.start(QStringLiteral("cmake"), {"--install", QString::fromStdString(build.string()), "--prefix",
                                           QString::fromStdString(prefix.string()), "--component", "tunnel"});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const fs::path unit = prefix / "lib" / "systemd" / "system" / "qiv-tunnel.service";
    const std::string text = test::readText(unit);
    EXPECT_NE(text.find("ExecStart=" + (prefix / "sbin" / "qiv-tunnel").string() + " "), std::string::npos) << text;
    for (const char* line :
         {"NoNewPrivileges=yes", "CapabilityBoundingSet=CAP_NET_ADMIN ", "DeviceAllow=/dev/net/tun rw",
          "DevicePolicy=closed", "RestrictAddressFamilies=AF_UNIX AF_NETLINK AF_INET AF_INET6", "ProtectSystem=",
          "ProtectKernelModules=yes", "LimitNOFILE="}) {
        EXPECT_NE(text.find(std::string("\n") + line), std::string::npos) << line;
    }
    EXPECT_TRUE(fs::exists(prefix / "lib" / "sysusers.d" / "qiv-tunnel.conf"));

    QProcess help;
    help.start(QString::fromStdString((prefix / "sbin" / "qiv-tunnel").string()), {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    const std::string usage = help.readAllStandardOutput().toStdString();
    EXPECT_NE(usage.find((prefix / "libexec" / "qiv-tunnel" / "proxy-core").string()), std::string::npos) << usage;
    EXPECT_NE(usage.find((prefix / "bin" / "qiv-browser").string()), std::string::npos) << usage;

    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"), {"verify", QString::fromStdString(unit.string())});
    ASSERT_TRUE(verify.waitForStarted()) << "systemd-analyze is missing (scripts/install-deps installs it)";
    ASSERT_TRUE(verify.waitForFinished(30000));
    EXPECT_EQ(verify.exitCode(), 0);
    EXPECT_EQ(verify.readAll().toStdString(), "");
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
