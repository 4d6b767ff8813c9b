#pragma once

#include "TestSupport/ManualClock.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNKit/tests/TunnelProfileSamples.h"
#include "VPNSystem/SharedFileRoad/SharedFileVPNController.h"
#include "VPNSystem/tests/SharedFileRoadScriptedPort.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>

namespace qiv::test {

inline const std::string ownBundle = "com.veltrasso.client.tunnel";
inline const std::string otherBundle = "com.other.vpn.tunnel";

inline LoadedTunnelConfiguration record(std::string id, std::optional<std::string> bundle,
                                        TunnelConnectionStatus status = TunnelConnectionStatus::Disconnected) {
    LoadedTunnelConfiguration r;
    r.configuration.identifier = std::move(id);
    if (bundle) r.configuration.protocolConfiguration = {*bundle, "vpn.example", nlohmann::json{{"keep", 1}}, true};
    r.configuration.localizedDescription = "别人的 VPN";
    r.status = {status, std::nullopt};
    return r;
}

// One connect's end, as the test sees it.
struct Attempt {
    bool done = false;
    std::exception_ptr error;

    template <class E>
    std::optional<E> errorAs() const {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {}
        return std::nullopt;
    }
};

inline QCoro::Task<void> runConnect(std::shared_ptr<SharedFileVPNController> controller, TunnelProfile profile,
                                    CancelToken token, Attempt* attempt) {
    try {
        co_await controller->connect(std::move(profile), std::move(token));
    } catch (...) {
        attempt->error = std::current_exception();
    }
    attempt->done = true;
}

struct ProviderFixture {
    ManualClock clock;
    SharedFileRoadScriptedPort port;
    TemporaryFolder folder;
    Nanoseconds serverAhead{0};
    std::shared_ptr<SharedFileVPNController> controller = SharedFileVPNController::make(
        {port, clock, clock, [this] { return clock.now() + std::chrono::duration_cast<Date::duration>(serverAhead); }},
        ownBundle, folder.path(), XrayConfigBuilder::LogLevel::Warning);

    ~ProviderFixture() {
        port.releaseHeldReplies();
        controller.reset();
    }

    TunnelProfile profile() const {
        TunnelProfile p = samples::outboundProfile(TunnelProfile::RoutingMode::Rule);
        p.exitIPHost = "ip.example.net";
        p.issuedAt = serverNow();
        p.expiresAt = serverNow() + std::chrono::hours(1);
        return p;
    }
    Date serverNow() const { return clock.now() + std::chrono::duration_cast<Date::duration>(serverAhead); }

    // The tunnel comes up at start and the probe passes.
    void tunnelComesUp() {
        port.onStart = [this](const std::string& id) {
            port.publish(id, TunnelConnectionStatus::Connecting);
            port.publish(id, TunnelConnectionStatus::Connected, clock.now());
        };
        port.replyWith({TunnelMessageResponse::Probe{TunnelProbeOutcome::passed(42)}});
    }

    // Moves the clock in poll steps until the attempt ends or `limit` passed.
    void advanceUntilDone(const Attempt& attempt, std::chrono::milliseconds limit = std::chrono::seconds(90)) {
        for (std::chrono::milliseconds spent{0}; !attempt.done && spent < limit;
             spent += SharedFileVPNController::pollInterval) {
            clock.advance(SharedFileVPNController::pollInterval);
        }
    }
};

}  // namespace qiv::test
