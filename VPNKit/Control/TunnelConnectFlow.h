#pragma once

#include "DomainKit/DomainError.h"
#include "VPNKit/Runtime/TunnelConnectionStatus.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace qiv {

// Decides, one step at a time, what a controller does while a tunnel it just
// started comes up. A plain value: it never reads a clock, sleeps or touches
// the tunnel; the caller feeds it statuses, elapsed seconds and probe results.
class TunnelConnectFlow {
public:
    // Numbered like the platform's tunnel status; anything above 5 is Invalid.
    using Status = TunnelConnectionStatus;
    static Status statusFromNumber(std::int64_t number);

    struct WaitingForConnection {
        bool sawProgress = false;
        bool operator==(const WaitingForConnection&) const = default;
    };
    struct WaitingToRetryProbe {
        double at = 0;
        bool operator==(const WaitingToRetryProbe&) const = default;
    };
    struct Probing {
        bool operator==(const Probing&) const = default;
    };
    struct AwaitingStop {
        bool operator==(const AwaitingStop&) const = default;
    };
    struct ReadingFailureReason {
        bool operator==(const ReadingFailureReason&) const = default;
    };
    struct Finished {
        bool operator==(const Finished&) const = default;
    };
    using Phase =
        std::variant<WaitingForConnection, WaitingToRetryProbe, Probing, AwaitingStop, ReadingFailureReason, Finished>;

    class Step {
    public:
        enum class Kind { StopAndThrow, Fail, Wait, Probe, ReadFailureReason, Succeed, StopAndCancel };

        static Step stopAndThrow(DomainError error) { return Step(Kind::StopAndThrow, std::move(error)); }
        static Step fail(DomainError error) { return Step(Kind::Fail, std::move(error)); }
        static Step wait() { return Step(Kind::Wait); }
        static Step probe() { return Step(Kind::Probe); }
        static Step readFailureReason() { return Step(Kind::ReadFailureReason); }
        static Step succeed() { return Step(Kind::Succeed); }
        static Step stopAndCancel() { return Step(Kind::StopAndCancel); }

        Kind kind() const { return kind_; }
        // The error of StopAndThrow and Fail.
        const std::optional<DomainError>& error() const { return error_; }

        bool operator==(const Step&) const = default;

    private:
        explicit Step(Kind kind, std::optional<DomainError> error = {}) : kind_(kind), error_(std::move(error)) {}
        Kind kind_;
        std::optional<DomainError> error_;
    };

    static constexpr double defaultConnectTimeout = 30.0;
    static constexpr double defaultStartGracePeriod = 5.0;
    static constexpr double probeRetryInterval = 2.0;
    // Only the node failure lets a connect try another node.
    static DomainError nodeFailure();
    static DomainError timeoutFailure();

    explicit TunnelConnectFlow(double connectTimeout = defaultConnectTimeout,
                               double startGracePeriod = defaultStartGracePeriod,
                               std::optional<double> budgetDeadline = {},
                               std::optional<double> credentialGraceDeadline = {}, double probeDuration = 0);

    // Seconds from the machine's start until the credential grace ends, or
    // nothing when there is no grace left. Times in whole milliseconds.
    static std::optional<double> credentialGraceDeadline(std::int64_t issuedAtMs, std::int64_t credentialGraceSec,
                                                         std::int64_t serverNowMs);

    Step observe(Status status, double elapsed);
    Step probeFinished(const TunnelProbeOutcome& outcome, Status status, double elapsed);
    Step probeUnanswered(Status status, double elapsed);
    Step failureReasonRead(DomainError error);
    // Every step passes through here; cancellation wins over any decision.
    Step resolve(Step step, bool cancelled);
    Step cancel();

    double connectTimeout() const { return connectTimeout_; }
    double startGracePeriod() const { return startGracePeriod_; }
    const std::optional<double>& budgetDeadline() const { return budgetDeadline_; }
    const std::optional<double>& credentialGraceDeadlineValue() const { return credentialGraceDeadline_; }
    double probeDuration() const { return probeDuration_; }
    const Phase& phase() const { return phase_; }
    bool isFinished() const { return std::holds_alternative<Finished>(phase_); }

    bool operator==(const TunnelConnectFlow&) const = default;

private:
    Step finish(Step step);
    bool graceAllowsRetry(double elapsed) const;

    double connectTimeout_;
    double startGracePeriod_;
    std::optional<double> budgetDeadline_;
    std::optional<double> credentialGraceDeadline_;
    double probeDuration_;
    Phase phase_ = WaitingForConnection{};
};

}  // namespace qiv
