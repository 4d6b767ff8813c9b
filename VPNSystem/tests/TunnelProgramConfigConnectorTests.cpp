#include "CoreKit/Digest.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Store/RootTunnelConfigStore.h"
#include "TunnelSupport/tests/PayloadSamples.h"
#include "VPNSystem/HandOff/TunnelConfigHandoff.h"
#include "VPNSystem/HandOff/TunnelConfigServiceClient.h"
#include "VPNSystem/Program/TunnelProgramConfigConnector.h"
#include "QivTunnel/Service/TunnelStateLayout.h"
#include "QivTunnel/tests/Service/ServiceHarness.h"

#include <QtNetwork/QLocalServer>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Scope = TunnelConfigConnectionScope;
using test::runTask;
using test::ServiceHarness;
using test::spinUntil;

TunnelConfigPayload payload(std::string configId = "c-1") {
    SharedTunnelConfig config = samples::validConfig(std::move(configId));
    config.xrayConfigJSON =
        R"({"inbounds":[{"port":0,"protocol":"tun","tag":"tun-in"}],"outbounds":[{"protocol":"freedom","tag":"direct"}]})";
    return TunnelConfigPayload::make(config, samples::at("2024-05-01T10:00:00Z"));
}

std::optional<Bytes> tunnelProgramConfigConnectorFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The hand-off of the application over the configuration socket of a real
// tunnel program service in-process.
class TunnelProgramConnectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.temp.valid());
        h.start();
    }

    fs::path run() const { return h.temp.path() / "run"; }
    fs::path storedFile() const {
        return TunnelStateLayout(h.temp.path() / "state").rootStoreFolder(::geteuid()) /
               std::string(RootTunnelConfigStore::fileName);
    }
    TunnelConfigConnector connector(std::optional<fs::path> plain = std::nullopt) {
        return makeTunnelProgramConfigConnector({.privilegedRunFolder = run(), .plainRunFolder = plain}, h.clock);
    }

    ServiceHarness h;
    const TunnelPeerRequirement requirement{::geteuid(), "/usr/sbin/qiv-tunnel"};
};

TEST_F(TunnelProgramConnectorTest, TheHandOffStoresAndClearsThroughTheConfigurationSocket) {
    auto delivery = std::make_shared<TunnelConfigServiceClient>(connector(), requirement, h.clock);
    const TunnelConfigHandoff handoff(delivery);

    const auto prepared = runTask(handoff.prepare(payload("c-42")));
    EXPECT_EQ(prepared.route, TunnelConfigHandoff::Route::service());
    EXPECT_EQ(prepared.options, TunnelConfigTransport::startOptions(std::string("c-42")));
    const auto stored = tunnelProgramConfigConnectorFileBytes(storedFile());
    ASSERT_TRUE(stored) << "the program's root store holds the payload";
    EXPECT_EQ(Digest::sha256Hex(*stored), prepared.payloadSHA256) << "exactly the bytes handed over";

    EXPECT_TRUE(runTask(delivery->clear()));
    EXPECT_FALSE(tunnelProgramConfigConnectorFileBytes(storedFile()));

    // A payload the program refuses is final: nothing is stored, the connect fails.
    const auto refused = runTask(delivery->store(Bytes{'{', '}'}));
    EXPECT_EQ(refused.kind(), TunnelConfigDeliveryResult::Kind::Refused);
    EXPECT_FALSE(tunnelProgramConfigConnectorFileBytes(storedFile()));
}

