#pragma once

// The VPN models over the real use cases, assembled from scripted ports on the
// manual clock: a scripted tunnel (status stream, summary, last reason,
// authorization), a scripted node repository (catalogue, tunnel profiles), a
// recording notifier and the in-memory local store.

#include "DomainKit/VPN/InMemoryVPNLocalStore.h"
#include "DomainKit/VPN/TunnelController.h"
#include "DomainKit/tests/VPNFakes.h"
#include "TestSupport/Settle.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

using namespace std::chrono_literals;

class ScriptedTunnel final : public TunnelController {
public:
    explicit ScriptedTunnel(ManualClock& clock) : clock_(clock) {}

    bool permission = true;
    Nanoseconds permissionDialog{0};
    std::deque<std::optional<DomainError>> connectOutcomes;  // none: it connects
    Nanoseconds connectDelay{0};
    std::vector<std::string> connectedNodes;
    std::optional<ActiveTunnelSummary> summary;
    std::optional<TunnelDisconnectReason> lastReason;
    std::vector<std::string> calls;
    AsyncStream<VPNStatus> statuses;
    AsyncStream<TunnelAuthorizationStatus> authorizations;
    int statusSubscriptions = 0;
    // A successful connect reports the tunnel up on the status stream.
    bool reportsConnected = true;
    std::optional<VPNStatus::Kind> lastReported;

    // A status of the tunnel, as the status stream carries it.
    void report(VPNStatus status) {
        lastReported = status.kind();
        statuses.yield(std::move(status));
    }
    int authorizationSubscriptions = 0;

    QCoro::Task<void> connect(TunnelProfile profile, CancelToken token) override {
        connectedNodes.push_back(profile.node.nodeId);
        co_await waitFor(clock_, connectDelay, token);
        std::optional<DomainError> outcome;
        if (!connectOutcomes.empty()) {
            outcome = connectOutcomes.front();
            connectOutcomes.pop_front();
        }
        if (outcome) throw *outcome;
        // Up: reported as a tunnel does, unless the test already did.
        if (reportsConnected && lastReported != VPNStatus::Kind::Connected) report(VPNStatus::connected(clock_.now()));
    }
    QCoro::Task<bool> hasPermission() override { co_return permission; }
    QCoro::Task<void> requestPermission(CancelToken token) override {
        calls.push_back("requestPermission");
        co_await waitFor(clock_, permissionDialog, token);
        permission = true;
    }
    Nanoseconds disconnectDelay{0};
    QCoro::Task<void> disconnect() override {
        calls.push_back("disconnect");
        lastReported.reset();
        co_await waitFor(clock_, disconnectDelay, {});
    }
    QCoro::Task<void> disconnectAndRemoveConfiguration() override {
        calls.push_back("disconnectAndRemoveConfiguration");
        co_return;
    }
    QCoro::Task<bool> updateActiveProfile(TunnelProfile, std::int64_t) override { co_return false; }
    QCoro::Task<std::optional<ActiveTunnelSummary>> activeTunnelSummary() override {
        std::optional<ActiveTunnelSummary> copy = summary;
        co_return copy;
    }
    QCoro::Task<std::optional<TunnelDisconnectReason>> lastDisconnectReason() override {
        std::optional<TunnelDisconnectReason> copy = lastReason;
        co_return copy;
    }
    QCoro::Task<VPNStatus> currentStatus() override { co_return VPNStatus::connected(clock_.now()); }
    AsyncStream<VPNStatus> statusStream() override {
        ++statusSubscriptions;
        return statuses;
    }
    QCoro::Task<TunnelAuthorizationStatus> authorizationStatus() override { co_return TunnelAuthorizationStatus{}; }
    AsyncStream<TunnelAuthorizationStatus> authorizationUpdates() override {
        ++authorizationSubscriptions;
        return authorizations;
    }
    void openTunnelProgramSettings() override {}

private:
    ManualClock& clock_;
};

class ScriptedNodes final : public NodeRepository {
public:
    explicit ScriptedNodes(ManualClock& clock) : clock_(clock) {}

