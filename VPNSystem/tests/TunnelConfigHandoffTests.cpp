#include "CoreKit/Digest.h"
#include "DomainKit/DomainError.h"
#include "TunnelSupport/tests/PayloadSamples.h"
#include "VPNSystem/HandOff/TunnelConfigHandoff.h"
#include "VPNSystem/HandOff/TunnelConfigServiceClient.h"
#include "VPNSystem/HandOff/TunnelLaunchConfigFactory.h"
#include "VPNSystem/tests/ScriptedConfigConnection.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "VPNKit/tests/TunnelProfileSamples.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Scope = TunnelConfigConnectionScope;
using TunnelConfigHandoffStep = test::ConnectionScript::Step;
using Script = test::ConnectionScript;
using test::ManualClock;
using test::runTask;

const TunnelPeerRequirement serverRequirement{0, "/usr/local/libexec/qiv-tunnel"};
const Bytes bytes{'{', '}'};

struct ClientFixture {
    ManualClock clock;
    test::ScriptedConnector connector;
    TunnelConfigServiceClient client{connector.connector(), serverRequirement, clock};

    std::vector<Scope> scopes() const {
        std::vector<Scope> result;
        for (const auto& [scope, connection] : connector.made) result.push_back(scope);
        return result;
    }
};

TEST(TunnelConfigServiceClient, ADevelopmentBuildNeverConnects) {
    ManualClock clock;
    test::ScriptedConnector connector;
    TunnelConfigServiceClient client(connector.connector(), std::nullopt, clock);
    EXPECT_EQ(runTask(client.store(bytes)),
              TunnelConfigDeliveryResult::unavailable(TunnelConfigServiceClient::unsignedText));
    EXPECT_FALSE(runTask(client.clear()));
    EXPECT_TRUE(connector.made.empty());
}

TEST(TunnelConfigServiceClient, StoresOverThePrivilegedConnectionAfterTheHandshake) {
    ClientFixture f;
    EXPECT_EQ(runTask(f.client.store(bytes)), TunnelConfigDeliveryResult::stored());
    ASSERT_EQ(f.scopes(), std::vector<Scope>{Scope::Privileged});
    const auto connection = f.connector.connection(Scope::Privileged);
    EXPECT_EQ(connection->calls, (std::vector<std::string>{"handshake", "store"}));
    EXPECT_EQ(connection->stored, bytes);
    EXPECT_TRUE(connection->invalidated) << "closed once the outcome is known";
    EXPECT_EQ(f.connector.requirements, std::vector<TunnelPeerRequirement>{serverRequirement});
}

TEST(TunnelConfigServiceClient, ARefusalIsFinalAndThePlainConnectionIsNotTried) {
    ClientFixture f;
    f.connector.scripts[Scope::Privileged].storeReply = "配置格式版本不受支持";
    EXPECT_EQ(runTask(f.client.store(bytes)), TunnelConfigDeliveryResult::refused("配置格式版本不受支持"));
    EXPECT_EQ(f.scopes(), std::vector<Scope>{Scope::Privileged});
}

TEST(TunnelConfigServiceClient, AFailedPrivilegedConnectionFallsBackToThePlainOne) {
    const struct {
        const char* name;
        test::ConnectionScript privileged;
        test::ConnectionScript plain;
        TunnelConfigDeliveryResult expected;
    } cases[] = {
        {"privileged missing, plain stores",
         Script::handshakeFails("套接字不存在"),
         {},
         TunnelConfigDeliveryResult::stored()},
        {"privileged call fails, plain refuses", Script::callFails("连接中断"), Script::refusing("太大"),
         TunnelConfigDeliveryResult::refused("太大")},
        {"both fail: the last text", Script::handshakeFails("套接字不存在"), Script::handshakeFails("对端不是 root"),
         TunnelConfigDeliveryResult::unavailable("对端不是 root")},
    };
    for (const auto& c : cases) {
        ClientFixture f;
        f.connector.scripts[Scope::Privileged] = c.privileged;
        f.connector.scripts[Scope::Plain] = c.plain;
        EXPECT_EQ(runTask(f.client.store(bytes)), c.expected) << c.name;
        EXPECT_EQ(f.scopes(), (std::vector<Scope>{Scope::Privileged, Scope::Plain})) << c.name;
        for (const auto& [scope, connection] : f.connector.made) EXPECT_TRUE(connection->invalidated) << c.name;
    }
}

