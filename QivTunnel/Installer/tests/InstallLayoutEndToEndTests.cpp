#include "QivTunnel/Installer/TunnelInstaller.h"
#include "QivTunnel/Installer/tests/InstallerFixtures.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"
#include "TunnelSupport/Service/TunnelProgramIdentifier.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace qiv {
namespace {

namespace fs = std::filesystem;
namespace Exit = TunnelInstallerStatus;

constexpr bool developmentCore = QIV_TEST_DEVELOPMENT_CORE;

// Runs `program` with `arguments`; its exit status, or -1 when it did not end normally.
int runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

bool isExecutableFile(const fs::path& path) {
    struct stat attributes {};
    return ::lstat(path.c_str(), &attributes) == 0 && S_ISREG(attributes.st_mode) && (attributes.st_mode & 0111) != 0;
}

// The whole build installed into a temporary prefix, as `cmake --install` lays it out.
class InstallLayoutEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        temp_ = new test::TemporaryFolder();
        status_ = runProgram(QStringLiteral(QIV_TEST_CMAKE),
                             {QStringLiteral("--install"), QStringLiteral(QIV_TEST_BUILD_DIR),
                              QStringLiteral("--prefix"), QString::fromStdString(prefix().string())});
    }
    static void TearDownTestSuite() {
        delete temp_;
        temp_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(status_, 0) << "cmake --install failed"; }

    static fs::path prefix() { return temp_->path() / "prefix"; }
    static fs::path copy() { return prefix() / "share" / "qiv-browser" / "tunnel"; }

    static inline test::TemporaryFolder* temp_ = nullptr;
    static inline int status_ = -1;
};

TEST_F(InstallLayoutEndToEnd, TheApplicationsCopyOfTheTunnelProgramPassesTheInstallersChecks) {
    const auto read = TunnelCopy::read(copy(), tunnelProgramIdentifier);
    ASSERT_TRUE(std::holds_alternative<TunnelCopy>(read)) << "refused with " << std::get<int>(read);
    const TunnelCopy& staged = std::get<TunnelCopy>(read);
    EXPECT_EQ(staged.description.machServiceName, std::optional<std::string>("config.sock"));
    EXPECT_EQ(staged.description.version.bundleVersion.size(), 16u);
    // A development build carries the stand-in core; a release layout none.
    EXPECT_EQ(staged.core.has_value(), developmentCore);
    EXPECT_TRUE(isExecutableFile(copy() / TunnelCopy::programFile));
    // The copy's unit runs the program where the installer puts it, serving this install's application.
    EXPECT_NE(
        staged.unit.find("\nExecStart=" QIV_TEST_SYSTEM_PREFIX
                         "/sbin/qiv-tunnel --run-dir /run/qiv-tunnel --state-dir /var/lib/qiv-tunnel --client \"" +
                         (prefix() / "bin" / "qiv-browser").string() + "\"\n"),
        std::string::npos)
        << staged.unit;
    EXPECT_NE(staged.sysusers.find("u qiv-tunnel-core "), std::string::npos);
}

TEST_F(InstallLayoutEndToEnd, TheInstallerPutsTheStagedCopyInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to root";
    test::RecordingUnitManager units;
    const fs::path system = temp_->path() / "system";
    TunnelInstaller installer(
        {.identifier = tunnelProgramIdentifier, .applicationCopy = copy(), .destination = {.prefix = system}}, units);
    EXPECT_EQ(installer.run({"install", "--source", copy().string(), "--identifier", tunnelProgramIdentifier}),
              Exit::installed);
    const TunnelInstallDestination to{.prefix = system};
    EXPECT_EQ(test::readFile(to.program()), test::readFile(copy() / TunnelCopy::programFile));
    EXPECT_EQ(fs::exists(to.core()), developmentCore);
    EXPECT_EQ(test::readFile(to.manifest()), test::readFile(copy() / TunnelCopy::manifestFile));
}

