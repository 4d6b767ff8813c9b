#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"
#include "VPNSystem/Install/PkexecTunnelInstaller.h"
#include "VPNSystem/Install/SystemdServiceManager.h"
#include "VPNSystem/Install/TunnelProgramControl.h"
#include "VPNSystem/tests/NotificationTestBus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <fstream>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::ManualClock;
using test::runTask;
using test::spinUntil;

const std::string identifier = "com.veltrasso.client.tunnel";

// A service manager whose answer the test gives, when it wants to.
class ScriptedServiceManager final : public TunnelServiceManager {
public:
    QCoro::Task<std::optional<TunnelServiceUnitState>> unitState(std::string unit) override {
        asked.push_back(unit);
        if (!held) {
            auto copy = answer;  // a copy: QCoro's co_return moves from a named member
            co_return copy;
        }
        OneShot<std::optional<TunnelServiceUnitState>> later(std::nullopt);
        pending = later;
        co_return co_await later;
    }

    std::optional<TunnelServiceUnitState> answer = TunnelServiceUnitState{"loaded", "active", "enabled"};
    bool held = false;
    std::optional<OneShot<std::optional<TunnelServiceUnitState>>> pending;
    std::vector<std::string> asked;
};

// An installer that must not run.
class RefusingInstaller final : public TunnelProgramInstaller {
public:
    QCoro::Task<TunnelInstallerExit> install(CancelToken) override {
        ++runs;
        co_return TunnelInstallerExit{TunnelInstallerExit::Kind::Exited, 0};
    }
    int runs = 0;
};

struct QueryFixture {
    test::TemporaryFolder folder;
    ManualClock clock;
    ScriptedServiceManager services;
    RefusingInstaller installer;
    std::filesystem::path installed = EmbeddedTunnelProgram::installedManifest(folder.path());
    TunnelProgramControl control{identifier, {installed, services, installer, clock}};

    void install(const json& manifest) {
        std::filesystem::create_directories(installed.parent_path());
        std::ofstream(installed) << manifest.dump();
    }
};

json manifest(const std::string& id = identifier) {
    return {{"identifier", id}, {"build", "112"}, {"version", "1.4.0"}};
}

TEST(TunnelProgramControl, WithoutAnInstalledManifestNoCopyIsReportedAndTheServiceManagerIsNotAsked) {
    QueryFixture f;
    EXPECT_EQ(runTask(f.control.queryRecords()), std::vector<TunnelProgramRecord>{});
    EXPECT_TRUE(f.services.asked.empty());
    f.install(manifest("com.other.tunnel"));
    EXPECT_EQ(runTask(f.control.queryRecords()), std::vector<TunnelProgramRecord>{}) << "another program's manifest";
}

TEST(TunnelProgramControl, AnInstalledCopyIsReportedInTheStateOfItsUnit) {
    QueryFixture f;
    f.install(manifest());
    f.services.answer = TunnelServiceUnitState{"loaded", "failed", "enabled"};
    const auto records = runTask(f.control.queryRecords());
    ASSERT_TRUE(records);
    EXPECT_EQ(*records, (std::vector<TunnelProgramRecord>{{{"112", "1.4.0"}, false, false, false}}));
    EXPECT_EQ(f.services.asked, (std::vector<std::string>{"qiv-tunnel.service"}));

    f.services.answer = std::nullopt;
    EXPECT_EQ(runTask(f.control.queryRecords()), std::nullopt) << "no answer from the service manager";
}

TEST(TunnelProgramControl, AQueryThatIsNotAnsweredWithinFiveSecondsGivesNothingAndTheLateAnswerIsIgnored) {
    QueryFixture f;
    f.install(manifest());
    f.services.held = true;
    std::optional<std::optional<std::vector<TunnelProgramRecord>>> got;
    auto query = [&]() -> QCoro::Task<void> { got = co_await f.control.queryRecords(); };
    auto task = query();
    ASSERT_TRUE(f.services.pending);
    f.clock.advance(4999ms);
    EXPECT_FALSE(got) << "still waiting before the limit";
    f.clock.advance(1ms);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, std::nullopt);
    f.services.pending->resolve(TunnelServiceUnitState{"loaded", "active", "enabled"});
    EXPECT_EQ(*got, std::nullopt) << "the late answer changes nothing";
}

