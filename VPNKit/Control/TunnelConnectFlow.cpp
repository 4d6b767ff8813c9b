#include "VPNKit/Control/TunnelConnectFlow.h"

#include <algorithm>

namespace qiv {
namespace {

using Status = TunnelConnectFlow::Status;
using Step = TunnelConnectFlow::Step;
using Kind = TunnelProbeOutcome::Kind;

bool isDown(Status status) {
    return status == Status::Invalid || status == Status::Disconnected;
}
bool isMoving(Status status) {
    return status == Status::Connecting || status == Status::Reasserting || status == Status::Disconnecting;
}

}  // namespace

TunnelConnectFlow::Status TunnelConnectFlow::statusFromNumber(std::int64_t number) {
    return tunnelConnectionStatusFromNumber(number);
}

DomainError TunnelConnectFlow::nodeFailure() {
    return DomainError::tunnelConnectFailed("隧道内连通性探测失败");
}

DomainError TunnelConnectFlow::timeoutFailure() {
    return DomainError::vpnConfigurationFailed("连接超时，请稍后重试");
}

TunnelConnectFlow::TunnelConnectFlow(Nanoseconds connectTimeout, Nanoseconds startGracePeriod,
                                     std::optional<Nanoseconds> budgetDeadline,
                                     std::optional<Nanoseconds> credentialGraceDeadline, Nanoseconds probeDuration)
    : connectTimeout_(connectTimeout),
      startGracePeriod_(std::min(startGracePeriod, connectTimeout)),
      budgetDeadline_(budgetDeadline),
      credentialGraceDeadline_(credentialGraceDeadline),
      probeDuration_(std::max(probeDuration, Nanoseconds::zero())) {}

std::optional<Nanoseconds> TunnelConnectFlow::credentialGraceDeadline(Date issuedAt,
                                                                      std::chrono::seconds credentialGrace,
                                                                      Date serverNow) {
    if (credentialGrace < std::chrono::seconds(1)) return std::nullopt;
    // In milliseconds first: an issue time far from now would not fit in nanoseconds.
    const Milliseconds left = issuedAt - serverNow + credentialGrace;
    if (left < Milliseconds::zero()) return std::nullopt;
    if (left >= std::chrono::duration_cast<Milliseconds>(Nanoseconds::max())) return Nanoseconds::max();
    return left;
}

Step TunnelConnectFlow::finish(Step step) {
    phase_ = Finished{};
    return step;
}

bool TunnelConnectFlow::graceAllowsRetry(Nanoseconds elapsed) const {
    if (!credentialGraceDeadline_ || elapsed > *credentialGraceDeadline_) return false;
    return !budgetDeadline_ || elapsed + probeRetryInterval + probeDuration_ <= *budgetDeadline_;
}

Step TunnelConnectFlow::observe(Status status, Nanoseconds elapsed) {
    if (const auto* waiting = std::get_if<WaitingForConnection>(&phase_)) {
        if (isMoving(status)) {
            if (elapsed >= connectTimeout_) return finish(Step::stopAndThrow(timeoutFailure()));
            phase_ = WaitingForConnection{true};
            return Step::wait();
        }
        if (status == Status::Connected) {
            phase_ = Probing{};
            return Step::probe();
        }
        if (waiting->sawProgress || elapsed >= startGracePeriod_) {
            phase_ = ReadingFailureReason{};
            return Step::readFailureReason();
        }
        return Step::wait();
    }
    if (const auto* retry = std::get_if<WaitingToRetryProbe>(&phase_)) {
        if (isDown(status)) {
            phase_ = ReadingFailureReason{};
            return Step::readFailureReason();
        }
        if (budgetDeadline_ && *budgetDeadline_ <= elapsed) return finish(Step::stopAndThrow(nodeFailure()));
        if (elapsed < retry->at) return Step::wait();
        phase_ = Probing{};
        return Step::probe();
    }
    if (std::holds_alternative<Probing>(phase_)) {
        if (!isDown(status)) return Step::wait();
        phase_ = ReadingFailureReason{};
        return Step::readFailureReason();
    }
    if (std::holds_alternative<AwaitingStop>(phase_)) {
        if (isDown(status)) {
            phase_ = ReadingFailureReason{};
            return Step::readFailureReason();
        }
        if (status == Status::Connected) {
            phase_ = Probing{};
            return Step::probe();
        }
        if (elapsed >= connectTimeout_) return finish(Step::stopAndThrow(timeoutFailure()));
        return Step::wait();
    }
    return Step::wait();
}

Step TunnelConnectFlow::probeFinished(const TunnelProbeOutcome& outcome, Status status, Nanoseconds elapsed) {
    if (!std::holds_alternative<Probing>(phase_)) return Step::wait();
    if (isDown(status)) {
        phase_ = ReadingFailureReason{};
        return Step::readFailureReason();
    }
    if (status == Status::Connecting || status == Status::Disconnecting) {
        phase_ = AwaitingStop{};
        return Step::wait();
    }
    switch (outcome.kind()) {
        case Kind::Passed:
        case Kind::Unsupported: return finish(Step::succeed());
        case Kind::HandshakeFailed:
        case Kind::Unreachable:
        case Kind::Failed: return finish(Step::stopAndThrow(nodeFailure()));
        case Kind::Interrupted: phase_ = AwaitingStop{}; return Step::wait();
        case Kind::Rejected:
            if (graceAllowsRetry(elapsed)) {
                phase_ = WaitingToRetryProbe{elapsed + probeRetryInterval};
                return Step::wait();
            }
            return finish(Step::stopAndThrow(nodeFailure()));
    }
    return finish(Step::stopAndThrow(nodeFailure()));
}

Step TunnelConnectFlow::probeUnanswered(Status status, Nanoseconds elapsed) {
    if (!std::holds_alternative<Probing>(phase_)) return Step::wait();
    if (budgetDeadline_ && *budgetDeadline_ <= elapsed && !isDown(status))
        return finish(Step::stopAndThrow(timeoutFailure()));
    // Silence from a connected tunnel proves nothing about the node: it is a
    // failed probe, never a pass (a reply saying "unsupported" is the pass).
    return probeFinished(status == Status::Connected ? TunnelProbeOutcome::failed() : TunnelProbeOutcome::interrupted(),
                         status, elapsed);
}

Step TunnelConnectFlow::startEnded() {
    if (std::holds_alternative<ReadingFailureReason>(phase_) || isFinished()) return Step::wait();
    phase_ = ReadingFailureReason{};
    return Step::readFailureReason();
}

Step TunnelConnectFlow::failureReasonRead(DomainError error) {
    if (!std::holds_alternative<ReadingFailureReason>(phase_)) return Step::wait();
    return finish(Step::fail(std::move(error)));
}

Step TunnelConnectFlow::resolve(Step step, bool cancelled) {
    if (!cancelled || step.kind() == Step::Kind::StopAndCancel) return step;
    return finish(Step::stopAndCancel());
}

Step TunnelConnectFlow::cancel() {
    return finish(Step::stopAndCancel());
}

}  // namespace qiv