    using ProfileAnswer = std::variant<TunnelProfile, std::exception_ptr>;
    std::optional<NodeCatalog> catalog = NodeCatalog{};  // none: the load fails
    Nanoseconds catalogDelay{0};
    int catalogLoads = 0;
    std::optional<PinnedScope> pinned;
    int pinFetches = 0;
    std::deque<ProfileAnswer> profiles;
    Nanoseconds profileDelay{0};

    QCoro::Task<NodeCatalog> fetchCatalog(CancelToken token) override {
        ++catalogLoads;
        co_await waitFor(clock_, catalogDelay, token);
        if (!catalog) throw DomainError::network();
        NodeCatalog copy = *catalog;
        co_return copy;
    }
    QCoro::Task<std::optional<PinnedScope>> fetchPinnedScope(CancelToken) override {
        ++pinFetches;
        std::optional<PinnedScope> copy = pinned;
        co_return copy;
    }
    // Pins: recorded; a success becomes the catalogue's pin, as on the backend.
    std::vector<std::optional<PinTarget>> pins;  // none: an unpin
    std::optional<DomainError> pinFailure;
    Nanoseconds pinDelay{0};
    std::optional<NodeAreas> areas = NodeAreas{};  // none: the load fails
    Nanoseconds areasDelay{0};
    int areaLoads = 0;
    std::vector<std::string> exitIPs{"203.0.*.*"};  // answers in turn; the last repeats
    Nanoseconds exitIPDelay{0};
    int exitIPFetches = 0;

    QCoro::Task<PinNodeResult> pin(PinTarget target, CancelToken token) override {
        pins.push_back(target);
        co_await waitFor(clock_, pinDelay, token);
        if (pinFailure) throw *pinFailure;
        PinnedScope scope{target.scope, {}, {}, {}};
        if (target.scope == PinScope::Node) scope.nodeId = target.value;
        if (target.scope == PinScope::Country) scope.countryCode = target.value;
        if (target.scope == PinScope::Province) scope.provinceCode = target.value;
        if (catalog) catalog->pinned = scope;
        co_return PinNodeResult{};
    }
    QCoro::Task<void> unpin(CancelToken token) override {
        pins.push_back(std::nullopt);
        co_await waitFor(clock_, pinDelay, token);
        if (pinFailure) throw *pinFailure;
        if (catalog) {
            catalog->pinned.reset();
            catalog->pinnedNodeId.reset();
        }
    }
    QCoro::Task<NodeAreas> fetchAreas(std::string, CancelToken token) override {
        ++areaLoads;
        co_await waitFor(clock_, areasDelay, token);
        if (!areas) throw DomainError::network();
        NodeAreas copy = *areas;
        co_return copy;
    }
    QCoro::Task<ExitIP> fetchExitIP(ExitIPTarget, CancelToken token) override {
        const std::size_t index = static_cast<std::size_t>(exitIPFetches++);
        co_await waitFor(clock_, exitIPDelay, token);
        ExitIP ip;
        ip.ipMasked = exitIPs.at(std::min(index, exitIPs.size() - 1));
        co_return ip;
    }
    QCoro::Task<ProbeTargets> fetchProbeTargets(CancelToken) override {
        co_return ProbeTargets{{{"n1", "198.51.100.1", 443}}, {}};
    }
    QCoro::Task<TunnelProfile> fetchTunnelProfile(TunnelRequest, std::string, CancelToken token) override {
        co_await waitFor(clock_, profileDelay, token);
        if (profiles.empty()) throw std::logic_error("no scripted tunnel profile");
        ProfileAnswer answer = profiles.front();
        profiles.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&answer)) std::rethrow_exception(*error);
        co_return std::get<TunnelProfile>(answer);
    }

private:
    ManualClock& clock_;
};

class RecordingNotifier final : public VPNNotifying {
public:
    std::vector<VPNNotificationContent> posted;
    std::vector<std::vector<std::string>> removed;
    QCoro::Task<void> post(VPNNotificationContent content) override {
        posted.push_back(std::move(content));
        co_return;
    }
    QCoro::Task<void> removeDelivered(std::vector<std::string> identifiers) override {
        removed.push_back(std::move(identifiers));
        co_return;
    }
};

