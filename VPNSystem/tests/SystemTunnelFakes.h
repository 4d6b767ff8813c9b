#pragma once

// Scripted stand-ins for everything the system tunnel controller talks to:
// the tunnel session, the VPN configuration store, the configuration service
// and the system's extension control; time is a ManualClock that the
// controller's own sleeps move forward.

#include "CoreKit/Async/OneShot.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/tests/TunnelProfileSamples.h"
#include "VPNSystem/Controller/SystemTunnelController.h"
#include "VPNSystem/Manager/TunnelManagerError.h"

#include <QtCore/QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qiv::test {

using namespace std::chrono_literals;
using Status = TunnelConnectionStatus;

// Each sleep lets the event loop turn once (so other tasks run), then moves
// the clock by exactly the sleep.
class AdvancingSleeper final : public Sleeper {
public:
    explicit AdvancingSleeper(ManualClock& clock) : clock_(clock) {}

    QCoro::Task<void> sleep(Nanoseconds duration, CancelToken token = {}) override {
        token.throwIfCancelled();
        ++sleeps;
        if (onSleep) onSleep(sleeps);
        OneShot<bool> tick(false);
        QTimer::singleShot(0, [tick] { tick.resolve(true); });
        co_await tick.wait();
        token.throwIfCancelled();
        clock_.advance(duration);
    }

    int sleeps = 0;
    std::function<void(int)> onSleep;

private:
    ManualClock& clock_;
};

// A reply to one provider message: how long it takes, and the bytes (none: no answer in time).
struct ScriptedReply {
    std::optional<Bytes> bytes;
    Nanoseconds takes = 500ms;
};

inline ScriptedReply probeReply(TunnelProbeOutcome outcome, Nanoseconds takes = 500ms) {
    return {TunnelMessageResponse{TunnelMessageResponse::Probe{std::move(outcome)}}.encoded(), takes};
}
inline ScriptedReply reply(TunnelMessageResponse response, Nanoseconds takes = 100ms) {
    return {response.encoded(), takes};
}
// No answer: the whole timeout passes.
inline ScriptedReply silence() {
    return {std::nullopt, Nanoseconds::max()};
}

// The tunnel of the one VPN configuration. Each start runs the next script of
// statuses (seconds since that start -> status; the last script repeats). A
// stop with a sequence ends only the tunnel of that start.
class ScriptedSession final : public TunnelSessionControlling {
public:
    using Script = std::vector<std::pair<double, Status>>;

    explicit ScriptedSession(ManualClock& clock, std::vector<std::string>& events) : clock_(clock), events_(events) {}

    Status status() const override {
        ++statusReads;
        if (onStatusRead) onStatusRead(statusReads);
        if (!running) return idle;
        Status now = Status::Connecting;
        const double since = secondsFromDuration(clock_.uptime() - startedAt);
        for (const auto& [at, status] : script)
            if (at <= since) now = status;
        return now;
    }
    std::optional<Date> connectedDate() const override { return connected; }

    QCoro::Task<std::uint64_t> start(TunnelStartOptions options) override {
        events_.push_back("start");
        starts.push_back(std::move(options));
        if (startFails) throw TunnelManagerError(TunnelManagerError::ConnectionFailed, "refused");
        script = scripts.empty() ? Script{{0, Status::Connected}} : scripts.front();
        if (scripts.size() > 1) scripts.pop_front();
        running = true;
        startedAt = clock_.uptime();
        runningSequence = ++lastSequence;
        co_return runningSequence;
    }

    void stop(std::optional<std::uint64_t> startSequence) override {
        events_.push_back("stop");
        stops.push_back(startSequence);
        if (startSequence && *startSequence != runningSequence) return;  // another start's tunnel is gone already
        running = false;
        idle = Status::Disconnected;
    }

