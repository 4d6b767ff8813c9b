#include "MacTunnelSupport/Payload/TunnelConfigPayload.h"
#include "MacTunnelSupport/Payload/TunnelConfigTransport.h"
#include "MacTunnelSupport/Payload/TunnelProviderMeta.h"
#include "QivTunnel/Client/TunnelConfigSocketClient.h"
#include "QivTunnel/Client/TunnelServiceClient.h"
#include "QivTunnel/Host/CoreProcess.h"
#include "QivTunnel/Host/HostRouting.h"
#include "QivTunnel/tests/Host/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QProcess>

#include <cstring>

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A resolver the tunnel hands out, unlike the one the namespace starts with.
constexpr const char* tunnelDNS = "192.0.2.53";

// The built qiv-tunnel as its unit runs it, with its folders in the test's
// work folder, the stand-in core as nobody and this binary as the client.
class TunnelProgramRun {
public:
    TunnelProgramRun() { start(); }
    ~TunnelProgramRun() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
            if (!process_.waitForFinished(15000)) process_.kill();
            process_.waitForFinished(5000);
        }
    }

    void start() {
        const fs::path work = NetnsTest::context().workDir;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QString::fromStdString((selfPath().parent_path() / "qiv-tunnel").string()),
                       {"--run-dir", QString::fromStdString(runFolder().string()), "--state-dir",
                        QString::fromStdString((work / "state").string()), "--core",
                        QString::fromStdString(toolPath("qiv-standin-core").string()), "--core-user", testCoreUser,
                        "--client", QString::fromStdString(selfPath().string())});
        ASSERT_TRUE(process_.waitForStarted(10000));
        // A killed run leaves its socket file behind: wait for one that answers.
        ASSERT_TRUE(spinUntil([&] { return accepts(runFolder() / "manage.sock"); }, 20s));
    }
    // As a crash would: no teardown at all.
    void killHard() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        ASSERT_TRUE(process_.waitForFinished(10000));
    }

    static fs::path runFolder() { return NetnsTest::context().workDir / "run"; }
    static fs::path selfPath() { return fs::read_symlink("/proc/self/exe"); }

private:
    static bool accepts(const fs::path& socketPath) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    QProcess process_;
};

// A payload the runner accepts, for the stand-in core in `mode`.
Bytes payloadFor(const std::string& mode, std::string* configId, int probeTimeoutMs) {
    const Date now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    SharedTunnelConfig config;
    config.xrayConfigJSON = standinConfiguration(mode);
    config.network = {.mtu = 1400,
                      .ipv4Address = "172.19.0.1",
                      .ipv4SubnetMask = "255.255.255.252",
                      .dnsServers = {tunnelDNS},
                      .ipv6Enabled = false};
    config.nodeId = "test-node";
    config.nodeName = "测试节点";
    config.serverAddress = NetnsPair::farAddress;
    config.profileExpiresAt = now + std::chrono::hours(24);
    config.createdAt = now;
    config.configId = "3f0c2a51-6d7e-4b8f-9a0b-1c2d3e4f5a6b";
    config.credentialFingerprint = "9a16dc9c76209a860c3adf02066873d4";
    config.probe.urls = {std::string("http://") + NetnsPair::farAddress + "/generate_204"};
    config.probe.timeoutMs = probeTimeoutMs;
    *configId = config.configId;
    return TunnelConfigPayload::make(config, now).encoded();
}

// What the application does to connect: save its VPN configuration, hand the
// payload to the configuration socket, start by the payload's id.
struct Application {
    TimerSleeper sleeper;
    TunnelServiceClient service{{.runFolder = TunnelProgramRun::runFolder()}, sleeper};
    TunnelConfigSocketClient configService{{.runFolder = TunnelProgramRun::runFolder()}, sleeper};
    std::vector<TunnelStatusReport> reports;
    std::string identifier;

    Application() {
        QObject::connect(&service, &TunnelServiceClient::statusChanged, &service,
                         [this](const TunnelStatusReport& report) { reports.push_back(report); });
    }