TEST(TunnelProgramControl, AnActivationCancelledBeforeItStartsRunsNoInstaller) {
    QueryFixture f;
    CancelSource cancel;
    cancel.cancel();
    std::vector<TunnelProgramApproval> states;
    const auto approval = runTask(f.control.activate([&](auto state) { states.push_back(state); }, cancel.token()));
    EXPECT_EQ(approval, TunnelProgramApproval::awaitingApproval());
    EXPECT_EQ(f.installer.runs, 0);
    EXPECT_TRUE(states.empty());
    TunnelProgramControl nameless("", {f.installed, f.services, f.installer, f.clock});
    EXPECT_EQ(runTask(nameless.activate({}, {})), TunnelProgramApproval::failed("缺少系统扩展标识"));
}

// A stand-in for pkexec: a script that records its arguments and exits as told.
struct ScriptFixture {
    test::TemporaryFolder folder;
    ManualClock clock;
    ScriptedServiceManager services;

    QString script(const std::string& body) {
        const auto path = folder.path() / "pkexec";
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (folder.path() / "arguments").string() << "'\n"
                            << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return QString::fromStdString(path.string());
    }
    std::string arguments() const {
        std::ifstream in(folder.path() / "arguments");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A pkexec that waits and waits: it touches "ready" once running and
    // "stopped" when terminated. The sleep holds none of the test's output,
    // so that CTest, which reads it to its end, never waits on a sleep that
    // outlived the script.
    QString hangingScript() {
        return script("trap 'kill $!; touch \"" + stopped().string() +
                      "\"; exit 143' TERM\nsleep 300 </dev/null >/dev/null 2>&1 &\ntouch \"" + ready().string() +
                      "\"\nwait");
    }
    std::filesystem::path ready() const { return folder.path() / "ready"; }
    std::filesystem::path stopped() const { return folder.path() / "stopped"; }
};

TEST(TunnelProgramControl, TheInstallerRunsThroughPkexecAndItsExitStatusDecidesTheApproval) {
    const struct {
        const char* body;
        TunnelProgramApproval expected;
        std::vector<TunnelProgramApproval> reported;  // after the first awaitingApproval
    } cases[] = {
        {"exit 0", TunnelProgramApproval::approved(), {TunnelProgramApproval::approved()}},
        {"exit 100", TunnelProgramApproval::requiresReboot(), {TunnelProgramApproval::requiresReboot()}},
        {"exit 126", TunnelProgramApproval::awaitingApproval(), {}},
        {"exit 127", TunnelProgramApproval::notInstalled(), {TunnelProgramApproval::notInstalled()}},
        {"exit 9",
         TunnelProgramApproval::failed("隧道程序校验失败，请重新安装"),
         {TunnelProgramApproval::failed("隧道程序校验失败，请重新安装")}},
        {"kill -9 $$",
         TunnelProgramApproval::failed("隧道程序安装程序意外退出"),
         {TunnelProgramApproval::failed("隧道程序安装程序意外退出")}},
        // pkexec's own failures: nobody could be asked.
        {"echo 'Error executing command as another user: No authentication agent found.' >&2; exit 127",
         TunnelProgramApproval::failed("无法弹出系统授权窗口（没有运行 polkit 身份验证代理）"),
         {TunnelProgramApproval::failed("无法弹出系统授权窗口（没有运行 polkit 身份验证代理）")}},
        {"echo 'Error creating textual authentication agent: Error opening current controlling terminal for the "
         "process: No such device or address' >&2; exit 127",
         TunnelProgramApproval::failed("无法弹出系统授权窗口（没有运行 polkit 身份验证代理）"),
         {TunnelProgramApproval::failed("无法弹出系统授权窗口（没有运行 polkit 身份验证代理）")}},
        {"echo 'Error getting authority: Error initializing authority: Could not connect: No such file or "
         "directory' >&2; exit 127",
         TunnelProgramApproval::failed("无法弹出系统授权窗口（polkit 授权服务不可用）"),
         {TunnelProgramApproval::failed("无法弹出系统授权窗口（polkit 授权服务不可用）")}},
        {"echo 'Error executing command as another user: Not authorized' >&2; exit 127",
         TunnelProgramApproval::notInstalled(),
         {TunnelProgramApproval::notInstalled()}},
    };
    for (const auto& c : cases) {
        ScriptFixture f;
        ASSERT_TRUE(f.folder.valid());
        PkexecTunnelInstaller installer(f.script(c.body),
                                        PkexecTunnelInstaller::installerArguments("/opt/qiv/libexec/qiv-tunnel-install",
                                                                                  "/opt/qiv/share/qiv-browser/tunnel",
                                                                                  QString::fromStdString(identifier)));
        TunnelProgramControl control(identifier, {f.folder.path() / "none.json", f.services, installer, f.clock});
        std::vector<TunnelProgramApproval> states;
        const auto approval = runTask(control.activate([&](auto state) { states.push_back(state); }, {}));
        EXPECT_EQ(approval, c.expected) << c.body;
        std::vector<TunnelProgramApproval> expectedStates{TunnelProgramApproval::awaitingApproval()};
        expectedStates.insert(expectedStates.end(), c.reported.begin(), c.reported.end());
        EXPECT_EQ(states, expectedStates) << c.body;
        EXPECT_EQ(f.arguments(),
                  "/opt/qiv/libexec/qiv-tunnel-install\ninstall\n--source\n/opt/qiv/share/qiv-browser/tunnel\n"
                  "--identifier\n" +
                      identifier + "\n")
            << c.body;
    }
}

TEST(TunnelProgramControl, AMissingPkexecIsAFailureWithItsExplanation) {
    ScriptFixture f;
    PkexecTunnelInstaller installer(QString::fromStdString((f.folder.path() / "no-such-program").string()), {});
    TunnelProgramControl control(identifier, {f.folder.path() / "none.json", f.services, installer, f.clock});
    EXPECT_EQ(runTask(control.activate({}, {})), TunnelProgramApproval::failed("找不到 pkexec，无法安装隧道程序"));
}

// Tells when a run of the installer it wraps has ended.
class ObservedInstaller final : public TunnelProgramInstaller {
public:
    explicit ObservedInstaller(TunnelProgramInstaller& inner) : inner_(inner) {}
    QCoro::Task<TunnelInstallerExit> install(CancelToken token) override {
        const TunnelInstallerExit exit = co_await inner_.install(std::move(token));
        ended = true;
        co_return exit;
    }
    bool ended = false;

private:
    TunnelProgramInstaller& inner_;
};

TEST(TunnelProgramControl, CancellingAWaitingActivationEndsItAtOnceClosesTheDialogAndReportsNoFailure) {
    ScriptFixture f;
    // Waits far longer than the test's watchdog: only the cancellation can end the wait in time.
    const auto stopped = f.stopped();
    const auto ready = f.ready();
    PkexecTunnelInstaller pkexec(f.hangingScript(), {});
    ObservedInstaller installer(pkexec);
    TunnelProgramControl control(identifier, {f.folder.path() / "none.json", f.services, installer, f.clock});
    CancelSource cancel;
    std::optional<TunnelProgramApproval> approval;
    std::vector<TunnelProgramApproval> states;
    auto activation = [&]() -> QCoro::Task<void> {
        approval = co_await control.activate([&](auto state) { states.push_back(state); }, cancel.token());
    };
    auto task = activation();
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(ready); }));
    cancel.cancel();
    ASSERT_TRUE(spinUntil([&] { return approval.has_value(); }));
    EXPECT_EQ(*approval, TunnelProgramApproval::awaitingApproval());
    ASSERT_TRUE(spinUntil([&] { return installer.ended; }, 10s)) << "the waiting installer was told to stop";
    EXPECT_TRUE(std::filesystem::exists(stopped));
    EXPECT_EQ(states, std::vector<TunnelProgramApproval>{TunnelProgramApproval::awaitingApproval()})
        << "the stopped installer is reported as no failure";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// pkexec's exit 127 covers both "not authorised" and "could not ask anybody";
