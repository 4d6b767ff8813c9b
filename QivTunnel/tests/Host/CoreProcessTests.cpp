#include "QivTunnel/Host/CoreProcess.h"
#include "QivTunnel/Host/TunDevice.h"
#include "TestSupport/Netns/CoreUserTools.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"

#include <fcntl.h>

#include <cstring>

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

std::string fakeConfiguration(const nlohmann::json& script) {
    nlohmann::json config = {
        {"inbounds", {{{"protocol", "tun"}, {"port", 0}}}},
        {"outbounds", {{{"protocol", "freedom"}, {"settings", {{"fakeCore", script}}}}}},
    };
    return config.dump();
}

// A folder the core user may write its record into.
std::filesystem::path recordFolder() {
    const auto folder = NetnsTest::context().workDir / "record";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    return folder;
}

TEST(CoreProcess, RootAndUnknownUsersAreNoCoreUsers) {
    EXPECT_FALSE(CoreProcess::lookUpUser("root"));
    EXPECT_FALSE(CoreProcess::lookUpUser("no-such-user-qiv"));
    EXPECT_TRUE(CoreProcess::lookUpUser(testCoreUser));
}

TEST(CoreProcessEndToEnd, VersionIsTheFirstLineOfTheCoresAnswer) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the core as its user";
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    EXPECT_EQ(CoreProcess::version(coreUserToolPath("qiv-fake-core").string(), *identity), "qiv-fake-core 1.0");
    EXPECT_FALSE(CoreProcess::version("/nonexistent/qiv-core", *identity));
    EXPECT_FALSE(CoreProcess::version(coreUserToolPath("qiv-fake-core").string(), CoreProcess::Identity{0, 0}));
}

TEST(CoreProcessEndToEnd, StartsAsItsUserWithTheTunAsDescriptorThreeAndNothingElse) {
    QIV_RUN_IN_NETNS();
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    TunDevice tun = TunDevice::open();
    // Descriptors this process holds that the core must not inherit, even
    // without close-on-exec.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    ::setenv("QIV_SECRET_FOR_TEST", "must-not-pass", 1);
    const auto folder = recordFolder();
    const std::string configuration = fakeConfiguration({{"record", folder.string()}});
    CoreProcess core(coreUserToolPath("qiv-fake-core").string(), *identity);
    std::string error;
    ASSERT_TRUE(core.start(tun.fd(), configuration, &error)) << error;
    ASSERT_TRUE(
        spinUntil([&] { return std::filesystem::exists(folder / "done"); }, std::chrono::milliseconds(patienceMs)));
    EXPECT_EQ(readText(folder / "stdin"), configuration);
    EXPECT_EQ(readText(folder / "environment"), "XRAY_TUN_FD=3\n");
    const std::string uid = std::to_string(identity->uid);
    const std::string gid = std::to_string(identity->gid);
    EXPECT_EQ(readText(folder / "ids"), uid + " " + uid + " " + gid + " " + gid + "\n");
    const std::string descriptors = readText(folder / "descriptors");
    EXPECT_NE(descriptors.find("3 tun:" + tun.name() + "\n"), std::string::npos) << descriptors;
    std::set<int> numbers;
    std::istringstream lines(descriptors);
    std::string line;
    while (std::getline(lines, line)) numbers.insert(std::stoi(line));
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3})) << descriptors;
    core.stop();
    EXPECT_FALSE(core.isRunning());
    ::close(leaked);
}

TEST(CoreProcessEndToEnd, ReportsHowTheCoreEnded) {
    QIV_RUN_IN_NETNS();
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    TunDevice tun = TunDevice::open();
    struct Case {
        nlohmann::json script;
        int exitCode;
        QString reason;
    };
    const std::vector<Case> cases = {
        {{{"exitCode", 0}, {"delayMs", 100}}, 0, QStringLiteral("代理核心已退出（代码 0）")},
        {{{"exitCode", 23}, {"delayMs", 100}}, 23, QStringLiteral("代理核心已退出（代码 23）")},
        // The launcher's own failure code: the core was never started.
        {{{"exitCode", CoreProcess::launchFailureExitCode}, {"delayMs", 100}},
         CoreProcess::launchFailureExitCode,
         QStringLiteral("代理核心无法启动")},
    };
    for (const auto& c : cases) {
        CoreProcess core(coreUserToolPath("qiv-fake-core").string(), *identity);
        std::optional<std::pair<int, QString>> ended;
        QObject::connect(&core, &CoreProcess::exited,
                         [&](int code, bool, const QString& reason) { ended = std::make_pair(code, reason); });
        std::string error;
        ASSERT_TRUE(core.start(tun.fd(), fakeConfiguration(c.script), &error)) << error;
        ASSERT_TRUE(spinUntil([&] { return ended.has_value(); }, std::chrono::milliseconds(patienceMs))) << c.script;
        EXPECT_EQ(ended->first, c.exitCode);
        EXPECT_EQ(ended->second, c.reason);
    }
}

TEST(CoreProcessEndToEnd, AMissingProgramDoesNotStart) {
    QIV_RUN_IN_NETNS();
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    TunDevice tun = TunDevice::open();
    CoreProcess core("/nonexistent/qiv-core", *identity);
    std::string error;
    EXPECT_FALSE(core.start(tun.fd(), "{}", &error));
    EXPECT_FALSE(error.empty());
}

// Root may run it, the core user may not: exec fails in the child after its
// descriptors are closed. It is reported at once, with the reason.
TEST(CoreProcessEndToEnd, ACoreItsUserCannotRunIsNotStarted) {
    QIV_RUN_IN_NETNS();
    const auto identity = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(identity);
    const auto program = NetnsTest::context().workDir / "root-only-core";
    std::filesystem::copy_file(coreUserToolPath("qiv-fake-core"), program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TunDevice tun = TunDevice::open();
    CoreProcess core(program.string(), *identity);
    QElapsedTimer timer;
    timer.start();
    std::string error;
    EXPECT_FALSE(core.start(tun.fd(), fakeConfiguration({{"exitCode", 0}}), &error));
    EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;
    EXPECT_FALSE(core.isRunning());
    EXPECT_LT(timer.elapsed(), 5000);
}

}  // namespace
}  // namespace qiv::test
