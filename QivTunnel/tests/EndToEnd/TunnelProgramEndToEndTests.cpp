#include "QivTunnel/Client/TunnelConfigSocketClient.h"
#include "QivTunnel/Client/TunnelServiceClient.h"
#include "QivTunnel/Host/CoreProcess.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/Netns/StandinTunnelConfig.h"
#include "TestSupport/Netns/TunnelProgramRun.h"
#include "TestSupport/RunTask.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

// A resolver the tunnel hands out, unlike the one the namespace starts with.
constexpr const char* tunnelDNS = "192.0.2.53";

// A payload the runner accepts, for the stand-in core in `mode`.
Bytes payloadFor(const std::string& mode, std::string* configId, int probeTimeoutMs) {
    const Date now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    SharedTunnelConfig config = standinTunnelConfig(standinConfiguration(mode), now, probeTimeoutMs, tunnelDNS);
    *configId = config.configId;
    return TunnelConfigPayload::make(config, now).encoded();
}

// What the application does to connect: save its VPN configuration, hand the
// payload to the configuration socket, start by the payload's id.
struct Application {
    TimerSleeper sleeper;
    TunnelServiceClient service{{.runFolder = TunnelProgramRun::runFolder()}, sleeper};
    TunnelConfigSocketClient configService{{.runFolder = TunnelProgramRun::runFolder()}, sleeper};
    std::vector<TunnelStatusEvent> reports;
    std::string identifier;

    Application() {
        QObject::connect(&service, &TunnelServiceClient::statusChanged, &service,
                         [this](const TunnelStatusEvent& report) { reports.push_back(report); });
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
            if (report.identifier == identifier && report.status.status == status) return true;
        }
        return false;
    }
    bool waitForStatus(TunnelConnectionStatus status) {
        return spinUntil([&] { return sawStatus(status); }, 40s);
    }

    TunnelStartOptions startOptions;
};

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

    TunnelHost::expectTunnelled("172.19.0.1", tunnelDNS);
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
    TunnelHost::expectRestored(resolverBefore);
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
        TunnelHost::expectTunnelled("172.19.0.1", tunnelDNS);
        program.killHard();
        // The kill left the host as it was (the TUN went with the process).
        EXPECT_EQ(TunnelHost::ruleCount("-4"), 5u);
        EXPECT_NE(readText("/etc/resolv.conf").find(tunnelDNS), std::string::npos);
    }
    TunnelProgramRun again;
    TunnelHost::expectRestored(resolverBefore);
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
    TunnelHost::expectRestored(resolverBefore);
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

    // The harness leaves the work folder searchable by other users, as the run
    // folder under it is. The test program runs itself as that user through
    // its own link, which reaches it wherever the build lies, as the same file.
    const std::string self = TunnelProgramRun::selfPath().string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QIV_E2E_OWNER_CONFIGURATION", app.identifier.c_str(), 1);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->gid) != 0 || ::setuid(nobody->uid) != 0) ::_exit(120);
        ::execl("/proc/self/exe", self.c_str(), "--gtest_also_run_disabled_tests",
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
