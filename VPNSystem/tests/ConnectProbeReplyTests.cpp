// Both controllers read the tunnel's reply to the in-tunnel probe by one rule:
// no reply or one that does not read is no outcome, a probe reply is its
// outcome, any other reply means the tunnel cannot probe. One table of
// replies, and each controller's connect must end the same way on each.

#include "VPNKit/Control/TunnelConnectFlow.h"
#include "VPNSystem/tests/SharedFileRoadTestFixture.h"
#include "VPNSystem/tests/SystemTunnelFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qiv {
namespace {

using namespace std::chrono_literals;

// How a connect ended, as a test sees it from outside.
struct Ending {
    bool succeeded = false;
    std::optional<DomainError> error;
    std::size_t stops = 0;
    bool everyStopNamedItsStart = false;
};

struct ReplyCase {
    const char* name;
    std::optional<Bytes> reply;        // none: nothing comes back within the probe's wait
    std::optional<DomainError> error;  // none: the connect succeeds
};

Bytes encoded(TunnelMessageResponse response) {
    return response.encoded();
}

// The tunnel reports connected at once and answers the probe with `reply`.
Ending connectThroughTheSystemTunnel(const std::optional<Bytes>& reply) {
    test::ControllerRig rig;
    rig.session->replies = {reply ? test::ScriptedReply{*reply, 100ms} : test::silence()};
    Ending ending;
    try {
        test::runTask(rig.controller->connect(rig.profile(), 60s));
        ending.succeeded = true;
    } catch (const DomainError& error) {
        ending.error = error;
    }
    ending.stops = rig.session->stops.size();
    ending.everyStopNamedItsStart =
        std::all_of(rig.session->stops.begin(), rig.session->stops.end(), [](auto stop) { return stop == 1u; });
    return ending;
}

Ending connectThroughTheSharedFileRoad(const std::optional<Bytes>& reply) {
    test::ProviderFixture f;
    f.port.onStart = [&](const std::string& id) {
        f.port.publish(id, TunnelConnectionStatus::Connected, f.clock.now());
    };
    if (reply) f.port.answer = [reply](const TunnelMessage&) { return reply; };  // else held until the wait ends
    test::Attempt attempt;
    auto task = test::runConnect(f.controller, f.profile(), {}, &attempt);
    f.advanceUntilDone(attempt);
    Ending ending;
    EXPECT_TRUE(attempt.done);
    ending.succeeded = attempt.done && !attempt.error;
    ending.error = attempt.errorAs<DomainError>();
    ending.stops = f.port.count("stop");
    ending.everyStopNamedItsStart = f.port.count("stop cfg-1 101") == ending.stops;
    return ending;
}

TEST(ConnectProbeReply, BothControllersReadTheProbeReplyByTheSameRule) {
    const auto node = TunnelConnectFlow::nodeFailure();
    const std::vector<ReplyCase> cases{
        // Silence proves nothing about the node: a failed probe, never a pass.
        {"no reply", std::nullopt, node},
        {"bytes that are no reply", Bytes{'o', 'k'}, node},
        {"probe passed", encoded({TunnelMessageResponse::Probe{TunnelProbeOutcome::passed(30)}}), std::nullopt},
        {"probe failed", encoded({TunnelMessageResponse::Probe{TunnelProbeOutcome::failed()}}), node},
        // Any other reply comes from a tunnel that cannot probe: a connected one will do.
        {"status reply",
         encoded({TunnelMessageResponse::Status{TunnelRuntimeStatus{.engineName = "xray", .engineRunning = true}}}),
         std::nullopt},
        {"engine version reply", encoded({TunnelMessageResponse::EngineVersion{"1.8.4"}}), std::nullopt},
        {"failure reply", encoded(TunnelMessageResponse::failure("busy")), std::nullopt},
        {"reloaded reply", encoded({TunnelMessageResponse::Reloaded{}}), std::nullopt},
    };
    const struct {
        const char* name;
        Ending (*connect)(const std::optional<Bytes>&);
    } controllers[] = {
        {"system tunnel controller", connectThroughTheSystemTunnel},
        {"shared-file controller", connectThroughTheSharedFileRoad},
    };
    for (const auto& controller : controllers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(controller.name) + ": " + c.name);
            const Ending ending = controller.connect(c.reply);
            EXPECT_EQ(ending.succeeded, !c.error);
            EXPECT_EQ(ending.error, c.error);
            EXPECT_EQ(ending.stops, c.error ? 1u : 0u) << "a failed probe stops the tunnel, a passed one leaves it up";
            EXPECT_TRUE(ending.everyStopNamedItsStart);
        }
    }
}

}  // namespace
}  // namespace qiv
