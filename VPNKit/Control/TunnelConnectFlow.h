#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/DomainError.h"
#include "VPNKit/Runtime/TunnelConnectionStatus.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace qiv {

// Decides, one step at a time, what a controller does while a tunnel it just
// started comes up. A plain value: it never reads a clock, sleeps or touches
// the tunnel; the caller feeds it statuses, elapsed times and probe results.
// Every time is a duration since the machine's start.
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
        Nanoseconds at{0};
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

    static constexpr Nanoseconds defaultConnectTimeout = std::chrono::seconds(30);
    static constexpr Nanoseconds defaultStartGracePeriod = std::chrono::seconds(5);
    static constexpr Nanoseconds probeRetryInterval = std::chrono::seconds(2);
    // Only the node failure lets a connect try another node.
    static DomainError nodeFailure();
    static DomainError timeoutFailure();

    explicit TunnelConnectFlow(Nanoseconds connectTimeout = defaultConnectTimeout,
                               Nanoseconds startGracePeriod = defaultStartGracePeriod,
                               std::optional<Nanoseconds> budgetDeadline = {},
                               std::optional<Nanoseconds> credentialGraceDeadline = {},
                               Nanoseconds probeDuration = Nanoseconds::zero());

    // The time from the machine's start (at `serverNow`) until the credential
    // grace ends, or nothing when there is no grace left.
    static std::optional<Nanoseconds> credentialGraceDeadline(Date issuedAt, std::chrono::seconds credentialGrace,
                                                              Date serverNow);

    Step observe(Status status, Nanoseconds elapsed);
    Step probeFinished(const TunnelProbeOutcome& outcome, Status status, Nanoseconds elapsed);
    Step probeUnanswered(Status status, Nanoseconds elapsed);
    Step failureReasonRead(DomainError error);
    // The tunnel program reported this very start's tunnel down: not a status
    // left from before the start, so there is no start grace to wait out.
    Step startEnded();
    // Every step passes through here; cancellation wins over any decision.
    Step resolve(Step step, bool cancelled);
    Step cancel();

    Nanoseconds connectTimeout() const { return connectTimeout_; }
    Nanoseconds startGracePeriod() const { return startGracePeriod_; }
    const std::optional<Nanoseconds>& budgetDeadline() const { return budgetDeadline_; }
    const std::optional<Nanoseconds>& credentialGraceDeadlineValue() const { return credentialGraceDeadline_; }
    Nanoseconds probeDuration() const { return probeDuration_; }
    const Phase& phase() const { return phase_; }
    bool isFinished() const { return std::holds_alternative<Finished>(phase_); }

    bool operator==(const TunnelConnectFlow&) const = default;

private:
    Step finish(Step step);
    bool graceAllowsRetry(Nanoseconds elapsed) const;

    Nanoseconds connectTimeout_;
    Nanoseconds startGracePeriod_;
    std::optional<Nanoseconds> budgetDeadline_;
    std::optional<Nanoseconds> credentialGraceDeadline_;
    Nanoseconds probeDuration_;
    Phase phase_ = WaitingForConnection{};
};

}  // namespace qiv