    // The default probe time gives a freshly started core room on a loaded
    // machine (a passing probe returns at once).
    void saveAndStore(const std::string& mode, int probeTimeoutMs = 8000) {
        std::string configId;
        const Bytes payload = payloadFor(mode, &configId, probeTimeoutMs);
        TunnelVPNConfiguration configuration;
        configuration.localizedDescription = "Qiv 浏览器";
        configuration.enabled = true;
        configuration.protocolConfiguration.providerBundleIdentifier = "qiv.tunnel";
        configuration.protocolConfiguration.serverAddress = NetnsPair::farAddress;
        configuration.protocolConfiguration.providerConfiguration = TunnelConfigTransport::providerConfiguration(
            TunnelProviderMeta(2, configId, TunnelProviderMeta::digest(payload)));
        identifier = runTask(service.save(configuration), 20s).identifier;
        ASSERT_FALSE(identifier.empty());
        EXPECT_FALSE(runTask(configService.handshake(), 20s).empty());
        EXPECT_EQ(runTask(configService.storeConfiguration(payload), 20s), std::nullopt);
        startOptions = TunnelConfigTransport::startOptions(configId);
    }
    std::uint64_t start() { return runTask(service.start(identifier, startOptions), 30s); }
    bool sawStatus(TunnelConnectionStatus status) const {
        for (const auto& report : reports) {
            if (report.identifier == identifier && report.status == status) return true;
        }
        return false;
    }
    bool waitForStatus(TunnelConnectionStatus status) {
        return spinUntil([&] { return sawStatus(status); }, 40s);
    }

    TunnelStartOptions startOptions;
};

// Rules of the tunnel's set (priorities 100 to 120) in one family.
std::size_t tunnelRuleCount(const char* family) {
    std::size_t count = 0;
    for (const auto& rule : ipJSON(std::string(family) + " rule show")) {
        const int priority = rule["priority"].get<int>();
        if (priority >= 100 && priority <= 120) ++count;
    }
    return count;
}

std::size_t tunnelRouteCount(const char* family) {
    const auto routes = ipJSON(std::string(family) + " route show table " + std::to_string(HostRouting::defaultTable));
    return routes.is_array() ? routes.size() : 0;
}

// The TUN links (the stand-in core's name or the kernel's) on the namespace.
std::vector<std::string> tunLinks() {
    std::vector<std::string> names;
    for (const auto& link : ipJSON("-d link show")) {
        if (link.contains("linkinfo") && link["linkinfo"].value("info_kind", "") == "tun") {
            names.push_back(link["ifname"].get<std::string>());
        }
    }
    return names;
}

// The host as the tunnel leaves it: rules, routes, link, resolver file.
void expectHostRestored(const std::string& resolverBefore) {
    for (const char* family : {"-4", "-6"}) {
        EXPECT_EQ(tunnelRuleCount(family), 0u) << family << ipJSON(std::string(family) + " rule show");
        EXPECT_EQ(tunnelRouteCount(family), 0u) << family;
    }
    EXPECT_TRUE(tunLinks().empty());
    EXPECT_EQ(readText("/etc/resolv.conf"), resolverBefore);
}

void expectHostTunnelled() {
    for (const char* family : {"-4", "-6"}) {
        EXPECT_EQ(tunnelRuleCount(family), 5u) << family << ipJSON(std::string(family) + " rule show");
        EXPECT_EQ(tunnelRouteCount(family), 1u) << family;
    }
    const auto links = tunLinks();
    ASSERT_EQ(links.size(), 1u);
    const auto routes4 = ipJSON("-4 route show table " + std::to_string(HostRouting::defaultTable));
    EXPECT_EQ(routes4[0]["dev"], links[0]);
    const auto addresses = ipJSON("-4 addr show dev " + links[0]);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0]["addr_info"][0]["local"], "172.19.0.1");
    EXPECT_NE(readText("/etc/resolv.conf").find(tunnelDNS), std::string::npos);
}

TEST(TunnelEndToEnd, ConnectsThroughTheSocketsAndLeavesNothingBehind) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    TunnelProgramRun program;
    Application app;
    app.saveAndStore("forward");
    runTask(app.service.subscribe(), 20s);
    const auto sequence = app.start();
    ASSERT_TRUE(app.waitForStatus(TunnelConnectionStatus::Connected));
    EXPECT_EQ(runTask(app.service.status(app.identifier), 20s).status, TunnelConnectionStatus::Connected);

    expectHostTunnelled();
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/through-tunnel", 8s), 204);
    bool served = false;
    for (const auto& event : NetnsTest::context().farEvents()) {
        if (event.kind == "http" && event.detail == "/through-tunnel") {
            served = true;
            EXPECT_EQ(event.source, NetnsPair::nearAltAddress);
        }
    }
    EXPECT_TRUE(served);

    EXPECT_TRUE(runTask(app.service.stop(app.identifier, sequence), 30s));
    ASSERT_TRUE(app.waitForStatus(TunnelConnectionStatus::Disconnected));
    expectHostRestored(resolverBefore);
}