TEST(TunnelConfigServiceClient, APrivilegedConnectionThatTimesOutIsFollowedByThePlainOne) {
    ClientFixture f;
    f.connector.scripts[Scope::Privileged].handshake = TunnelConfigHandoffStep::Hold;
    std::optional<TunnelConfigDeliveryResult> result;
    auto storing = [&]() -> QCoro::Task<void> { result = co_await f.client.store(bytes); };
    auto task = storing();
    EXPECT_FALSE(result);
    f.clock.advance(4999ms);
    EXPECT_FALSE(result) << "the handshake still has time";
    f.clock.advance(1ms);
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, TunnelConfigDeliveryResult::stored());
    EXPECT_TRUE(f.connector.connection(Scope::Privileged)->invalidated);
    EXPECT_EQ(f.connector.connection(Scope::Privileged)->calls, std::vector<std::string>{"handshake"});
}

TEST(TunnelConfigServiceClient, OneTimeLimitCoversHandshakeAndCallAndALateReplyIsIgnored) {
    ClientFixture f;
    f.connector.scripts[Scope::Privileged].call = TunnelConfigHandoffStep::Hold;
    f.connector.scripts[Scope::Plain].call = TunnelConfigHandoffStep::Hold;
    std::optional<TunnelConfigDeliveryResult> result;
    auto storing = [&]() -> QCoro::Task<void> { result = co_await f.client.store(bytes); };
    auto task = storing();
    f.clock.advance(5s);
    ASSERT_TRUE(test::spinUntil([&] { return f.connector.made.size() == 2; }));
    auto privileged = f.connector.connection(Scope::Privileged);
    privileged->release();  // after the limit: the connection is already closed and the answer lost
    f.clock.advance(5s);
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, TunnelConfigDeliveryResult::unavailable("配置服务调用超时（5 秒）"));
}

TEST(TunnelConfigServiceClient, TheTimeoutTextCountsWholeSeconds) {
    ManualClock clock;
    test::ScriptedConnector connector;
    EXPECT_EQ(TunnelConfigServiceClient(connector.connector(), serverRequirement, clock, 5500ms).timeoutText(),
              "配置服务调用超时（5 秒）");
    EXPECT_EQ(TunnelConfigServiceClient(connector.connector(), serverRequirement, clock, 12s).timeoutText(),
              "配置服务调用超时（12 秒）");
}

TEST(TunnelConfigServiceClient, ClearIsTrueOnlyWhenTheTunnelProgramConfirms) {
    const struct {
        const char* name;
        test::ConnectionScript privileged;
        test::ConnectionScript plain;
        bool expected;
        std::size_t connections;
    } cases[] = {
        {"confirmed", {}, {}, true, 1},
        {"answered not empty: no second try", Script::notEmptied(), {}, false, 1},
        {"privileged fails, plain confirms", Script::handshakeFails("x"), {}, true, 2},
        {"both fail", Script::handshakeFails("x"), Script::callFails("y"), false, 2},
    };
    for (const auto& c : cases) {
        ClientFixture f;
        f.connector.scripts[Scope::Privileged] = c.privileged;
        f.connector.scripts[Scope::Plain] = c.plain;
        EXPECT_EQ(runTask(f.client.clear()), c.expected) << c.name;
        EXPECT_EQ(f.connector.made.size(), c.connections) << c.name;
        for (const auto& [scope, connection] : f.connector.made) {
            EXPECT_EQ(connection->calls.front(), "handshake") << c.name;
            EXPECT_TRUE(connection->invalidated) << c.name;
        }
        if (c.expected) {
            EXPECT_EQ(f.connector.made.back().second->calls, (std::vector<std::string>{"handshake", "clear"}))
                << c.name;
        }
    }
}

