#include "QivTunnel/Client/TunnelServiceClient.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/Netns/TunnelProgramRun.h"
#include "TestSupport/RunTask.h"
#include "VPNKit/Control/TunnelDisconnectMarker.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/tests/TunnelProfileSamples.h"
#include "VPNSystem/Program/TunnelProgramManagementPort.h"
#include "VPNSystem/SharedFileRoad/SharedFileVPNController.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* providerManagerOwnBundle = "qiv.tunnel";
// A resolver the tunnel hands out, unlike the one the namespace starts with.
constexpr const char* providerManagerTunnelDNS = "192.0.2.53";

Date now() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

// A line the stand-in core carries (it forwards whatever its first outbound
// is), probed at the far side's answer.
TunnelProfile profile() {
    TunnelProfile p = samples::outboundProfile(TunnelProfile::RoutingMode::Global);
    p.tunnel = {.mtu = 1400, .ipv4Address = "172.19.0.1", .ipv4SubnetMask = "255.255.255.252", .ipv6Enabled = false};
    p.dns.systemServers = {providerManagerTunnelDNS};
    // The default probe time gives a freshly started core room on a loaded
    // machine (a passing probe returns at once).
    p.probe = TunnelProfile::ProbeSettings{
        .urls = std::vector<std::string>{std::string("http://") + NetnsPair::farAddress + "/generate_204"},
        .timeoutMs = 8000,
        .credentialGraceSec = std::nullopt};
    p.issuedAt = now();
    p.expiresAt = now() + 24h;
    return p;
}

mode_t modeOf(const fs::path& path) {
    struct stat attributes {};
    EXPECT_EQ(::lstat(path.c_str(), &attributes), 0) << path;
    return attributes.st_mode & 07777;
}

template <class T>
QCoro::Task<void> collect(AsyncStream<T> stream, std::vector<T>* seen) {
    while (auto value = co_await stream.next()) seen->push_back(*value);
}

// The application's side: the shared-file controller over the running
// program's management socket, its shared folder in the test's work folder.
struct SharedFileRoadApplication {
    SystemClock clock;
    TimerSleeper sleeper;
    TunnelServiceClient client{{.runFolder = TunnelProgramRun::runFolder()}, sleeper};
    TunnelProgramManagementPort port{client, sleeper};
    fs::path directory = NetnsTest::context().workDir / "application";
    std::shared_ptr<SharedFileVPNController> controller;
    AsyncStream<VPNStatus> stream;
    std::vector<VPNStatus> statuses;

    // The shared folder does not exist yet: the controller's first write makes it.
    SharedFileRoadApplication() {
        controller =
            SharedFileVPNController::make({port, clock, sleeper, [] { return now(); }}, providerManagerOwnBundle,
                                          directory, XrayConfigBuilder::LogLevel::Warning);
        stream = controller->statusStream();
        (void)collect(stream, &statuses);
    }
    ~SharedFileRoadApplication() {
        stream.cancel();
        controller.reset();
    }

    SharedTunnelConfigStore& store() { return store_; }
    bool saw(VPNStatus::Kind kind, std::size_t from = 0) const {
        for (std::size_t i = from; i < statuses.size(); ++i) {
            if (statuses[i].kind() == kind) return true;
        }
        return false;
    }
    std::vector<TunnelVPNConfiguration> own() {
        std::vector<TunnelVPNConfiguration> found;
        for (auto& loaded : runTask(port.loadAll(), 20s)) {
            if (loaded.configuration.protocolConfiguration.providerBundleIdentifier == providerManagerOwnBundle) {
                found.push_back(loaded.configuration);
            }
        }
        return found;
    }
    TunnelRuntimeStatus runtimeStatus(const std::string& id) {
        const auto reply = runTask(port.sendMessage(id, TunnelMessage{TunnelMessage::Kind::Status}.encoded()), 30s);
        EXPECT_TRUE(reply.has_value());
        if (!reply) return {};
        const auto response = TunnelMessageResponse::decode(std::span<const std::uint8_t>(*reply));
        const auto* status = std::get_if<TunnelMessageResponse::Status>(&response.value);
        EXPECT_NE(status, nullptr);
        return status ? status->status : TunnelRuntimeStatus{};
    }

private:
    SharedTunnelConfigStore store_{directory};
};