// its messages, read in the C locale, tell them apart. Other statuses are the installer's.
TEST(TunnelProgramControl, PkexecsMessagesTellWhetherAnybodyCouldBeAsked) {
    using Kind = TunnelInstallerExit::Kind;
    const struct {
        int status;
        const char* errors;
        TunnelInstallerExit expected;
    } cases[] = {
        {127,
         "Error executing command as another user: No authentication agent found.\n",
         {Kind::NoAuthorizationAgent, 127}},
        {127,
         "Error creating textual authentication agent: Error opening current controlling terminal\n",
         {Kind::NoAuthorizationAgent, 127}},
        {127, "Error registering local authentication agent: already exists\n", {Kind::NoAuthorizationAgent, 127}},
        {127,
         "Error getting authority: Error initializing authority: Could not connect\n",
         {Kind::NoAuthorization, 127}},
        {127, "Error checking for authorization org.example: GDBus.Error:Timeout\n", {Kind::NoAuthorization, 127}},
        {127,
         "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n",
         {Kind::Exited, 127}},
        {127, "", {Kind::Exited, 127}},
        {126, "Error executing command as another user: Request dismissed\n", {Kind::Exited, 126}},
        // The installer's own words never turn its status into pkexec's.
        {9, "No authentication agent found", {Kind::Exited, 9}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PkexecTunnelInstaller::exitOf(c.status, QByteArray(c.errors)), c.expected) << c.errors;
    }
}

