#pragma once

#include "DomainKit/Account/DeviceRevocationReason.h"
#include "DomainKit/Account/SessionRecoveryReason.h"
#include "DomainKit/DomainError.h"

#include <optional>
#include <string>
#include <utility>

// The values a logout or an account deletion is decided with: what is being
// done, which step answered, what the answer was, and what follows from it.
namespace qiv {

// The recovery reason recorded when the device was revoked for `reason`: the
// one table from the server's revocation word to what the user is told.
SessionRecoveryReason recoveryReasonForRevocation(DeviceRevocationReason reason);

enum class SessionTerminationOperation {
    Logout,
    DeleteAccount,
};

// The step of a logout or deletion whose answer is being decided.
enum class SessionTerminationPhase {
    Start,
    Refresh,
    Request,
    DeviceSignIn,
    Confirmation,
};

// When a confirmation probe for a deletion was sent, relative to the moment
// the deletion's result became unknown.
enum class ConfirmationTiming {
    WithinWindow,
    AfterWindow,
    Expired,
};

// What another request saw while the termination's own request was out:
// the device revoked (with the server's reason) or the account banned.
class SessionTerminationObservation {
public:
    enum class Kind { DeviceRevoked, AccountBanned };

    static SessionTerminationObservation deviceRevoked(DeviceRevocationReason reason) {
        return SessionTerminationObservation(Kind::DeviceRevoked, reason);
    }
    static SessionTerminationObservation accountBanned() {
        return SessionTerminationObservation(Kind::AccountBanned, std::nullopt);
    }

    Kind kind() const { return kind_; }
    // DeviceRevoked only.
    std::optional<DeviceRevocationReason> revocationReason() const { return revocationReason_; }

    bool operator==(const SessionTerminationObservation&) const = default;

private:
    SessionTerminationObservation(Kind kind, std::optional<DeviceRevocationReason> reason)
        : kind_(kind), revocationReason_(reason) {}

    Kind kind_;
    std::optional<DeviceRevocationReason> revocationReason_;
};

// The answer of one step of a logout or deletion, as the decision sees it.
class SessionTerminationResponse {
public:
    // The order is part of the API.
    enum class Kind {
        DeviceRevoked,
        Rejected,
        NotSent,
        NoLocalSession,
        Success,
        AccountChanged,
        AccountBanned,
        TokenRejected,
        EmailRequired,
        OutcomeUnknown,
        DeletionPending,
        TerminationInProgress,
        SessionReplaced,
    };

    static SessionTerminationResponse deviceRevoked(DeviceRevocationReason reason) {
        SessionTerminationResponse response(Kind::DeviceRevoked);
        response.revocationReason_ = reason;
        return response;
    }
    static SessionTerminationResponse rejected(DomainError error) {
        SessionTerminationResponse response(Kind::Rejected);
        response.error_ = std::move(error);
        return response;
    }
    static SessionTerminationResponse notSent(DomainError error) {
        SessionTerminationResponse response(Kind::NotSent);
        response.error_ = std::move(error);
        return response;
    }
    static SessionTerminationResponse noLocalSession(std::optional<SessionRecoveryReason> pendingRecovery) {
        SessionTerminationResponse response(Kind::NoLocalSession);
        response.pendingRecovery_ = pendingRecovery;
        return response;
    }
    static SessionTerminationResponse success() { return SessionTerminationResponse(Kind::Success); }
    static SessionTerminationResponse accountChanged() { return SessionTerminationResponse(Kind::AccountChanged); }
    static SessionTerminationResponse accountBanned() { return SessionTerminationResponse(Kind::AccountBanned); }
    static SessionTerminationResponse tokenRejected() { return SessionTerminationResponse(Kind::TokenRejected); }
    static SessionTerminationResponse emailRequired() { return SessionTerminationResponse(Kind::EmailRequired); }
    static SessionTerminationResponse outcomeUnknown() { return SessionTerminationResponse(Kind::OutcomeUnknown); }
    static SessionTerminationResponse deletionPending() { return SessionTerminationResponse(Kind::DeletionPending); }
    static SessionTerminationResponse terminationInProgress() {
        return SessionTerminationResponse(Kind::TerminationInProgress);
    }
    static SessionTerminationResponse sessionReplaced() { return SessionTerminationResponse(Kind::SessionReplaced); }

