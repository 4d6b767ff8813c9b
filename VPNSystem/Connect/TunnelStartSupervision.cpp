#include "VPNSystem/Connect/TunnelStartSupervision.h"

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

std::string describe(const std::optional<TunnelProbeOutcome>& outcome) {
    return outcome ? outcome->toJSON(false).dump() : std::string("无应答");
}

}  // namespace

QCoro::Task<std::optional<TunnelProbeOutcome>> TunnelStartSupervision::requestProbe(TunnelSessionControlling& session,
                                                                                    double timeoutSeconds) {
    Bytes request;
    try {
        request = TunnelMessage{TunnelMessage::Kind::Probe}.encoded();
    } catch (...) {
        co_return TunnelProbeOutcome::unsupported();
    }
    const auto timeout = durationFromSeconds(timeoutSeconds);
    const auto reply = co_await session.sendMessage(std::move(request), timeout);
    if (!reply) co_return std::nullopt;
    std::optional<TunnelMessageResponse> response;
    try {
        response = TunnelMessageResponse::decode(std::span<const std::uint8_t>(*reply));
    } catch (...) {
        co_return std::nullopt;
    }
    if (const auto* probe = std::get_if<TunnelMessageResponse::Probe>(&response->value)) co_return probe->outcome;
    // A tunnel that answers with anything else cannot probe.
    co_return TunnelProbeOutcome::unsupported();
}

QCoro::Task<void> TunnelStartSupervision::run(Attempt attempt, Environment environment) {
    auto& session = *attempt.session;
    auto& clock = environment.clock;

    const auto flowStart = clock.uptime();
    const double elapsedBeforeStart = secondsFromDuration(flowStart - attempt.startedAt);
    // Staging and the start request come out of the same limit, yet the tunnel always gets a second.
    const double budget = std::max(attempt.timeLimit - elapsedBeforeStart, 1.0);
    const auto probe = effectiveProbe(attempt.profile);
    const double probeDuration = TunnelProbe::messageTimeout(probe).count();
    const auto serverTime = environment.serverNow();
    const auto graceDeadline = TunnelConnectFlow::credentialGraceDeadline(
        unixMilliseconds(attempt.profile.issuedAt), probe.credentialGraceSec, unixMilliseconds(serverTime));

    TunnelConnectFlow flow(std::min(budget, TunnelConnectFlow::defaultConnectTimeout),
                           TunnelConnectFlow::defaultStartGracePeriod, budget, graceDeadline, probeDuration);
    const auto elapsed = [&] { return secondsFromDuration(clock.uptime() - flowStart); };
    const auto cancelled = [&] {
        return attempt.cancel.isCancelled() || (attempt.isSuperseded && attempt.isSuperseded());
    };
    // Only this attempt's tunnel: a newer attempt may already have started its own.
    const auto stopOwnTunnel = [&] { session.stop(attempt.startSequence); };

    auto step = flow.observe(session.status(), 0);
    while (true) {
        step = flow.resolve(step, cancelled());
        switch (step.kind()) {
            case TunnelConnectFlow::Step::Kind::StopAndThrow:
                qCCritical(Log::vpn()) << "连接失败，停止隧道：" << step.error()->code().c_str();
                stopOwnTunnel();
                throw *step.error();
            case TunnelConnectFlow::Step::Kind::Fail:
                qCCritical(Log::vpn()) << "隧道未能建立：" << step.error()->userMessage().c_str();
                throw *step.error();
            case TunnelConnectFlow::Step::Kind::Wait: {
                bool slept = true;
                try {
                    co_await environment.sleeper.sleep(environment.pollInterval, attempt.cancel);
                } catch (const CancelledError&) {
                    slept = false;
                }
                if (!slept) {
                    step = flow.cancel();
                    break;
                }
                const auto status = session.status();
                step = flow.observe(status, elapsed());
                break;
            }
            case TunnelConnectFlow::Step::Kind::Probe: {
                const double timeout = std::max(1.0, std::min(budget - elapsed(), probeDuration));
                const auto outcome = co_await requestProbe(session, timeout);
                qCInfo(Log::vpn()) << "隧道内探测结果：" << describe(outcome).c_str();
                const double at = elapsed();
                const auto status = session.status();
                step = outcome ? flow.probeFinished(*outcome, status, at) : flow.probeUnanswered(status, at);
                break;
            }
            case TunnelConnectFlow::Step::Kind::ReadFailureReason: {
                const auto error = co_await session.lastDisconnectError();
                step = flow.failureReasonRead(TunnelFailureClassifier::classifyFailedStart(error));
                break;
            }
            case TunnelConnectFlow::Step::Kind::Succeed: co_return;
            case TunnelConnectFlow::Step::Kind::StopAndCancel: stopOwnTunnel(); throw CancelledError();
        }
    }
}

}  // namespace qiv
