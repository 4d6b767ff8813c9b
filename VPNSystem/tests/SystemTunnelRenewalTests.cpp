#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "VPNSystem/tests/SystemTunnelFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;

TunnelConfigPayload decodedPayload(const Bytes& bytes) {
    return TunnelConfigPayload::decode(std::span<const std::uint8_t>(bytes));
}

// The profile the backend issues shortly before the running one expires.
TunnelProfile renewedProfile(const ControllerRig& rig) {
    auto profile = rig.profile();
    profile.issuedAt = rig.clock.now();
    profile.expiresAt = rig.clock.now() + std::chrono::hours(2);
    profile.exitIPHost = "ip2.example.net";
    return profile;
}

TEST(SystemTunnelRenewal, StoresTheRenewedPayloadUnderTheRunningIdAndAsksForAReload) {
    ControllerRig rig;
    rig.connectOnce();
    rig.clock.advance(std::chrono::minutes(50));
    rig.session->replies = {reply(TunnelMessageResponse{TunnelMessageResponse::Reloaded{}})};
    const auto savesBefore = rig.managers.saves.size();

    EXPECT_TRUE(runTask(rig.controller->updateActiveProfile(renewedProfile(rig), 1)));

    ASSERT_EQ(rig.service->stored.size(), 2u);
    const auto running = decodedPayload(rig.service->stored[0]);
    const auto renewed = decodedPayload(rig.service->stored[1]);
    EXPECT_EQ(renewed.config.configId, running.config.configId);
    EXPECT_GT(renewed.generatedAt, running.generatedAt);
    EXPECT_EQ(rig.session->messages.back(), TunnelMessage::Kind::ReloadConfiguration);
    EXPECT_EQ(rig.session->timeouts.back(), std::chrono::seconds(10));
    EXPECT_EQ(rig.managers.saves.size(), savesBefore);  // the metadata is not rewritten
    EXPECT_TRUE(rig.session->running);                  // no reconnect
    EXPECT_EQ(rig.session->starts.size(), 1u);

    const auto summary = runTask(rig.controller->activeTunnelSummary());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->exitIPHost, "ip2.example.net");
    EXPECT_NEAR(summary->remainingSeconds, 7200.0 - 0.1, 0.01);  // the reload took a tenth of a second
    EXPECT_EQ(summary->nodeId, "jp-tokyo-01");
}

TEST(SystemTunnelRenewal, AnUnconfirmedReloadStillCountsAsApplied) {
    ControllerRig rig;
    rig.connectOnce();
    rig.session->replies = {reply(TunnelMessageResponse::failure("busy"))};
    EXPECT_TRUE(runTask(rig.controller->updateActiveProfile(renewedProfile(rig), 1)));

    rig.session->replies = {silence()};
    EXPECT_TRUE(runTask(rig.controller->updateActiveProfile(renewedProfile(rig), 1)));
}

TEST(SystemTunnelRenewal, TheGuardRefusesWhatNoLongerFitsTheRunningTunnel) {
    struct Case {
        const char* name;
        std::function<void(ControllerRig&, TunnelProfile&, std::int64_t&)> arrange;
    };
    const std::vector<Case> cases{
        {"another generation", [](ControllerRig&, TunnelProfile&, std::int64_t& generation) { generation = 0; }},
        {"not connected", [](ControllerRig& rig, TunnelProfile&, std::int64_t&) { rig.session->stop(std::nullopt); }},
        {"another account", [](ControllerRig&, TunnelProfile& profile, std::int64_t&) { profile.accountId = "acc-7"; }},
        {"no account", [](ControllerRig&, TunnelProfile& profile, std::int64_t&) { profile.accountId.reset(); }},
        {"no service",
         [](ControllerRig& rig, TunnelProfile&, std::int64_t&) {
             rig.service->storeResult = TunnelConfigDeliveryResult::unavailable("no peer");
         }},
        {"refused", [](ControllerRig& rig, TunnelProfile&,
                       std::int64_t&) { rig.service->storeResult = TunnelConfigDeliveryResult::refused("too new"); }},
        {"generation moved during the store",
         [](ControllerRig& rig, TunnelProfile&, std::int64_t&) {
             // The renewal's store is the only one after the connect.
             rig.service->onStore = [&rig] { rig.background.push_back(rig.controller->disconnect()); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.connectOnce();
        const auto before = runTask(rig.controller->activeTunnelSummary());
        auto profile = renewedProfile(rig);
        std::int64_t generation = 1;
        c.arrange(rig, profile, generation);

        EXPECT_FALSE(runTask(rig.controller->updateActiveProfile(profile, generation)));
        EXPECT_EQ(rig.session->messages, std::vector<TunnelMessage::Kind>{TunnelMessage::Kind::Probe});
        const auto after = runTask(rig.controller->activeTunnelSummary());
        if (after) EXPECT_EQ(after->exitIPHost, before->exitIPHost);
    }
}

TEST(SystemTunnelRenewal, NothingDeliveredSinceTheLaunchIsRefused) {
    ControllerRig rig;
    rig.managers.install();
    rig.session->idle = Status::Connected;  // a tunnel from before the launch

    EXPECT_FALSE(runTask(rig.controller->updateActiveProfile(renewedProfile(rig), 0)));
    EXPECT_TRUE(rig.service->stored.empty());
}

TEST(SystemTunnelRenewal, WithoutTheServiceNothingIsRenewed) {
    ControllerRig rig;
    rig.withoutService();
    rig.connectOnce();

    EXPECT_FALSE(runTask(rig.controller->updateActiveProfile(renewedProfile(rig), 1)));
    EXPECT_EQ(rig.session->messages.size(), 1u);
}

TEST(SystemTunnelRenewal, AProfileThatCannotBecomeAPayloadFails) {
    ControllerRig rig;
    rig.connectOnce();
    auto profile = renewedProfile(rig);
    profile.routing.routeType = RouteType::Unknown;

    EXPECT_THROW(runTask(rig.controller->updateActiveProfile(profile, 1)), DomainError);
    EXPECT_EQ(rig.service->stored.size(), 1u);
}

}  // namespace
}  // namespace qiv