// What a running tunnel reports, with a place to look its exit IP up.
inline ActiveTunnelSummary runningSummary(std::string nodeId) {
    ActiveTunnelSummary summary;
    summary.nodeId = std::move(nodeId);
    summary.exitIPHost = "ip.example";
    return summary;
}

inline Node nodeOf(std::string id, std::string country = "JP", RouteType route = RouteType::Outbound) {
    Node node;
    node.nodeId = std::move(id);
    node.name = "东京 01";
    node.countryCode = std::move(country);
    node.city = "东京";
    node.routeType = route;
    return node;
}

inline TunnelProfile tunnelProfile(Node node, TunnelProfile::RoutingMode mode = TunnelProfile::RoutingMode::Rule,
                                   TunnelMode match = TunnelMode::Auto) {
    TunnelProfile profile;
    profile.node = std::move(node);
    profile.routing.mode = mode;
    profile.match.mode = match;
    return profile;
}

inline QCoro::Task<void> runToEnd(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    try {
        co_await std::move(task);
    } catch (...) {}
    *done = true;
}

// Starts a task now and leaves it running; the flag turns true when it ends.
inline std::shared_ptr<bool> begin(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    (void)runToEnd(std::move(task), done);
    return done;
}

struct VPNModelFixture : ::testing::Test {
    ManualClock clock;
    FakeAccountRepository account{clock};
    ScriptedNodes nodes{clock};
    FakeTelemetry telemetry;
    FakeProber prober;
    ScriptedTunnel tunnel{clock};
    InMemoryVPNLocalStore store{{}, std::nullopt};
    RecordingNotifier notifier;
    bool withNotifier = true;
    std::unique_ptr<VPNHomeModel> model;
    int attention = 0;
    int windowAttention = 0;
    // What the model's hooks answer, read at each call, so a test may set
    // them after build(); none: the model's default.
    std::function<bool()> isAppActive;
    std::function<bool()> permitsConnection;
    std::function<bool()> isVPNPageInView;
    std::function<bool()> isUserTyping;
    std::function<void(DesignFrame)> navigate;
    // Handed to the VPN services when set.
    std::optional<SpeedtestServices> speedtestServices;

    VPNHomeModel& build() { return build(hooks()); }

    VPNHomeModel& build(VPNModelHooks with) {
        auto services = VPNServices::assemble(account, nodes, telemetry, prober, tunnel, store,
                                              withNotifier ? &notifier : nullptr, nullptr, clock, &clock);
        services.speedtest = speedtestServices;
        model = std::make_unique<VPNHomeModel>(std::move(services), std::move(with));
        // The connection is up only when the tunnel's status says so.
        model->connection().startObserving();
        return *model;
    }

    // Moves the clock in small steps with the event loop running between them.
    void advance(Nanoseconds by, Nanoseconds step = 100ms) {
        settle();
        for (Nanoseconds passed{0}; passed < by; passed += step) {
            clock.advance(step);
            settle();
        }
    }

    const VPNConnectionState& state() const { return model->state(); }
    const VPNNodeChoiceState& places() const { return model->nodeChoice().state(); }

    // The model's time is the manual clock's; its attention is counted and
    // its questions go to the fixture's answers.
    VPNModelHooks hooks() {
        return VPNModelHooks{
            .clock = &clock,
            .sleeper = &clock,
            .requestAttention = [this] { ++attention; },
            .requestWindowAttention = [this] { ++windowAttention; },
            .isAppActive = [this] { return !isAppActive || isAppActive(); },
            .permitsConnection = [this] { return !permitsConnection || permitsConnection(); },
            .isVPNPageInView = [this] { return !isVPNPageInView || isVPNPageInView(); },
            .isUserTyping = [this] { return isUserTyping && isUserTyping(); },
            .navigate =
                [this](DesignFrame frame) {
                    if (navigate) navigate(frame);
                },
        };
    }
};

}  // namespace qiv::test