// A delivery that answers as told and keeps what it was given.
class TunnelConfigHandoffScriptedDelivery final : public TunnelConfigDelivering {
public:
    explicit TunnelConfigHandoffScriptedDelivery(TunnelConfigDeliveryResult result) : result_(std::move(result)) {}
    QCoro::Task<TunnelConfigDeliveryResult> store(Bytes payload) override {
        stored.push_back(std::move(payload));
        auto answer = result_;  // a copy: QCoro's co_return moves from a named member
        co_return answer;
    }
    QCoro::Task<bool> clear() override { co_return true; }
    std::vector<Bytes> stored;

private:
    TunnelConfigDeliveryResult result_;
};

TunnelConfigPayload samplePayload() {
    return TunnelConfigPayload::make(samples::validConfig(), samples::at("2024-05-01T10:00:00.000Z"));
}

TEST(TunnelConfigHandoff, TheRouteFollowsTheDeliveryAndTheDigestIsOfTheBytesHandedOver) {
    const auto payload = samplePayload();
    const Bytes encoded = payload.encoded();
    const std::string sha = Digest::sha256Hex(encoded);
    using Route = TunnelConfigHandoff::Route;
    const struct {
        const char* name;
        std::optional<TunnelConfigDeliveryResult> delivery;
        TunnelStartOptions options;
        Route route;
    } cases[] = {
        {"no configuration service", std::nullopt, TunnelConfigTransport::startOptionsCarrying(encoded),
         Route::startOptions("配置服务下发不可用")},
        {"stored", TunnelConfigDeliveryResult::stored(), TunnelConfigTransport::startOptions(payload.config.configId),
         Route::service()},
        {"unavailable", TunnelConfigDeliveryResult::unavailable("套接字不存在"),
         TunnelConfigTransport::startOptionsCarrying(encoded), Route::startOptions("套接字不存在")},
    };
    for (const auto& c : cases) {
        std::shared_ptr<TunnelConfigHandoffScriptedDelivery> delivery;
        if (c.delivery) delivery = std::make_shared<TunnelConfigHandoffScriptedDelivery>(*c.delivery);
        TunnelConfigHandoff handoff(delivery);
        const auto prepared = runTask(handoff.prepare(payload));
        EXPECT_EQ(prepared.options, c.options) << c.name;
        EXPECT_EQ(prepared.route, c.route) << c.name;
        EXPECT_EQ(prepared.payloadSHA256, sha) << c.name;
        if (delivery) EXPECT_EQ(delivery->stored, std::vector<Bytes>{encoded}) << c.name;
    }
}

TEST(TunnelConfigHandoff, ARefusalFailsThePrepareInsteadOfFallingBackToTheStartOptions) {
    auto delivery = std::make_shared<TunnelConfigHandoffScriptedDelivery>(TunnelConfigDeliveryResult::refused("旧版本"));
    TunnelConfigHandoff handoff(delivery);
    try {
        runTask(handoff.prepare(samplePayload()));
        FAIL() << "a refused payload must fail";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed);
        EXPECT_EQ(error.detail(), "隧道程序拒绝了连接配置，请更新到最新版本后重试");
    }
}

TEST(TunnelConfigHandoff, ADevelopmentBuildWithAServiceNameCarriesThePayloadInTheStartOptions) {
    ManualClock clock;
    test::ScriptedConnector connector;
    TunnelConfigHandoff handoff(
        std::make_shared<TunnelConfigServiceClient>(connector.connector(), std::nullopt, clock));
    const auto payload = samplePayload();
    const auto prepared = runTask(handoff.prepare(payload));
    EXPECT_EQ(prepared.route, TunnelConfigHandoff::Route::startOptions(TunnelConfigServiceClient::unsignedText));
    EXPECT_EQ(prepared.options, TunnelConfigTransport::startOptionsCarrying(payload.encoded()));
    EXPECT_TRUE(connector.made.empty());
}

TEST(TunnelConfigHandoff, APayloadThatCannotBeEncodedFailsWithItsDescription) {
    auto payload = samplePayload();
    payload.config.xrayConfigJSON = std::string(TunnelConfigPayload::maxKernelConfigBytes + 1, ' ');
    auto delivery = std::make_shared<TunnelConfigHandoffScriptedDelivery>(TunnelConfigDeliveryResult::stored());
    TunnelConfigHandoff handoff(delivery);
    try {
        runTask(handoff.prepare(payload));
        FAIL() << "an oversized payload must fail";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed);
        EXPECT_FALSE(error.detail().empty());
    }
    EXPECT_TRUE(delivery->stored.empty()) << "nothing is handed over";
}