TEST(TunnelEndToEnd, AKilledProgramsHostStateIsRestoredAtItsNextStart) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    {
        TunnelProgramRun program;
        Application app;
        app.saveAndStore("forward");
        runTask(app.service.subscribe(), 20s);
        app.start();
        ASSERT_TRUE(app.waitForStatus(TunnelConnectionStatus::Connected));
        expectHostTunnelled();
        program.killHard();
        // The kill left the host as it was (the TUN went with the process).
        EXPECT_EQ(tunnelRuleCount("-4"), 5u);
        EXPECT_NE(readText("/etc/resolv.conf").find(tunnelDNS), std::string::npos);
    }
    TunnelProgramRun again;
    expectHostRestored(resolverBefore);
}

// While the tunnel connects (its probe through a core that drops everything
// fails), other processes' traffic goes nowhere but the TUN, and the failure
// leaves the host as it was.
TEST(TunnelEndToEnd, NothingLeavesBesideTheTunnelWhileItConnects) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    TunnelProgramRun program;
    Application app;
    app.saveAndStore("drop", 3000);
    runTask(app.service.subscribe(), 20s);
    app.start();
    ASSERT_TRUE(app.waitForStatus(TunnelConnectionStatus::Connecting));
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/while-connecting", 1000ms), -ETIMEDOUT);
    EXPECT_EQ(dnsQuery(NetnsPair::farAddress, "leak.example", 1000ms).rfind("error:", 0), 0u);
    ASSERT_TRUE(app.waitForStatus(TunnelConnectionStatus::Disconnected));
    EXPECT_FALSE(app.sawStatus(TunnelConnectionStatus::Connected));
    EXPECT_TRUE(runTask(app.service.lastDisconnectError(app.identifier), 20s).has_value());

    // Read as the failure ended the attempt: afterwards the host's own routes
    // rightly carry traffic again.
    for (const auto& event : NetnsTest::context().farEvents()) {
        EXPECT_NE(event.kind, "http") << event.source << " " << event.detail;
        EXPECT_NE(event.kind, "dns") << event.source << " " << event.detail;
        const bool tcp80 = event.detail.find(" tcp 80") != std::string::npos;
        const bool udp53 = event.detail.find(" udp 53") != std::string::npos;
        if (event.kind == "packet" && (tcp80 || udp53)) {
            EXPECT_EQ(event.source, NetnsPair::nearAltAddress) << event.detail;
        }
    }
    expectHostRestored(resolverBefore);
}

// The other user's half of the next test, run by this binary as nobody.
TEST(TunnelEndToEnd, DISABLED_AnotherUserSeesNothingOfTheOwner) {
    const char* identifier = std::getenv("QIV_E2E_OWNER_CONFIGURATION");
    ASSERT_NE(identifier, nullptr);
    ASSERT_NE(::getuid(), 0u);
    TimerSleeper sleeper;
    TunnelServiceClient service({.runFolder = TunnelProgramRun::runFolder()}, sleeper);
    EXPECT_TRUE(runTask(service.loadAll(), 20s).empty());
    EXPECT_FALSE(runTask(service.stop(std::string(identifier), std::nullopt), 20s));
    EXPECT_FALSE(runTask(service.stop(std::nullopt, std::nullopt), 20s));
}

TEST(TunnelEndToEnd, AnotherUserCannotSeeOrStopTheOwnersTunnel) {
    QIV_RUN_IN_NETNS();
    const auto nobody = CoreProcess::lookUpUser(testCoreUser);
    ASSERT_TRUE(nobody);
    TunnelProgramRun program;
    Application app;
    app.saveAndStore("forward");
    runTask(app.service.subscribe(), 20s);
    app.start();
    ASSERT_TRUE(app.waitForStatus(TunnelConnectionStatus::Connected));

    // The harness leaves the work folder searchable by other users, as the run folder under it is.
    const std::string self = TunnelProgramRun::selfPath().string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QIV_E2E_OWNER_CONFIGURATION", app.identifier.c_str(), 1);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->gid) != 0 || ::setuid(nobody->uid) != 0) ::_exit(120);
        ::execl(self.c_str(), self.c_str(), "--gtest_also_run_disabled_tests",
                "--gtest_filter=TunnelEndToEnd.DISABLED_AnotherUserSeesNothingOfTheOwner", nullptr);
        ::_exit(121);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The owner's tunnel and configuration are untouched.
    EXPECT_EQ(runTask(app.service.status(app.identifier), 20s).status, TunnelConnectionStatus::Connected);
    EXPECT_EQ(runTask(app.service.loadAll(), 20s).size(), 1u);
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/still-up", 8s), 204);
}

}  // namespace
}  // namespace qiv::test
