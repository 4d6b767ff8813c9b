#include "DomainKit/VPN/ConnectVPNUseCase.h"

#include "CoreKit/Async/WithTimeout.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/TunnelModeResolver.h"

#include <QUuid>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace qiv {

// The connect's time: what has passed since the start, less the time the user
// spent answering. Every wait outside the user's runs within what is left.
class ConnectVPNUseCase::Budget {
public:
    Budget(const Clock& clock, Sleeper& sleeper, Nanoseconds limit)
        : clock_(clock), sleeper_(sleeper), limit_(limit), start_(clock.uptime()) {}

    Nanoseconds remaining() const { return limit_ - (clock_.uptime() - start_ - paused_); }

    template <class T>
    QCoro::Task<T> within(std::function<QCoro::Task<T>(CancelToken)> operation, CancelToken token) {
        token.throwIfCancelled();
        const Nanoseconds left = remaining();
        if (left <= Nanoseconds::zero()) throw DomainError::vpnConfigurationFailed(DomainError::connectTimeoutDetail);
        std::exception_ptr failure;
        try {
            co_return co_await withTimeout<T>(sleeper_, left, std::move(operation), token);
        } catch (const TimeoutError&) {
            failure = std::make_exception_ptr(DomainError::vpnConfigurationFailed(DomainError::connectTimeoutDetail));
        }
        std::rethrow_exception(failure);
    }

    // The user's time does not count against the budget.
    template <class T>
    QCoro::Task<T> whileUserAnswers(std::function<QCoro::Task<T>(CancelToken)> operation, CancelToken token) {
        const Nanoseconds began = clock_.uptime();
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation(token);
                paused_ += clock_.uptime() - began;
                co_return;
            } else {
                T value = co_await operation(token);
                paused_ += clock_.uptime() - began;
                co_return value;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        paused_ += clock_.uptime() - began;
        std::rethrow_exception(failure);
    }

private:
    const Clock& clock_;
    Sleeper& sleeper_;
    Nanoseconds limit_;
    Nanoseconds start_;
    Nanoseconds paused_{0};
};

ConnectVPNUseCase::ConnectVPNUseCase(AccountRepository& account, NodeRepository& nodes, VPNController& controller,
                                     LatencyProbing& prober, TelemetryRepository& telemetry,
                                     PinnedScopeCache* pinnedScopeCache, double totalTimeoutSeconds, Sleeper& sleeper,
                                     const Clock& clock)
    : account_(account),
      nodes_(nodes),
      controller_(controller),
      prober_(prober),
      telemetry_(telemetry),
      pinnedScopeCache_(pinnedScopeCache),
      totalTimeoutSeconds_(totalTimeoutSeconds),
      sleeper_(sleeper),
      clock_(clock) {}

QCoro::Task<TunnelProfile> ConnectVPNUseCase::operator()(std::string trigger, bool forceAuto,
                                                         ConnectInteraction* interaction, CancelToken token) {
    const Nanoseconds began = clock_.uptime();
    co_await track(TelemetryEvent::EventType::VpnConnectAttempt, {{TelemetryEvent::PropKey::trigger, trigger}});

    std::exception_ptr failure;
    try {
        TunnelProfile profile = co_await run(trigger, forceAuto, interaction, token);
        const auto durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.uptime() - began);
        co_await track(TelemetryEvent::EventType::VpnConnectSuccess,
                       {{TelemetryEvent::PropKey::trigger, trigger},
                        {TelemetryEvent::PropKey::nodeId, profile.node.nodeId},
                        {TelemetryEvent::PropKey::durationMs, static_cast<std::int64_t>(durationMs.count())},
                        {TelemetryEvent::PropKey::matchMode, std::string(toWire(profile.match.mode))},
                        {TelemetryEvent::PropKey::matchReason, std::string(toWire(profile.match.reason))}});
        co_return profile;
    } catch (const CancelledError&) {
        // Not a failure: nothing to record, and it stays a cancellation.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    const DomainError error = DomainError::wrap(failure);
    co_await track(TelemetryEvent::EventType::VpnConnectFail,
                   {{TelemetryEvent::PropKey::trigger, trigger}, {TelemetryEvent::PropKey::errorCode, error.code()}});
    throw error;
}