TunnelProfile profileExpiringAt(const char* expiresAt) {
    auto profile = samples::outboundProfile(TunnelProfile::RoutingMode::Rule);
    profile.issuedAt = samples::at("2024-05-01T09:00:00.000Z");
    profile.expiresAt = samples::at(expiresAt);
    return profile;
}

TEST(TunnelLaunchConfigFactory, TheTunnelsDNSServersAreTheProfilesAddressLiteralsOrTheDefaults) {
    const struct {
        std::vector<std::string> system;
        std::vector<std::string> expected;
    } cases[] = {
        {{"dns.example.com", "resolver.local"}, {"1.1.1.1", "8.8.8.8"}},
        {{}, {"1.1.1.1", "8.8.8.8"}},
        {{"dns.example.com", "9.9.9.9", "resolver.local", "2620:fe::fe"}, {"9.9.9.9", "2620:fe::fe"}},
    };
    const Date now = samples::at("2024-05-01T10:00:00.250Z");
    for (const auto& c : cases) {
        auto profile = profileExpiringAt("2024-05-01T12:00:00.000Z");
        profile.dns.systemServers = c.system;
        const auto payload =
            TunnelLaunchConfigFactory::payload(profile, "cfg-1", now, now, XrayConfigBuilder::LogLevel::Warning);
        EXPECT_EQ(payload.config.network.dnsServers, c.expected);
    }
}

TEST(TunnelLaunchConfigFactory, ExpiryMovesToTheLocalClockAndTheGenerationTimeHasNoFraction) {
    const auto profile = profileExpiringAt("2024-05-01T12:00:00.000Z");
    const Date local = samples::at("2024-05-01T10:00:00.750Z");
    const Date server = local + 30s;  // the server's clock runs 30 s ahead
    const auto payload =
        TunnelLaunchConfigFactory::payload(profile, "cfg-1", server, local, XrayConfigBuilder::LogLevel::Warning);
    EXPECT_EQ(payload.config.profileExpiresAt, profile.expiresAt - 30s);
    EXPECT_EQ(payload.config.createdAt, local);
    EXPECT_EQ(payload.generatedAt, samples::at("2024-05-01T10:00:00.000Z"));
    EXPECT_EQ(payload.config.configId, "cfg-1");
    EXPECT_EQ(payload.version, TunnelConfigPayload::currentVersion);
    EXPECT_EQ(payload.config.xrayConfigJSON,
              XrayConfigBuilder::build(profile, XrayConfigBuilder::InboundMode::tun(profile.tunnel.mtu),
                                       XrayConfigBuilder::LogLevel::Warning));
}

TEST(TunnelLaunchConfigFactory, FailuresBecomeConfigurationErrorsWithTheUsersText) {
    const Date now = samples::at("2024-05-01T10:00:00.000Z");
    const struct {
        const char* name;
        std::function<void(TunnelProfile&)> change;
        std::string detail;
    } cases[] = {
        {"unknown route type", [](TunnelProfile& p) { p.routing.routeType = RouteType::Unknown; },
         "当前版本不支持该线路类型，请升级到最新版本"},
        {"node of the other type", [](TunnelProfile& p) { p.node.routeType = RouteType::InboundCN; },
         "节点与分流线路类型不一致，请重新选择线路"},
        {"bad config id", [](TunnelProfile&) {}, ""},
    };
    for (const auto& c : cases) {
        auto profile = profileExpiringAt("2024-05-01T12:00:00.000Z");
        c.change(profile);
        const std::string configId = c.detail.empty() ? "with space" : "cfg-1";
        try {
            (void)TunnelLaunchConfigFactory::payload(profile, configId, now, now, XrayConfigBuilder::LogLevel::Warning);
            ADD_FAILURE() << c.name << " must fail";
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed) << c.name;
            if (!c.detail.empty()) EXPECT_EQ(error.detail(), c.detail) << c.name;
        }
    }
}

}  // namespace
}  // namespace qiv