    QCoro::Task<std::optional<Bytes>> sendMessage(Bytes message, Nanoseconds timeout) override {
        const auto kind = TunnelMessage::decode(std::span<const std::uint8_t>(message)).kind;
        events_.push_back(kind == TunnelMessage::Kind::Probe ? "probe" : "message");
        messages.push_back(kind);
        timeouts.push_back(timeout);
        if (onMessage) onMessage(messages.size());
        if (messages.size() == 1 && holdFirstMessage) co_await holdFirstMessage->wait();
        ScriptedReply answer = replies.empty() ? ScriptedReply{} : replies.front();
        if (!replies.empty()) replies.pop_front();
        if (answer.bytes && answer.takes <= timeout) {
            clock_.advance(answer.takes);
            co_return answer.bytes;
        }
        clock_.advance(timeout);
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError() override {
        auto error = disconnectError;
        co_return error;
    }

    AsyncStream<TunnelStatus> statusUpdates() override {
        AsyncStream<TunnelStatus> stream;
        updates.push_back(stream);
        return stream;
    }

    // Script.
    std::deque<Script> scripts;
    std::deque<ScriptedReply> replies;
    bool startFails = false;
    std::optional<TunnelSystemError> disconnectError;
    std::optional<Date> connected;
    Status idle = Status::Disconnected;  // when no tunnel of ours runs
    std::function<void(int)> onStatusRead;
    std::function<void(std::size_t)> onMessage;
    std::optional<OneShot<bool>> holdFirstMessage;  // the first message waits until the test resolves it

    // Record.
    bool running = false;
    std::uint64_t runningSequence = 0;
    std::vector<TunnelStartOptions> starts;
    std::vector<std::optional<std::uint64_t>> stops;
    std::vector<TunnelMessage::Kind> messages;
    std::vector<Nanoseconds> timeouts;
    std::vector<AsyncStream<TunnelStatus>> updates;
    mutable int statusReads = 0;

private:
    ManualClock& clock_;
    std::vector<std::string>& events_;
    Script script;
    Nanoseconds startedAt{0};
    std::uint64_t lastSequence = 0;
};

class ScriptedHandle final : public TunnelManagerHandle {
public:
    ScriptedHandle(std::optional<nlohmann::json> configuration, std::shared_ptr<TunnelSessionControlling> session)
        : configuration_(std::move(configuration)), session_(std::move(session)) {}
    std::optional<nlohmann::json> providerConfiguration() const override { return configuration_; }
    std::shared_ptr<TunnelSessionControlling> session() const override { return session_; }

private:
    std::optional<nlohmann::json> configuration_;
    std::shared_ptr<TunnelSessionControlling> session_;
};

class ScriptedManagerStore final : public TunnelManagerStoring {
public:
    ScriptedManagerStore(std::shared_ptr<ScriptedSession> session, std::vector<std::string>& events)
        : session_(std::move(session)), events_(events) {}

    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> loadOwn() override {
        events_.push_back("load");
        ++loads;
        if (loadFails) throw TunnelManagerError(TunnelManagerError::ConfigurationReadWriteFailed, "读不到");
        auto handle = saved;
        co_return handle;
    }
    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> save(std::optional<std::string> serverAddress,
                                                           nlohmann::json providerConfiguration) override {
        events_.push_back("save");
        if (saveFails) throw TunnelManagerError(TunnelManagerError::ConfigurationStale, "过期");
        saves.emplace_back(serverAddress, providerConfiguration);
        std::shared_ptr<TunnelManagerHandle> handle = std::make_shared<ScriptedHandle>(providerConfiguration, session_);
        saved = handle;
        co_return handle;
    }

    void install() { saved = std::make_shared<ScriptedHandle>(nlohmann::json::object(), session_); }

    std::shared_ptr<TunnelManagerHandle> saved;
    bool loadFails = false;
    bool saveFails = false;
    int loads = 0;
    std::vector<std::pair<std::optional<std::string>, nlohmann::json>> saves;

private:
    std::shared_ptr<ScriptedSession> session_;
    std::vector<std::string>& events_;
};

class ScriptedConfigService final : public TunnelConfigDelivering {
public:
    explicit ScriptedConfigService(std::vector<std::string>& events) : events_(events) {}