// A VPN configuration another tunnel program's application saved for the same user.
TunnelVPNConfiguration saveForeign(TunnelProgramManagementPort& port) {
    TunnelVPNConfiguration foreign;
    foreign.localizedDescription = "别的 VPN";
    foreign.enabled = true;
    foreign.protocolConfiguration = {.providerBundleIdentifier = "other.tunnel",
                                     .serverAddress = std::string("198.51.100.7"),
                                     .providerConfiguration = nlohmann::json{{"theirs", true}},
                                     .disconnectOnSleep = true};
    return runTask(port.save(foreign), 20s).configuration;
}

// Connect through the shared file, written privately even under umask 000;
// renewal rewrites it and the running tunnel reloads it without a reconnect;
// another application's VPN configuration is neither taken over nor followed.
TEST(SharedFileRoadEndToEnd, ConnectsThroughTheSharedFileAndRenewsWithoutAReconnect) {
    QIV_RUN_IN_NETNS();
    ::umask(0);
    const std::string resolverBefore = readText("/etc/resolv.conf");
    TunnelProgramRun program;
    SharedFileRoadApplication app;
    const TunnelVPNConfiguration foreign = saveForeign(app.port);

    runTask(app.controller->connect(profile()), 90s);
    EXPECT_TRUE(runTask(app.controller->currentStatus(), 20s).isConnected());
    EXPECT_TRUE(spinUntil([&] { return app.saw(VPNStatus::Kind::Connected); }));

    const auto own = app.own();
    ASSERT_EQ(own.size(), 1u) << "a configuration of its own is made, the other one is not taken over";
    EXPECT_EQ(SharedTunnelConfigStore::directoryIn(own[0].protocolConfiguration.providerConfiguration), app.directory);
    EXPECT_EQ(modeOf(app.store().fileURL()), 0600u) << "the file carries the proxy credential";
    EXPECT_EQ(modeOf(app.store().fileURL().parent_path()), 0700u);
    EXPECT_EQ(modeOf(app.directory), 0700u) << "made closed to others, as the program demands";
    const SharedTunnelConfig written = app.store().load();

    TunnelHost::expectTunnelled("172.19.0.1", providerManagerTunnelDNS);
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/through-tunnel", 8s), 204);
    EXPECT_EQ(app.runtimeStatus(own[0].identifier).nodeName, written.nodeName);

    // Renewal: the same configuration id, a later end, the program reloads it.
    const std::size_t before = app.statuses.size();
    TunnelProfile renewed = profile();
    renewed.node.name = "东京 01 续取";
    renewed.expiresAt = now() + 48h;
    EXPECT_TRUE(runTask(app.controller->updateActiveProfile(renewed, app.controller->generation()), 30s));
    const SharedTunnelConfig rewritten = app.store().load();
    EXPECT_EQ(rewritten.configId, written.configId);
    EXPECT_EQ(rewritten.nodeName, "东京 01 续取");
    EXPECT_GT(rewritten.profileExpiresAt, written.profileExpiresAt);
    EXPECT_EQ(app.runtimeStatus(own[0].identifier).nodeName, "东京 01 续取") << "the running tunnel read the new file";
    EXPECT_TRUE(app.runtimeStatus(own[0].identifier).engineRunning);
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/after-renewal", 8s), 204);
    EXPECT_FALSE(app.saw(VPNStatus::Kind::Disconnected, before)) << "no reconnect";
    EXPECT_FALSE(app.saw(VPNStatus::Kind::Connecting, before));

    runTask(app.controller->disconnect(), 20s);
    EXPECT_TRUE(spinUntil([&] { return app.saw(VPNStatus::Kind::Disconnected, before); }, 30s));
    EXPECT_EQ(runTask(app.controller->lastDisconnectReason(), 20s), std::nullopt)
        << "a stop the application asked for is no system disconnect";
    EXPECT_TRUE(fs::exists(app.store().fileURL())) << "a plain disconnect keeps the file";
    TunnelHost::expectRestored(resolverBefore);

    // The other configuration is exactly as saved; its tunnel's statuses (a
    // start it has no configuration for) never reach the controller's stream.
    const auto all = runTask(app.port.loadAll(), 20s);
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const auto& r) { return r.configuration.identifier == foreign.identifier; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->configuration.protocolConfiguration, foreign.protocolConfiguration);
    EXPECT_EQ(it->configuration.localizedDescription, foreign.localizedDescription);
    std::vector<TunnelStatus> theirs;
    auto theirStream = app.port.statusStream(foreign.identifier);
    (void)collect(theirStream, &theirs);
    ASSERT_TRUE(spinUntil([&] { return !theirs.empty(); })) << "the stream opens with the current status";
    const std::size_t ours = app.statuses.size();
    runTask(app.port.start(foreign.identifier, {}), 20s);
    EXPECT_TRUE(spinUntil(
        [&] {
            return std::any_of(theirs.begin(), theirs.end(),
                               [](const auto& e) { return e.status == TunnelConnectionStatus::Connecting; }) &&
                   theirs.back().status == TunnelConnectionStatus::Disconnected;
        },
        30s))
        << theirs.size();
    theirStream.cancel();
    spinUntil([] { return false; }, 500ms);  // room for a stray status to arrive
    EXPECT_EQ(app.statuses.size(), ours) << "nothing of the other tunnel";
    TunnelHost::expectRestored(resolverBefore);
}

