#include "VPNSystem/Connect/TunnelStartSupervision.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Log.h"
#include "DomainKit/VPN/TunnelProbeParameters.h"
#include "VPNKit/Control/TunnelConnectFlow.h"
#include "VPNKit/Runtime/TunnelFailureClassifier.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/Runtime/TunnelProbe.h"

#include <algorithm>
#include <chrono>

namespace qiv {
namespace {

using Step = TunnelConnectFlow::Step;

constexpr Nanoseconds leastWait = std::chrono::seconds(1);

QString describe(const std::optional<TunnelProbeOutcome>& outcome) {
    return outcome ? QString::fromStdString(outcome->toJSON(false).dump()) : QStringLiteral("无应答");
}

bool isDown(TunnelConnectionStatus status) {
    return status == TunnelConnectionStatus::Invalid || status == TunnelConnectionStatus::Disconnected;
}

// The newest status the session's stream gave, and the wait it ends early.
struct StatusWatch {
    std::optional<TunnelStatus> latest;
    std::optional<OneShot<bool>> changed;
};

// Holds only what it shares, so it ends on its own once the stream is cancelled.
QCoro::Task<void> pump(AsyncStream<TunnelStatus> updates, std::shared_ptr<StatusWatch> watch) {
    while (auto status = co_await updates.next()) {
        watch->latest = std::move(*status);
        if (watch->changed) std::exchange(watch->changed, std::nullopt)->resolve(true);
    }
}

// Ends the stream with the supervision, however it ends.
struct StreamEnd {
    std::optional<AsyncStream<TunnelStatus>> updates;
    ~StreamEnd() {
        if (updates) updates->cancel();
    }
};

}  // namespace

QCoro::Task<std::optional<TunnelProbeOutcome>> TunnelStartSupervision::requestProbe(TunnelSessionControlling& session,
                                                                                    Nanoseconds timeout) {
    Bytes request;
    try {
        request = TunnelMessage{TunnelMessage::Kind::Probe}.encoded();
    } catch (...) {
        co_return TunnelProbeOutcome::unsupported();
    }
    const auto reply = co_await session.sendMessage(std::move(request), timeout);
    if (!reply) co_return std::nullopt;
    std::optional<TunnelMessageResponse> response;
    try {
        response = TunnelMessageResponse::decode(std::span<const std::uint8_t>(*reply));
    } catch (...) {
        co_return std::nullopt;  // not a message: as good as no answer
    }
    if (const auto* probe = std::get_if<TunnelMessageResponse::Probe>(&response->value)) co_return probe->outcome;
    // A tunnel that answers with anything else cannot probe.
    co_return TunnelProbeOutcome::unsupported();
}

QCoro::Task<void> TunnelStartSupervision::run(Attempt attempt, Environment environment) {
    auto& session = *attempt.session;
    auto& clock = environment.clock;
    const auto& policy = attempt.policy;

    const auto flowStart = clock.uptime();
    // Staging and the start request come out of the same limit.
    Nanoseconds budget = attempt.timeLimit - (flowStart - attempt.startedAt);
    if (policy.leastBudget) budget = std::max(budget, *policy.leastBudget);
    const auto connectWait = std::max(std::min(budget, TunnelConnectFlow::defaultConnectTimeout), leastWait);
    const auto probe = effectiveProbe(attempt.profile);
    const auto probeDuration = std::chrono::round<Nanoseconds>(TunnelProbe::messageTimeout(probe));
    const auto graceDeadline = TunnelConnectFlow::credentialGraceDeadline(
        attempt.profile.issuedAt, std::chrono::seconds(probe.credentialGraceSec), environment.serverNow());

    // The flow cuts the start grace to the connect wait.
    TunnelConnectFlow flow(connectWait, TunnelConnectFlow::defaultStartGracePeriod, budget, graceDeadline,
                           probeDuration);
    const auto elapsed = [&] { return clock.uptime() - flowStart; };
    const auto cancelled = [&] {
        return attempt.cancel.isCancelled() || (attempt.isSuperseded && attempt.isSuperseded());
    };
    // Only this attempt's tunnel: a newer attempt may already have started its own.
    const auto stopOwnTunnel = [&] { session.stop(attempt.startSequence); };

    const StreamEnd streamEnd{attempt.updates};
    std::shared_ptr<StatusWatch> watch;
    if (attempt.updates) {
        watch = std::make_shared<StatusWatch>();
        (void)pump(*attempt.updates, watch);
    }
    // The program's word on this very start, when its stream gave one.
    const auto ownStatus = [&]() -> const TunnelStatus* {
        if (!watch || !watch->latest || watch->latest->startSequence != attempt.startSequence) return nullptr;
        return &*watch->latest;
    };
    // The stream's newest word is fresher than a read of the session.
    const auto currentStatus = [&] { return watch && watch->latest ? watch->latest->status : session.status(); };
    const auto observeNow = [&](Nanoseconds at) {
        if (const auto* own = ownStatus(); own && isDown(own->status)) return flow.startEnded();
        return flow.observe(currentStatus(), at);
    };

    auto step = observeNow(Nanoseconds::zero());
    while (true) {
        step = flow.resolve(std::move(step), cancelled());
        switch (step.kind()) {
            case Step::Kind::StopAndThrow: {
                const DomainError error = *step.error();
                qCCritical(Log::vpn()).noquote()
                    << QStringLiteral("连接失败，停止隧道：%1").arg(QString::fromStdString(error.code()));
                stopOwnTunnel();
                throw error;
            }
            case Step::Kind::Fail: {
                const DomainError error = *step.error();
                qCCritical(Log::vpn()).noquote()
                    << QStringLiteral("隧道未能建立：%1").arg(QString::fromStdString(error.userMessage()));
                throw error;
            }
            case Step::Kind::Wait: {
                bool interrupted = false;
                if (watch) {
                    // A status change ends the wait early; the poll is the fallback.
                    OneShot<bool> changed(false);
                    watch->changed = changed;
                    (void)co_await withDeadline(environment.sleeper, environment.pollInterval, changed, false,
                                                attempt.cancel);
                    watch->changed.reset();
                    interrupted = attempt.cancel.isCancelled();
                } else {
                    interrupted = co_await environment.sleeper.sleepQuietly(environment.pollInterval,
                                                                            attempt.cancel) == SleepOutcome::Cancelled;
                }
                step = interrupted ? flow.cancel() : observeNow(elapsed());
                break;
            }
            case Step::Kind::Probe: {
                const auto timeout = std::max(std::min(budget - elapsed(), probeDuration), leastWait);
                const auto outcome = co_await requestProbe(session, timeout);
                qCInfo(Log::vpn()).noquote() << QStringLiteral("隧道内探测结果：%1").arg(describe(outcome));
                const auto at = elapsed();
                const auto status = currentStatus();
                step = outcome ? flow.probeFinished(*outcome, status, at) : flow.probeUnanswered(status, at);
                break;
            }
            case Step::Kind::ReadFailureReason: {
                // The reason that came with this start's end is the one to read.
                const auto* own = ownStatus();
                const auto error = own && isDown(own->status) && own->disconnectError
                                       ? own->disconnectError
                                       : co_await session.lastDisconnectError();
                step = flow.failureReasonRead(TunnelFailureClassifier::classifyFailedStart(error));
                break;
            }
            case Step::Kind::Succeed: co_return;
            case Step::Kind::StopAndCancel:
                if (policy.cancelledLine) qCInfo(Log::vpn()).noquote() << QString::fromStdString(*policy.cancelledLine);
                stopOwnTunnel();
                throw CancelledError();
        }
    }
}

}  // namespace qiv