TEST_F(TunnelProgramConnectorTest, WithoutADevelopmentProgramThePlainScopeIsUnavailable) {
    auto plain = connector()(Scope::Plain, requirement);
    ASSERT_TRUE(plain);
    try {
        runTask(plain->handshake());
        ADD_FAILURE() << "the plain scope answered";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), TunnelProgramConfigSettings::noPlainServiceText);
    }

    // A development program with its own run folder serves the plain scope.
    auto development = connector(run())(Scope::Plain, requirement);
    EXPECT_EQ(runTask(development->handshake()), "1.2.3 (45)");

    // The privileged service missing, the development one there: the store goes to it.
    TunnelConfigServiceClient delivery(
        makeTunnelProgramConfigConnector({.privilegedRunFolder = h.temp.path() / "nowhere", .plainRunFolder = run()},
                                         h.clock),
        requirement, h.clock);
    EXPECT_EQ(runTask(delivery.store(payload().encoded())), TunnelConfigDeliveryResult::stored());
    EXPECT_TRUE(tunnelProgramConfigConnectorFileBytes(storedFile()));
}

TEST_F(TunnelProgramConnectorTest, AnUntrustedServerIsSentNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder another owner";
    struct Case {
        const char* name;
        std::function<void()> spoil;
        uid_t requiredServer;
        std::function<void()> repair;
    };
    const fs::path socket = run() / TunnelProtocol::configurationSocketName;
    const std::vector<Case> cases = {
        {"folder of another user", [&] { ::chown(run().c_str(), 65534, 0); }, 0, [&] { ::chown(run().c_str(), 0, 0); }},
        {"folder others may write", [&] { ::chmod(run().c_str(), 0777); }, 0, [&] { ::chmod(run().c_str(), 0755); }},
        // Folder and socket say uid 4242, as required, but the accepting process runs as root.
        {"server not of the required user",
         [&] {
             ::chown(run().c_str(), 4242, 0);
             ::chown(socket.c_str(), 4242, 0);
         },
         4242,
         [&] {
             ::chown(run().c_str(), 0, 0);
             ::chown(socket.c_str(), 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        TunnelConfigServiceClient delivery(connector(), TunnelPeerRequirement{c.requiredServer, "/usr/sbin/qiv-tunnel"},
                                           h.clock);
        const auto result = runTask(delivery.store(payload().encoded()));
        EXPECT_EQ(result.kind(), TunnelConfigDeliveryResult::Kind::Unavailable);
        spinUntil([] { return false; }, 20ms);
        EXPECT_EQ(h.service->connectionCount(), 0u);
        EXPECT_FALSE(tunnelProgramConfigConnectorFileBytes(storedFile())) << "nothing reached the store";
        c.repair();
    }
    // The privileged attempt's text: the plain scope had nothing to offer.
    TunnelConfigServiceClient untrusted(connector(run()), TunnelPeerRequirement{4242, "/usr/sbin/qiv-tunnel"}, h.clock);
    const auto result = runTask(untrusted.store(payload().encoded()));
    EXPECT_EQ(result, TunnelConfigDeliveryResult::unavailable("VPN 服务不可信，已拒绝连接"));
}

TEST_F(TunnelProgramConnectorTest, InvalidatingEndsAWaitingCallAtOnce) {
    // A server that accepts but never answers: the service's socket is taken
    // over by a listener of the test's own.
    runTask(h.service->shutdown());
    h.service.reset();
    fs::create_directories(run());
    ::chmod(run().c_str(), 0755);
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(QString::fromStdString((run() / TunnelProtocol::configurationSocketName).string())));

    auto connection = connector()(Scope::Privileged, requirement);
    std::optional<std::string> failure;
    auto call = [&]() -> QCoro::Task<void> {
        try {
            co_await connection->handshake();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    };
    auto calling = call();
    ASSERT_TRUE(spinUntil([&] { return silent.hasPendingConnections() || h.clock.pendingSleepers() > 0; }));
    EXPECT_FALSE(failure);
    connection->invalidate();
    ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }, 2s)) << "no time limit had to pass";
    EXPECT_EQ(*failure, TunnelProgramConfigConnection::invalidatedText);
    try {
        runTask(connection->clearConfiguration());
        ADD_FAILURE() << "an invalidated connection was used again";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), TunnelProgramConfigConnection::invalidatedText);
    }
    h.clock.advance(5s);  // lets the abandoned exchange end at its own limit
    spinUntil([] { return false; }, 20ms);
}

}  // namespace
}  // namespace qiv
