#pragma once

// Scripted ports for the VPN use cases: each records what it was asked and
// answers from a queue; a delay is a sleep on the test's ManualClock.

#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/ConnectInteraction.h"
#include "DomainKit/VPN/LatencyProbing.h"
#include "DomainKit/VPN/NodeRepository.h"
#include "DomainKit/VPN/PinnedScopeCache.h"
#include "DomainKit/VPN/VPNController.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qiv::test {

using namespace std::chrono_literals;

inline TunnelProfile profileFor(std::string nodeId, TunnelMode mode = TunnelMode::Auto) {
    TunnelProfile profile;
    profile.node.nodeId = std::move(nodeId);
    profile.match.mode = mode;
    return profile;
}

inline QCoro::Task<void> waitFor(ManualClock& clock, Nanoseconds delay, CancelToken token) {
    if (delay > Nanoseconds::zero()) co_await clock.sleep(delay, std::move(token));
    token.throwIfCancelled();
}

class FakeAccountRepository final : public AccountRepository {
public:
    explicit FakeAccountRepository(ManualClock& clock) : clock_(clock) {}
    std::deque<std::string> uids{"u1"};
    Nanoseconds delay{0};
    int calls = 0;
    std::optional<DomainError> failure;  // thrown by every load while set

    QCoro::Task<UserProfile> fetchProfile(CancelToken token) override {
        ++calls;
        co_await waitFor(clock_, delay, token);
        if (failure) throw *failure;
        UserProfile profile;
        profile.uid = uids.front();
        if (uids.size() > 1) uids.pop_front();
        co_return profile;
    }
    QCoro::Task<DeviceList> listDevices(CancelToken) override { throw std::logic_error("unused"); }
    QCoro::Task<void> kickDevice(std::string, CancelToken) override { throw std::logic_error("unused"); }
    QCoro::Task<UserProfile> bindEmail(std::string, std::string, std::optional<std::string>, CancelToken) override {
        throw std::logic_error("unused");
    }
    QCoro::Task<void> sendEmailBindCode(std::string, CancelToken) override { throw std::logic_error("unused"); }
    QCoro::Task<void> changePassword(std::string, std::string, CancelToken) override {
        throw std::logic_error("unused");
    }
    QCoro::Task<AccountDeletionStatus> deleteAccount() override { throw std::logic_error("unused"); }
    QCoro::Task<AccountDeletionStatus> confirmPendingDeletion(CancelToken) override {
        throw std::logic_error("unused");
    }
    QCoro::Task<bool> hasPendingDeletion() override { throw std::logic_error("unused"); }
    QCoro::Task<std::optional<AccountDeletionNotice>> takeDeletionNotice() override {
        throw std::logic_error("unused");
    }
    QCoro::Task<std::optional<std::string>> currentAccountId() override { throw std::logic_error("unused"); }

private:
    ManualClock& clock_;
};

class FakeNodeRepository final : public NodeRepository {
public:
    explicit FakeNodeRepository(ManualClock& clock) : clock_(clock) {}

    using PinAnswer = std::variant<std::optional<PinnedScope>, std::exception_ptr>;
    using ProfileAnswer = std::variant<TunnelProfile, std::exception_ptr>;

    PinAnswer pinAnswer = std::optional<PinnedScope>{};
    std::deque<ProfileAnswer> profiles;
    ProbeTargets probeTargets{{{"n1", "198.51.100.1", 443}, {"n2", "198.51.100.2", 443}}, {}};
    std::optional<DomainError> probeTargetsError;
    Nanoseconds pinDelay{0};
    Nanoseconds profileDelay{0};
    int pinFetches = 0;
    int probeTargetFetches = 0;
    std::vector<std::pair<TunnelRequest, std::string>> profileRequests;
    std::vector<PinTarget> pins;
    std::vector<ExitIPTarget> exitIPTargets;
    int unpins = 0;
    std::vector<std::string> areaRequests;