    QCoro::Task<TunnelConfigDeliveryResult> store(Bytes payload) override {
        events_.push_back("store");
        stored.push_back(std::move(payload));
        if (onStore) onStore();
        if (holdStore) {
            auto hold = *holdStore;
            holdStore.reset();
            co_await hold.wait();
        }
        auto result = storeResult;
        co_return result;
    }
    QCoro::Task<bool> clear() override {
        events_.push_back("clear");
        ++clears;
        const bool answer = confirmsClear;
        co_return answer;
    }

    TunnelConfigDeliveryResult storeResult = TunnelConfigDeliveryResult::stored();
    bool confirmsClear = true;
    std::function<void()> onStore;
    std::optional<OneShot<bool>> holdStore;  // the next store waits until the test resolves it
    std::vector<Bytes> stored;
    int clears = 0;

private:
    std::vector<std::string>& events_;
};

inline const TunnelProgramVersion embeddedVersion{"112", "1.4.0"};

class ApprovedExtensions final : public TunnelProgramControlling {
public:
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{embeddedVersion, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        ++activations;
        co_return TunnelProgramApproval::approved();
    }
    int activations = 0;
};

// A connect running in the background; the test looks at it when it is done.
struct BackgroundConnect {
    bool done = false;
    bool succeeded = false;
    bool cancelled = false;
    std::optional<DomainError> error;

    QCoro::Task<void> run(SystemTunnelController& controller, TunnelProfile profile) {
        try {
            co_await controller.connect(std::move(profile), durationFromSeconds(60.0));
            succeeded = true;
        } catch (const CancelledError&) {
            cancelled = true;
        } catch (const DomainError& e) {
            error = e;
        }
        done = true;
    }
};

// A renewal running in the background.
struct BackgroundRenewal {
    bool done = false;
    bool applied = false;

    QCoro::Task<void> run(SystemTunnelController& controller, TunnelProfile profile, std::int64_t generation) {
        applied = co_await controller.updateActiveProfile(std::move(profile), generation);
        done = true;
    }
};

// A controller over the fakes above, with the application's poll interval.
struct ControllerRig {
    ManualClock clock;
    AdvancingSleeper sleeper{clock};
    std::vector<std::string> events;
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>(clock, events);
    ScriptedManagerStore managers{session, events};
    std::shared_ptr<ScriptedConfigService> service = std::make_shared<ScriptedConfigService>(events);
    ApprovedExtensions programControl;
    InMemoryKeyValueStore settings;
    SettingsPendingClearFlag pendingClear{settings};
    std::unique_ptr<SystemTunnelController> controller = make(service);
    std::vector<QCoro::Task<void>> background;  // tasks a fake started, kept until the test ends

    std::unique_ptr<SystemTunnelController> make(std::shared_ptr<TunnelConfigDelivering> delivery) {
        return std::make_unique<SystemTunnelController>(SystemTunnelController::Collaborators{
            .programControl = programControl,
            .managers = managers,
            .delivery = std::move(delivery),
            .pendingClear = pendingClear,
            .embeddedVersion = embeddedVersion,
            .clock = clock,
            .sleeper = sleeper,
            .serverNow = [this] { return clock.now(); },
            .pollInterval = 200ms,
        });
    }
    // No configuration service: every hand-off goes in the start options.
    void withoutService() { controller = make(nullptr); }

    // A connect that succeeds at once; the tunnel stays connected.
    void connectOnce() {
        session->replies.push_back(probeReply(TunnelProbeOutcome::passed(10)));
        runTask(controller->connect(profile(), durationFromSeconds(60.0)));
    }

    TunnelProfile profile(std::string nodeId = "jp-tokyo-01") const {
        auto p = samples::outboundProfile(TunnelProfile::RoutingMode::Rule);
        p.node.nodeId = std::move(nodeId);
        p.issuedAt = clock.now();
        p.expiresAt = clock.now() + std::chrono::hours(1);
        p.exitIPHost = "ip.example.net";
        return p;
    }
};

}  // namespace qiv::test