// Removal: the tunnel goes down, the file and the disconnect marker beside it
// go, the VPN configuration stays; a start without the file is refused.
TEST(SharedFileRoadEndToEnd, RemovalTakesTheFileAndMarkerAndKeepsTheVPNConfiguration) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    TunnelProgramRun program;
    SharedFileRoadApplication app;
    runTask(app.controller->connect(profile()), 90s);
    ASSERT_TRUE(runTask(app.controller->currentStatus(), 20s).isConnected());
    const SharedTunnelConfig written = app.store().load();
    // As a verdict of an earlier tunnel of this configuration would have left it.
    const auto marker = TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Unreachable, written, now() - 1h);
    {
        std::ofstream(app.store().markerFileURL()) << marker.encoded();
        ::chmod(app.store().markerFileURL().c_str(), 0600);
    }

    const std::size_t before = app.statuses.size();
    runTask(app.controller->disconnectAndRemoveConfiguration(), 20s);
    EXPECT_FALSE(fs::exists(app.store().fileURL()));
    EXPECT_FALSE(fs::exists(app.store().markerFileURL()));
    EXPECT_TRUE(spinUntil([&] { return app.saw(VPNStatus::Kind::Disconnected, before); }, 30s));
    // Sign-out, account switch and quit end here: the VPN page must not read a
    // reason into it, not even the earlier verdict's.
    EXPECT_EQ(runTask(app.controller->lastDisconnectReason(), 20s), std::nullopt);
    EXPECT_EQ(app.own().size(), 1u) << "the VPN configuration stays";
    EXPECT_EQ(runTask(app.controller->activeTunnelSummary(), 20s), std::nullopt);
    TunnelHost::expectRestored(resolverBefore);

    // Started again without the file (by hand, as the system might): refused, and said why.
    const std::string id = app.own()[0].identifier;
    const std::size_t started = app.statuses.size();
    runTask(app.port.start(id, {}), 20s);
    // Repeats are left out, so a disconnected after the start is its end.
    EXPECT_TRUE(spinUntil([&] { return app.saw(VPNStatus::Kind::Disconnected, started); }, 30s));
    const auto error = runTask(app.port.lastDisconnectError(id), 20s);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->description.find("共享配置不存在"), std::string::npos) << error->description;
    TunnelHost::expectRestored(resolverBefore);
}

}  // namespace
}  // namespace qiv::test