    QCoro::Task<NodeCatalog> fetchCatalog(CancelToken) override { co_return NodeCatalog{}; }
    QCoro::Task<std::optional<PinnedScope>> fetchPinnedScope(CancelToken token) override {
        ++pinFetches;
        co_await waitFor(clock_, pinDelay, token);
        if (auto* error = std::get_if<std::exception_ptr>(&pinAnswer)) std::rethrow_exception(*error);
        // A copy: co_return of an lvalue may move from it.
        std::optional<PinnedScope> pin = std::get<0>(pinAnswer);
        co_return pin;
    }
    QCoro::Task<PinNodeResult> pin(PinTarget target, CancelToken) override {
        pins.push_back(target);
        PinNodeResult result;
        result.node.nodeId = target.value;
        co_return result;
    }
    QCoro::Task<void> unpin(CancelToken) override {
        ++unpins;
        co_return;
    }
    QCoro::Task<NodeAreas> fetchAreas(std::string countryCode, CancelToken) override {
        areaRequests.push_back(countryCode);
        co_return NodeAreas{};
    }
    QCoro::Task<ExitIP> fetchExitIP(ExitIPTarget target, CancelToken) override {
        exitIPTargets.push_back(target);
        ExitIP ip;
        ip.ipMasked = "203.0.*.*";
        co_return ip;
    }
    QCoro::Task<ProbeTargets> fetchProbeTargets(CancelToken) override {
        ++probeTargetFetches;
        if (probeTargetsError) throw *probeTargetsError;
        ProbeTargets targets = probeTargets;
        co_return targets;
    }
    QCoro::Task<TunnelProfile> fetchTunnelProfile(TunnelRequest request, std::string accountId,
                                                  CancelToken token) override {
        profileRequests.emplace_back(request, accountId);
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

class FakeVPNController final : public VPNController {
public:
    explicit FakeVPNController(ManualClock& clock) : clock_(clock) {}

    bool permission = true;
    Nanoseconds permissionDialog{0};
    std::optional<DomainError> permissionError;
    int permissionRequests = 0;
    // One per connect, in order; none: it connects.
    std::deque<std::optional<DomainError>> connectOutcomes;
    Nanoseconds connectDelay{0};
    std::vector<std::string> connectedNodes;
    std::vector<std::optional<std::string>> connectedAccounts;
    std::vector<Nanoseconds> timeLimits;
    VPNStatus status = VPNStatus::disconnected();
    std::optional<ActiveTunnelSummary> summary;
    std::vector<std::string> calls;
    AsyncStream<VPNStatus> stream;

    QCoro::Task<void> connect(TunnelProfile profile, CancelToken token) override {
        co_await connect(std::move(profile), Nanoseconds::max(), std::move(token));
    }
    QCoro::Task<void> connect(TunnelProfile profile, Nanoseconds timeLimit, CancelToken token) override {
        connectedNodes.push_back(profile.node.nodeId);
        connectedAccounts.push_back(profile.accountId);
        timeLimits.push_back(timeLimit);
        co_await waitFor(clock_, connectDelay, token);
        std::optional<DomainError> outcome;
        if (!connectOutcomes.empty()) {
            outcome = connectOutcomes.front();
            connectOutcomes.pop_front();
        }
        if (outcome) throw *outcome;
    }
    QCoro::Task<bool> hasPermission() override { co_return permission; }
    QCoro::Task<void> requestPermission(CancelToken token) override {
        ++permissionRequests;
        co_await waitFor(clock_, permissionDialog, token);
        if (permissionError) throw *permissionError;
    }
    QCoro::Task<void> disconnect() override {
        calls.push_back("disconnect");
        co_return;
    }
    QCoro::Task<void> disconnectAndRemoveConfiguration() override {
        calls.push_back("disconnectAndRemoveConfiguration");
        co_return;
    }
    // The tunnel takes a renewal only for the generation it runs.
    std::int64_t runningGeneration = 0;
    std::vector<std::pair<std::string, std::int64_t>> updates;
    std::vector<std::optional<std::string>> updatedAccounts;
    QCoro::Task<bool> updateActiveProfile(TunnelProfile profile, std::int64_t generation) override {
        updates.emplace_back(profile.node.nodeId, generation);
        updatedAccounts.push_back(profile.accountId);
        co_return generation == runningGeneration;
    }
    QCoro::Task<std::optional<ActiveTunnelSummary>> activeTunnelSummary() override {
        std::optional<ActiveTunnelSummary> copy = summary;
        co_return copy;
    }
    QCoro::Task<std::optional<TunnelDisconnectReason>> lastDisconnectReason() override { co_return std::nullopt; }
    QCoro::Task<VPNStatus> currentStatus() override {
        calls.push_back("currentStatus");
        VPNStatus copy = status;
        co_return copy;
    }
    AsyncStream<VPNStatus> statusStream() override { return stream; }

private:
    ManualClock& clock_;
};

class FakeProber final : public LatencyProbing {
public:
    std::vector<LatencyHint> hints{{"n1", 30}, {"n2", 10}};
    int probes = 0;
    QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget>) override {
        ++probes;
        std::vector<LatencyHint> copy = hints;
        co_return copy;
    }
};

class FakeTelemetry final : public TelemetryRepository {
public:
    std::vector<TelemetryEvent> events;
    QCoro::Task<void> track(TelemetryEvent event) override {
        events.push_back(std::move(event));
        co_return;
    }
    QCoro::Task<void> flush() override { co_return; }
};

class FakePinnedScopeCache final : public PinnedScopeCache {
public:
    std::map<std::string, CachedPinnedScope> stored;
    int reads = 0;
    int saves = 0;
    QCoro::Task<std::optional<CachedPinnedScope>> read(std::string accountId) override {
        ++reads;
        const auto found = stored.find(accountId);
        if (found == stored.end()) co_return std::nullopt;
        CachedPinnedScope copy = found->second;
        co_return copy;
    }
    QCoro::Task<void> save(std::string accountId, std::optional<PinnedScope> scope) override {
        ++saves;
        stored[accountId] = CachedPinnedScope{std::move(scope)};
        co_return;
    }
    QCoro::Task<void> clear() override {
        stored.clear();
        co_return;
    }
};

class FakeInteraction final : public ConnectInteraction {
public:
    explicit FakeInteraction(ManualClock& clock) : clock_(clock) {}
    bool answer = true;
    Nanoseconds answerAfter{0};
    int prompts = 0;
    std::vector<ConnectStage> stages;