// The installer takes the copy only from the place the build fixed (the
// configured prefix's share/qiv-browser/tunnel), never the one beside it: a
// link to it next to a folder of one's own installs nothing from there.
TEST_F(InstallLayoutEndToEnd, TheInstalledInstallerTakesOnlyTheCopyTheBuildFixed) {
    const QString installer = QString::fromStdString((prefix() / "libexec" / "qiv-tunnel-install").string());
    ASSERT_TRUE(isExecutableFile(installer.toStdString()));
    if (::geteuid() != 0) {
        EXPECT_EQ(runProgram(installer, {}), Exit::authorizationRequired);
        return;
    }
    ASSERT_NE(fs::path(QIV_TEST_APPLICATION_COPY), copy()) << "the layout is installed elsewhere";
    // A whole copy elsewhere is refused (with another identifier too, so a
    // broken check still cannot install on this machine).
    test::writeCopy(temp_->path() / "elsewhere");
    EXPECT_EQ(runProgram(installer, {QStringLiteral("install"), QStringLiteral("--source"),
                                     QString::fromStdString((temp_->path() / "elsewhere").string()),
                                     QStringLiteral("--identifier"), QStringLiteral("com.veltrasso.other")}),
              Exit::notApplicationCopy);
    // The installer and a copy beside it, as a link placed beside a folder of
    // one's own would find them: refused before anything of it is read (made
    // incomplete first, so that taking it could not install anything either).
    const fs::path own = temp_->path() / "own";
    fs::create_directories(own / "libexec");
    fs::create_directories(own / "share" / "qiv-browser");
    fs::copy(copy(), own / "share" / "qiv-browser" / "tunnel", fs::copy_options::recursive);
    fs::remove(own / "share" / "qiv-browser" / "tunnel" / TunnelCopy::manifestFile);
    ASSERT_EQ(
        ::link((prefix() / "libexec" / "qiv-tunnel-install").c_str(), (own / "libexec" / "qiv-tunnel-install").c_str()),
        0);
    for (const fs::path& program :
         {prefix() / "libexec" / "qiv-tunnel-install", own / "libexec" / "qiv-tunnel-install"}) {
        SCOPED_TRACE(program.string());
        EXPECT_EQ(runProgram(QString::fromStdString(program.string()),
                             {QStringLiteral("install"), QStringLiteral("--source"),
                              QString::fromStdString((own / "share" / "qiv-browser" / "tunnel").string()),
                              QStringLiteral("--identifier"), QString::fromLatin1(tunnelProgramIdentifier)}),
                  Exit::notApplicationCopy);
    }
    // The fixed place passes the source check: with another identifier the
    // run stops at the next check, before anything is read or installed.
    EXPECT_EQ(runProgram(installer, {QStringLiteral("install"), QStringLiteral("--source"),
                                     QStringLiteral(QIV_TEST_APPLICATION_COPY), QStringLiteral("--identifier"),
                                     QStringLiteral("com.veltrasso.other")}),
              Exit::validationFailed);
}

TEST_F(InstallLayoutEndToEnd, TheDesktopEntryPolkitActionAndIconNameThisInstall) {
    // Named as the notifications name their sender's desktop entry.
    const std::string entry = UserNotificationPoster::Options{}.desktopEntry.toStdString() + ".desktop";
    EXPECT_EQ(entry, "qiv-browser.desktop");
    const std::string desktop = test::readFile(prefix() / "share" / "applications" / entry);
    EXPECT_NE(desktop.find("\nName=Qiv浏览器\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=qiv-browser\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=" + (prefix() / "bin" / "qiv-browser").string() + "\n"), std::string::npos);

    const std::string identifier = tunnelProgramIdentifier;
    const std::string policy =
        test::readFile(prefix() / "share" / "polkit-1" / "actions" / (identifier + ".install.policy"));
    EXPECT_NE(policy.find("<action id=\"" + identifier + ".install\">"), std::string::npos) << policy;
    EXPECT_NE(policy.find("<message>Qiv浏览器 要安装或更新 VPN 隧道程序，需要管理员授权</message>"), std::string::npos);
    EXPECT_NE(policy.find("<annotate key=\"org.freedesktop.policykit.exec.path\">" +
                          (prefix() / "libexec" / "qiv-tunnel-install").string() + "</annotate>"),
              std::string::npos);

    const std::string icon =
        test::readFile(prefix() / "share" / "icons" / "hicolor" / "scalable" / "apps" / "qiv-browser.svg");
    EXPECT_NE(icon.find("<svg"), std::string::npos);
}

// The program loads its web engine from the module folder beside it, relative to its own.
TEST_F(InstallLayoutEndToEnd, TheWebEngineModuleIsWhereTheInstalledProgramLooks) {
    ASSERT_TRUE(isExecutableFile(prefix() / "bin" / "qiv-browser"));
    const fs::path module =
        (prefix() / "bin" / QIV_TEST_WEB_ENGINE_MODULE_FOLDER / "libqiv-web-engine.so").lexically_normal();
    ASSERT_TRUE(fs::is_regular_file(module)) << module;
    EXPECT_NE(test::readFile(module).find("qiv_web_engine_maker"), std::string::npos) << "the module's entry";
}

TEST_F(InstallLayoutEndToEnd, TheSystemWideTunnelProgramKeepsItsOwnRules) {
    EXPECT_TRUE(isExecutableFile(prefix() / "sbin" / "qiv-tunnel"));
    const std::string unit = test::readFile(prefix() / "lib" / "systemd" / "system" / "qiv-tunnel.service");
    EXPECT_NE(unit.find("\nExecStart=" + (prefix() / "sbin" / "qiv-tunnel").string() +
                        " --run-dir /run/qiv-tunnel --state-dir /var/lib/qiv-tunnel\n"),
              std::string::npos)
        << unit;
    EXPECT_TRUE(fs::exists(prefix() / "lib" / "sysusers.d" / "qiv-tunnel.conf"));
}

}  // namespace
}  // namespace qiv