    Kind kind() const { return kind_; }
    // DeviceRevoked only.
    std::optional<DeviceRevocationReason> revocationReason() const { return revocationReason_; }
    // Rejected and NotSent only.
    const std::optional<DomainError>& error() const { return error_; }
    // NoLocalSession only (and there it may be absent too).
    std::optional<SessionRecoveryReason> pendingRecovery() const { return pendingRecovery_; }

    bool operator==(const SessionTerminationResponse&) const = default;

private:
    explicit SessionTerminationResponse(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<DeviceRevocationReason> revocationReason_;
    std::optional<DomainError> error_;
    std::optional<SessionRecoveryReason> pendingRecovery_;
};

// What a failed termination does with the local session.
class SessionDisposition {
public:
    enum class Kind { DeviceRevoked, Keep, AccountBanned, TokensInvalid };

    static SessionDisposition deviceRevoked(DeviceRevocationReason reason) {
        return SessionDisposition(Kind::DeviceRevoked, reason);
    }
    static SessionDisposition keep() { return SessionDisposition(Kind::Keep, std::nullopt); }
    static SessionDisposition accountBanned() { return SessionDisposition(Kind::AccountBanned, std::nullopt); }
    static SessionDisposition tokensInvalid() { return SessionDisposition(Kind::TokensInvalid, std::nullopt); }

    Kind kind() const { return kind_; }
    // DeviceRevoked only.
    std::optional<DeviceRevocationReason> revocationReason() const { return revocationReason_; }

    bool operator==(const SessionDisposition&) const = default;

private:
    SessionDisposition(Kind kind, std::optional<DeviceRevocationReason> reason)
        : kind_(kind), revocationReason_(reason) {}

    Kind kind_;
    std::optional<DeviceRevocationReason> revocationReason_;
};

// What follows one step of a logout or deletion.
class SessionTerminationOutcome {
public:
    // The order is part of the API.
    enum class Kind {
        Completed,
        Failed,
        Proceed,
        RetryAfterDeviceSignIn,
        AwaitingConfirmation,
    };

    static SessionTerminationOutcome completed(SessionRecoveryReason reason) {
        SessionTerminationOutcome outcome(Kind::Completed);
        outcome.recoveryReason_ = reason;
        return outcome;
    }
    static SessionTerminationOutcome failed(DomainError error, SessionDisposition session) {
        SessionTerminationOutcome outcome(Kind::Failed);
        outcome.error_ = std::move(error);
        outcome.session_ = session;
        return outcome;
    }
    static SessionTerminationOutcome proceed() { return SessionTerminationOutcome(Kind::Proceed); }
    static SessionTerminationOutcome retryAfterDeviceSignIn() {
        return SessionTerminationOutcome(Kind::RetryAfterDeviceSignIn);
    }
    static SessionTerminationOutcome awaitingConfirmation() {
        return SessionTerminationOutcome(Kind::AwaitingConfirmation);
    }

    Kind kind() const { return kind_; }
    // Completed only.
    std::optional<SessionRecoveryReason> recoveryReason() const { return recoveryReason_; }
    // Failed only.
    const std::optional<DomainError>& error() const { return error_; }
    const std::optional<SessionDisposition>& session() const { return session_; }

    // A short public text for logs, e.g. "completed(account_deleted)" or
    // "failed(account_deletion_unconfirmed, keep)".
    std::string description() const;

    // The decision machine of logout and deletion: pure, total and never
    // throwing. `observed` is read in the phase request only, `hasResent` in
    // every phase but confirmation, `timing` in confirmation only. A
    // confirmation never answers proceed or retryAfterDeviceSignIn.
    static SessionTerminationOutcome decide(SessionTerminationOperation operation, SessionTerminationPhase phase,
                                            const SessionTerminationResponse& response,
                                            const std::optional<SessionTerminationObservation>& observed,
                                            bool hasResent, ConfirmationTiming timing);

    bool operator==(const SessionTerminationOutcome&) const = default;

private:
    explicit SessionTerminationOutcome(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<SessionRecoveryReason> recoveryReason_;
    std::optional<DomainError> error_;
    std::optional<SessionDisposition> session_;
};

}  // namespace qiv