// Run from a terminal without a desktop agent, pkexec would ask for the
// password on that terminal, where nobody looks, and the connect would wait
// for ever: it gets no controlling terminal, and its messages in English.
TEST(TunnelProgramControl, PkexecRunsInASessionOfItsOwnWithMessagesInTheCLocale) {
    ScriptFixture f;
    const auto seen = f.folder.path() / "seen";
    // The sixth field of /proc/<pid>/stat is the session; a process that made its own leads it.
    PkexecTunnelInstaller installer(
        f.script("set -- $(cat /proc/$$/stat)\nsession=$6\n"
                 "if [ \"$session\" = \"$$\" ]; then echo own-session; else echo inherited-session; fi > '" +
                 seen.string() + "'\necho \"LC_ALL=$LC_ALL LANGUAGE=${LANGUAGE-unset}\" >> '" + seen.string() +
                 "'\nexit 0"),
        {});
    qputenv("LANGUAGE", "zh_CN:zh");
    const auto exit = runTask(installer.install({}));
    qunsetenv("LANGUAGE");
    EXPECT_EQ(exit, (TunnelInstallerExit{TunnelInstallerExit::Kind::Exited, 0}));
    std::ifstream in(seen);
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(recorded, "own-session\nLC_ALL=C.UTF-8 LANGUAGE=unset\n");
}

TEST(TunnelProgramControl, AnActivationNobodyAnswersEndsAtTheTimeLimitAndStopsPkexec) {
    ScriptFixture f;
    const auto stopped = f.stopped();
    const auto ready = f.ready();
    PkexecTunnelInstaller pkexec(f.hangingScript(), {});
    ObservedInstaller installer(pkexec);
    TunnelProgramControl control(identifier, {f.folder.path() / "none.json", f.services, installer, f.clock});
    std::optional<TunnelProgramApproval> approval;
    std::vector<TunnelProgramApproval> states;
    auto activation = [&]() -> QCoro::Task<void> {
        approval = co_await control.activate([&](auto state) { states.push_back(state); }, {});
    };
    auto task = activation();
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(ready); }));
    f.clock.advance(TunnelProgramControl::authorizationTimeLimit - 1ms);
    EXPECT_FALSE(approval) << "still waiting before the limit";
    EXPECT_FALSE(std::filesystem::exists(stopped));
    f.clock.advance(1ms);
    ASSERT_TRUE(approval.has_value());
    EXPECT_EQ(*approval, TunnelProgramApproval::failed("系统授权长时间没有回应，已停止等待"));
    ASSERT_TRUE(spinUntil([&] { return installer.ended; }, 10s)) << "the waiting pkexec was told to stop";
    EXPECT_TRUE(std::filesystem::exists(stopped));
    EXPECT_EQ(states,
              (std::vector<TunnelProgramApproval>{TunnelProgramApproval::awaitingApproval(),
                                                  TunnelProgramApproval::failed("系统授权长时间没有回应，已停止等待")}))
        << "the stopped pkexec adds nothing of its own";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// systemd's manager on a private bus: LoadUnit answers a unit path, GetAll the unit's properties.