    QCoro::Task<bool> confirmVPNPermissionPrompt(CancelToken token) override {
        ++prompts;
        co_await waitFor(clock_, answerAfter, token);
        co_return answer;
    }
    void onStage(const ConnectStage& stage) override { stages.push_back(stage); }

private:
    ManualClock& clock_;
};

// A task started now and left running; its outcome is read once `done`.
template <class T>
struct Started {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<Started<T>> started) {
    try {
        started->value = co_await std::move(task);
    } catch (...) {
        started->error = std::current_exception();
    }
    started->done = true;
}

template <class T>
std::shared_ptr<Started<T>> start(QCoro::Task<T> task) {
    auto started = std::make_shared<Started<T>>();
    (void)keep(std::move(task), started);
    return started;
}

// Moves the clock a second at a time, letting the event loop run between
// steps, until the task ends or `limit` has passed.
template <class T>
void advanceUntilDone(ManualClock& clock, const Started<T>& started, Nanoseconds limit = 600s) {
    for (Nanoseconds passed{0}; !started.done && passed < limit; passed += 1s) {
        spinUntil([] { return false; }, std::chrono::milliseconds(1));
        clock.advance(1s);
    }
    spinUntil([&] { return started.done; }, std::chrono::milliseconds(200));
}

// The DomainError a finished task threw; none when it threw something else or nothing.
template <class T>
std::optional<DomainError> domainErrorOf(const Started<T>& started) {
    if (!started.error) return std::nullopt;
    try {
        std::rethrow_exception(started.error);
    } catch (const DomainError& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

template <class T>
bool wasCancelled(const Started<T>& started) {
    if (!started.error) return false;
    try {
        std::rethrow_exception(started.error);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace qiv::test
