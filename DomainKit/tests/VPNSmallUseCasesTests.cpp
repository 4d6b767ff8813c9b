#include "DomainKit/VPN/DisconnectVPNUseCase.h"
#include "DomainKit/VPN/NodeUseCases.h"
#include "DomainKit/VPN/VPNStatusUseCases.h"

#include "VPNFakes.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace test;

struct SmallUseCaseFixture : ::testing::Test {
    ManualClock clock;
    FakeNodeRepository nodes{clock};
    FakeVPNController controller{clock};
    FakeTelemetry telemetry;
};

TEST_F(SmallUseCaseFixture, DisconnectRecordsOnlyWhenTheFirstStatusWasUpOrComingUp) {
    const Date since = clock.now() - std::chrono::minutes(2);
    struct Case {
        VPNStatus first;
        bool recorded;
    };
    const Case cases[] = {
        {VPNStatus::connected(since), true}, {VPNStatus::connecting(), true},     {VPNStatus::reasserting(), true},
        {VPNStatus::disconnected(), false},  {VPNStatus::disconnecting(), false}, {VPNStatus::invalid(), false},
    };
    for (const Case& c : cases) {
        for (const bool remove : {false, true}) {
            telemetry.events.clear();
            controller.calls.clear();
            controller.status = c.first;
            DisconnectVPNUseCase disconnect(controller, telemetry, clock);
            runTask(disconnect("user", remove));
            // The status is read before the tunnel goes down.
            EXPECT_EQ(controller.calls,
                      (std::vector<std::string>{"currentStatus",
                                                remove ? "disconnectAndRemoveConfiguration" : "disconnect"}));
            ASSERT_EQ(telemetry.events.size(), c.recorded ? 1u : 0u) << static_cast<int>(c.first.kind());
            if (!c.recorded) continue;
            const TelemetryEvent& event = telemetry.events[0];
            EXPECT_EQ(event.type, TelemetryEvent::EventType::VpnDisconnect);
            EXPECT_EQ(event.props.at(TelemetryEvent::PropKey::trigger), TelemetryEvent::PropValue(std::string("user")));
            EXPECT_EQ(event.props.contains(TelemetryEvent::PropKey::durationMs), c.first.isConnected());
        }
    }
}

TEST_F(SmallUseCaseFixture, SystemDisconnectRecord) {
    DisconnectVPNUseCase disconnect(controller, telemetry, clock);
    runTask(disconnect.recordSystemDisconnect(clock.now() - std::chrono::seconds(3), std::string("node_unreachable")));
    runTask(disconnect.recordSystemDisconnect(std::nullopt, std::nullopt));
    ASSERT_EQ(telemetry.events.size(), 2u);
    EXPECT_EQ(telemetry.events[0].props.at(TelemetryEvent::PropKey::trigger),
              TelemetryEvent::PropValue(std::string("system")));
    EXPECT_EQ(telemetry.events[0].props.at(TelemetryEvent::PropKey::durationMs),
              TelemetryEvent::PropValue(std::int64_t{3000}));
    EXPECT_EQ(telemetry.events[0].props.at(TelemetryEvent::PropKey::errorCode),
              TelemetryEvent::PropValue(std::string("node_unreachable")));
    EXPECT_FALSE(telemetry.events[1].props.contains(TelemetryEvent::PropKey::durationMs));
    EXPECT_FALSE(telemetry.events[1].props.contains(TelemetryEvent::PropKey::errorCode));
    EXPECT_TRUE(controller.calls.empty());
}

TEST_F(SmallUseCaseFixture, ExitIPGoesThroughTheTunnelsTarget) {
    struct Case {
        const char* name;
        VPNStatus status;
        std::optional<ActiveTunnelSummary> summary;
        std::optional<ExitIPTarget> expected;  // none: no lookup, no result
    };
    ActiveTunnelSummary named;
    named.exitIPHost = "ip.example.com";
    named.routeType = RouteType::InboundCN;
    ActiveTunnelSummary inbound;
    inbound.routeType = RouteType::InboundCN;
    ActiveTunnelSummary outbound;
    outbound.routeType = RouteType::Outbound;
    ActiveTunnelSummary badHostInbound = inbound;
    badHostInbound.exitIPHost = "IP.example.com";
    const Case cases[] = {
        {"not connected", VPNStatus::connecting(), named, std::nullopt},
        {"named host", VPNStatus::connected(Date{}), named, ExitIPTarget::host("ip.example.com")},
        {"outbound line", VPNStatus::connected(Date{}), outbound, ExitIPTarget::apiHost()},
        {"inbound line without host", VPNStatus::connected(Date{}), inbound, std::nullopt},
        {"inbound line with an unusable host", VPNStatus::connected(Date{}), badHostInbound, std::nullopt},
        // After a restart nothing about the tunnel is known: no lookup, not the backend's own answer.
        {"no summary", VPNStatus::connected(Date{}), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        nodes.exitIPTargets.clear();
        controller.status = c.status;
        controller.summary = c.summary;
        FetchExitIPUseCase fetch(nodes, controller);
        const std::optional<ExitIP> ip = runTask(fetch());
        EXPECT_EQ(ip.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(nodes.exitIPTargets, (std::vector<ExitIPTarget>{*c.expected})) << c.name;
        } else {
            EXPECT_TRUE(nodes.exitIPTargets.empty()) << c.name;
        }
    }
}

TEST_F(SmallUseCaseFixture, PinRegionRefusesABadCountryCodeBeforeAnyRequest) {
    PinRegionUseCase pinRegion(nodes);
    for (const std::string bad : {"", "J", "JPN", "J1", "日本", "  "}) {
        try {
            runTask(pinRegion.pinCountry(bad));
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const DomainError& error) {
            EXPECT_EQ(error, DomainError::validation("国家或地区代码不正确"));
        }
    }
    EXPECT_TRUE(nodes.pins.empty());
    runTask(pinRegion.pinCountry("jp"));
    runTask(pinRegion.pinProvince("GD"));
    EXPECT_EQ(nodes.pins, (std::vector<PinTarget>{{PinScope::Country, "JP"}, {PinScope::Province, "GD"}}));
}

TEST_F(SmallUseCaseFixture, PinUnpinAndLoads) {
    PinNodeUseCase pin(nodes);
    EXPECT_EQ(runTask(pin("n7")).nodeId, "n7");
    EXPECT_EQ(nodes.pins, (std::vector<PinTarget>{{PinScope::Node, "n7"}}));
    UnpinNodeUseCase unpin(nodes);
    runTask(unpin());
    EXPECT_EQ(nodes.unpins, 1);
    LoadNodeAreasUseCase areas(nodes);
    runTask(areas("CN"));
    EXPECT_EQ(nodes.areaRequests, (std::vector<std::string>{"CN"}));
}

TEST_F(SmallUseCaseFixture, ObserveHandsOutTheControllersStream) {
    ObserveVPNStatusUseCase observe(controller);
    AsyncStream<VPNStatus> stream = observe();
    controller.stream.yield(VPNStatus::connecting());
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connecting());
}

}  // namespace
}  // namespace qiv