class FakeSystemd final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("LoadUnit")) {
            loaded.push_back(message.arguments().value(0).toString());
            if (!knownUnit) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
                                                         QStringLiteral("no such unit")));
                return true;
            }
            connection.send(message.createReply(QVariant::fromValue(
                QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/unit/qiv_2dtunnel_2eservice")))));
            return true;
        }
        if (message.member() == QLatin1String("GetAll")) {
            connection.send(message.createReply(QVariant::fromValue(properties)));
            return true;
        }
        return false;
    }
    bool knownUnit = true;
    QVariantMap properties{{QStringLiteral("LoadState"), QStringLiteral("loaded")},
                           {QStringLiteral("ActiveState"), QStringLiteral("active")},
                           {QStringLiteral("UnitFileState"), QStringLiteral("enabled")},
                           {QStringLiteral("Id"), QStringLiteral("qiv-tunnel.service")}};
    QStringList loaded;
};

class SystemdServiceManagerTest : public ::testing::Test {
protected:
    // A bus of the test's own: test processes running side by side cannot
    // each own the systemd name on one shared bus.
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
        server = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("fake-systemd")));
        ASSERT_TRUE(server->registerService(QStringLiteral("org.freedesktop.systemd1")));
        ASSERT_TRUE(server->registerVirtualObject(QStringLiteral("/org/freedesktop/systemd1"), &systemd,
                                                  QDBusConnection::SubPath));
    }
    void TearDown() override {
        if (!server) return;
        server->unregisterObject(QStringLiteral("/org/freedesktop/systemd1"), QDBusConnection::UnregisterTree);
        server->unregisterService(QStringLiteral("org.freedesktop.systemd1"));
        server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-systemd"));
        QDBusConnection::disconnectFromBus(QStringLiteral("systemd-client"));
    }

    QDBusConnection client() const { return bus.connect(QStringLiteral("systemd-client")); }

    test::PrivateBus bus;
    FakeSystemd systemd;
    std::unique_ptr<QDBusConnection> server;
};

TEST_F(SystemdServiceManagerTest, ReadsTheUnitsStatesOverTheBus) {
    SystemdServiceManager manager(client());
    EXPECT_EQ(runTask(manager.unitState("qiv-tunnel.service")),
              (TunnelServiceUnitState{"loaded", "active", "enabled"}));
    EXPECT_EQ(systemd.loaded, QStringList{QStringLiteral("qiv-tunnel.service")});
}

TEST_F(SystemdServiceManagerTest, AnErrorOrAnIncompleteAnswerIsNoAnswer) {
    SystemdServiceManager manager(client());
    systemd.properties.remove(QStringLiteral("UnitFileState"));
    EXPECT_EQ(runTask(manager.unitState("qiv-tunnel.service")), std::nullopt);
    systemd.properties[QStringLiteral("UnitFileState")] = 3;
    EXPECT_EQ(runTask(manager.unitState("qiv-tunnel.service")), std::nullopt) << "a state that is no text";
    systemd.knownUnit = false;
    EXPECT_EQ(runTask(manager.unitState("qiv-tunnel.service")), std::nullopt);
    SystemdServiceManager disconnected{QDBusConnection(QStringLiteral("no-such-connection"))};
    EXPECT_EQ(runTask(disconnected.unitState("qiv-tunnel.service")), std::nullopt);
}

}  // namespace
}  // namespace qiv