QCoro::Task<TunnelProfile> ConnectVPNUseCase::run(std::string trigger, bool forceAuto, ConnectInteraction* interaction,
                                                  CancelToken token) {
    (void)trigger;
    const auto stage = [interaction](const ConnectStage& s) {
        if (interaction) interaction->onStage(s);
    };
    Budget budget(clock_, sleeper_, durationFromSeconds(totalTimeoutSeconds_));
    stage(ConnectStage::preparing(clock_.now()));

    AccountRepository& account = account_;
    UserProfile user =
        co_await budget.within<UserProfile>([&account](CancelToken t) { return account.fetchProfile(t); }, token);
    NodeRepository& nodes = nodes_;
    PinnedScopeCache* cache = pinnedScopeCache_;
    ResolvedTunnelMode mode = co_await budget.within<ResolvedTunnelMode>(
        [user, &nodes, cache, forceAuto](CancelToken t) {
            return TunnelModeResolver::resolve(user, nodes, cache, forceAuto, t);
        },
        token);

    co_await ensurePermission(budget, interaction, token);

    bool fellBackToAuto = false;
    int retries = 0;
    std::vector<std::string> excluded;
    std::optional<std::vector<LatencyHint>> hints;
    for (;;) {
        TunnelRequest request;
        if (mode.mode == TunnelMode::Pinned) {
            request = TunnelRequest::pinned();
        } else {
            // Measured once; a retry's request drops the hints of the excluded nodes.
            if (!hints) hints = co_await measureLatency(budget, token);
            request = TunnelRequest::automatic(excluded, *hints);
        }

        std::optional<TunnelProfile> profile;
        std::optional<DomainError> requestFailure;
        try {
            const std::string uid = user.uid;
            profile = co_await budget.within<TunnelProfile>(
                [&nodes, request, uid](CancelToken t) { return nodes.fetchTunnelProfile(request, uid, t); }, token);
        } catch (const DomainError& error) {
            requestFailure = error;
        }
        // The backend's reply names no account; the profile is the one asked for this account, and the
        // tunnel keeps it so that a renewal can tell whose tunnel runs.
        if (profile && !profile->accountId) profile->accountId = user.uid;
        if (requestFailure) {
            if (mode.mode == TunnelMode::Pinned && requestFailure->kind() == DomainError::Kind::NoPinnedNode &&
                !fellBackToAuto) {
                // The pin is gone on the backend: once more, automatically, for the account as it is now.
                fellBackToAuto = true;
                user = co_await budget.within<UserProfile>(
                    [&account](CancelToken t) { return account.fetchProfile(t); }, token);
                mode = ResolvedTunnelMode{TunnelMode::Auto, std::nullopt};
                continue;
            }
            throw *requestFailure;
        }

        stage(ConnectStage::nodeAssigned(profile->node, profile->routing.mode));
        std::optional<DomainError> startFailure;
        try {
            VPNController& controller = controller_;
            const Nanoseconds timeLimit = budget.remaining();
            const TunnelProfile started = *profile;
            co_await budget.within<void>(
                [&controller, started, timeLimit](CancelToken t) { return controller.connect(started, timeLimit, t); },
                token);
            co_return *profile;
        } catch (const DomainError& error) {
            if (!error.isNodeConnectFailure()) throw;
            startFailure = error;
        }
        if (mode.mode == TunnelMode::Pinned) throw DomainError::pinnedNodeUnreachable();
        if (retries >= maxRetries) throw *startFailure;
        ++retries;
        excluded.push_back(profile->node.nodeId);
        stage(ConnectStage::retrying(retries, maxRetries));
    }
}

QCoro::Task<void> ConnectVPNUseCase::ensurePermission(Budget& budget, ConnectInteraction* interaction,
                                                      CancelToken token) {
    VPNController& controller = controller_;
    const bool granted =
        co_await budget.within<bool>([&controller](CancelToken) { return controller.hasPermission(); }, token);
    if (granted) co_return;
    if (interaction) {
        interaction->onStage(ConnectStage::awaitingUser(ConnectUserStep::PermissionPrompt));
        const bool goOn = co_await budget.whileUserAnswers<bool>(
            [interaction](CancelToken t) { return interaction->confirmVPNPermissionPrompt(t); }, token);
        token.throwIfCancelled();
        if (!goOn) throw CancelledError();
        interaction->onStage(ConnectStage::awaitingUser(ConnectUserStep::SystemPermission));
    }
    co_await budget.whileUserAnswers<void>([&controller](CancelToken t) { return controller.requestPermission(t); },
                                           token);
    token.throwIfCancelled();
    // The permission step is over and the budget runs again: the caller closes
    // what it showed for the step on this stage.
    if (interaction) interaction->onStage(ConnectStage::preparing(clock_.now()));
}

QCoro::Task<std::vector<LatencyHint>> ConnectVPNUseCase::measureLatency(Budget& budget, CancelToken token) {
    NodeRepository& nodes = nodes_;
    LatencyProbing& prober = prober_;
    std::optional<ProbeTargets> targets;
    try {
        targets =
            co_await budget.within<ProbeTargets>([&nodes](CancelToken t) { return nodes.fetchProbeTargets(t); }, token);
    } catch (const DomainError& error) {
        // Hints only help the backend choose; without targets the request goes without them,
        // unless the budget itself has run out.
        if (error.kind() == DomainError::Kind::VpnConfigurationFailed) throw;
    }
    if (!targets || targets->targets.empty()) co_return std::vector<LatencyHint>{};
    const std::vector<ProbeTarget> list = targets->targets;
    co_return co_await budget.within<std::vector<LatencyHint>>(
        [&prober, list](CancelToken) { return prober.probeLatency(list); }, token);
}

QCoro::Task<void> ConnectVPNUseCase::track(TelemetryEvent::EventType type, TelemetryEvent::Props props) {
    try {
        co_await telemetry_.track(TelemetryEvent(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), type,
                                                 clock_.now(), std::nullopt, props));
    } catch (...) {
        // Telemetry never decides the outcome of a connect.
    }
}

}  // namespace qiv
