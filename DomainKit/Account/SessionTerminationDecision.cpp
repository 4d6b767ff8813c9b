#include "DomainKit/Account/SessionTermination.h"

#include <string>
#include <utility>

namespace qiv {

SessionRecoveryReason recoveryReasonForRevocation(DeviceRevocationReason reason) {
    switch (reason) {
        case DeviceRevocationReason::OverLimit: return SessionRecoveryReason::SignedInElsewhere;
        case DeviceRevocationReason::Kicked: return SessionRecoveryReason::RemovedFromAccount;
        case DeviceRevocationReason::Logout: return SessionRecoveryReason::SignedOut;
        case DeviceRevocationReason::Deleted: return SessionRecoveryReason::AccountDeleted;
        case DeviceRevocationReason::Rebind: return SessionRecoveryReason::ReboundToOtherAccount;
        case DeviceRevocationReason::TokenReuse: return SessionRecoveryReason::TokenReused;
        case DeviceRevocationReason::Admin:
        case DeviceRevocationReason::Unknown: return SessionRecoveryReason::DeviceRevoked;
    }
    return SessionRecoveryReason::DeviceRevoked;
}

namespace {

using Kind = SessionTerminationResponse::Kind;
using SessionTerminationDecisionOutcome = SessionTerminationOutcome;

SessionTerminationDecisionOutcome keepWith(DomainError error) {
    return SessionTerminationDecisionOutcome::failed(std::move(error), SessionDisposition::keep());
}

// The stored session is no longer the one being ended: a newer sign-in is
// never logged out or deleted in its place, and the caller is told quietly.
SessionTerminationDecisionOutcome replaced() {
    return keepWith(DomainError::sessionChanged());
}

SessionTerminationDecisionOutcome banned() {
    return SessionTerminationDecisionOutcome::failed(DomainError::accountBanned(), SessionDisposition::accountBanned());
}

// The server revoked this device. For a logout that is the end it asked
// for, with the server's reason recorded; a deletion is done only when the
// revocation says the account was deleted.
SessionTerminationDecisionOutcome revoked(SessionTerminationOperation operation, DeviceRevocationReason reason) {
    const SessionRecoveryReason recovery = recoveryReasonForRevocation(reason);
    if (operation == SessionTerminationOperation::Logout) return SessionTerminationDecisionOutcome::completed(recovery);
    if (reason == DeviceRevocationReason::Deleted)
        return SessionTerminationDecisionOutcome::completed(SessionRecoveryReason::AccountDeleted);
    return SessionTerminationDecisionOutcome::failed(DomainError::accountDeletionDeviceRevoked(recovery),
                           SessionDisposition::deviceRevoked(reason));
}

SessionTerminationDecisionOutcome done(SessionTerminationOperation operation) {
    return SessionTerminationDecisionOutcome::completed(operation == SessionTerminationOperation::Logout
                                                            ? SessionRecoveryReason::SignedOut
                                                            : SessionRecoveryReason::AccountDeleted);
}

// Tokens the server refused: one fresh device sign-in may give the request
// tokens it accepts; after that the session is treated as expired.
SessionTerminationDecisionOutcome tokensRefused(bool hasResent) {
    if (!hasResent) return SessionTerminationDecisionOutcome::retryAfterDeviceSignIn();
    return SessionTerminationDecisionOutcome::failed(DomainError::sessionExpired(),
                                                     SessionDisposition::tokensInvalid());
}

SessionTerminationDecisionOutcome unexpected(const SessionTerminationResponse& response) {
    return keepWith(
        DomainError::unknown("终止流程收到非预期应答：" + std::to_string(static_cast<int>(response.kind()))));
}

// No session is stored. A recorded recovery reason says the session already
// ended; without one the device may still be bound on the server, so it
// signs in once to reach it.
SessionTerminationDecisionOutcome noLocalSession(SessionTerminationOperation operation,
                                                 const SessionTerminationResponse& response, bool hasResent) {
    const std::optional<SessionRecoveryReason> recorded = response.pendingRecovery();
    if (operation == SessionTerminationOperation::Logout) {
        if (recorded) return SessionTerminationDecisionOutcome::completed(*recorded);
        if (!hasResent) return SessionTerminationDecisionOutcome::retryAfterDeviceSignIn();
        return SessionTerminationDecisionOutcome::completed(SessionRecoveryReason::SignedOut);
    }
    if (recorded == SessionRecoveryReason::AccountDeleted)
        return SessionTerminationDecisionOutcome::completed(*recorded);
    if (recorded) return keepWith(DomainError::accountDeletionDeviceRevoked(*recorded));
    if (!hasResent) return SessionTerminationDecisionOutcome::retryAfterDeviceSignIn();
    return keepWith(DomainError::accountDeletionNotCompleted());
}

SessionTerminationDecisionOutcome decideStart(SessionTerminationOperation operation,
                                              const SessionTerminationResponse& response, bool hasResent) {
    switch (response.kind()) {
        case Kind::NoLocalSession: return noLocalSession(operation, response, hasResent);
        case Kind::DeletionPending:
            // The deletion already went out; it only waits for its confirmation.
            if (operation == SessionTerminationOperation::DeleteAccount)
                return SessionTerminationDecisionOutcome::awaitingConfirmation();
            return keepWith(DomainError::accountDeletionPending());
        // The first call for this session goes on and answers; this one leaves it alone.
        case Kind::TerminationInProgress:
        case Kind::SessionReplaced: return replaced();
        default: return unexpected(response);
    }
}

// The answer of a token refresh made before or after the request.
SessionTerminationDecisionOutcome decideRefresh(SessionTerminationOperation operation,
                                                const SessionTerminationResponse& response, bool hasResent) {
    switch (response.kind()) {
        case Kind::Success: return SessionTerminationDecisionOutcome::proceed();
        case Kind::DeviceRevoked: return revoked(operation, *response.revocationReason());
        case Kind::AccountBanned: return banned();
        case Kind::TokenRejected: return tokensRefused(hasResent);
        // Nothing of the logout or deletion has reached the server yet.
        case Kind::Rejected:
        case Kind::NotSent: return keepWith(*response.error());
        case Kind::OutcomeUnknown: return keepWith(DomainError::network());
        case Kind::SessionReplaced:
        case Kind::AccountChanged: return replaced();
        case Kind::NoLocalSession: return noLocalSession(operation, response, hasResent);
        default: return unexpected(response);
    }
}

// The answer to the logout or deletion request itself. What another request
// saw while it was out stands in for an answer that does not settle it.
SessionTerminationDecisionOutcome decideRequest(SessionTerminationOperation operation,
                                                const SessionTerminationResponse& response,
                                                const std::optional<SessionTerminationObservation>& observed,
                                                bool hasResent) {
    if (response.kind() != Kind::Success && response.kind() != Kind::SessionReplaced &&
        response.kind() != Kind::AccountChanged && observed) {
        if (observed->kind() == SessionTerminationObservation::Kind::AccountBanned) return banned();
        return revoked(operation, observed->revocationReason().value_or(DeviceRevocationReason::Unknown));
    }
    switch (response.kind()) {
        case Kind::Success: return done(operation);
        case Kind::DeviceRevoked: return revoked(operation, *response.revocationReason());
        case Kind::AccountBanned: return banned();
        case Kind::TokenRejected: return tokensRefused(hasResent);
        case Kind::EmailRequired: return keepWith(DomainError::emailRequiredForLogout());
        case Kind::Rejected:
        case Kind::NotSent: return keepWith(*response.error());
        case Kind::OutcomeUnknown:
            // A deletion may have happened: it waits for confirmation. A logout
            // can simply be tried again; a repeat of a done logout is answered
            // with the device revoked for "logout".
            if (operation == SessionTerminationOperation::DeleteAccount)
                return SessionTerminationDecisionOutcome::awaitingConfirmation();
            return keepWith(DomainError::network());
        case Kind::SessionReplaced:
        case Kind::AccountChanged: return replaced();
        case Kind::NoLocalSession: return noLocalSession(operation, response, hasResent);
        default: return unexpected(response);
    }
}

// The answer of the device sign-in made before a resend.
SessionTerminationDecisionOutcome decideDeviceSignIn(SessionTerminationOperation operation,
                                                     const SessionTerminationResponse& response) {
    switch (response.kind()) {
        case Kind::Success: return SessionTerminationDecisionOutcome::proceed();
        case Kind::AccountChanged:
            // A deletion is never sent for an account other than the one asked
            // for; a logout signs this device out whichever account it is now in.
            if (operation == SessionTerminationOperation::Logout) return SessionTerminationDecisionOutcome::proceed();
            return keepWith(DomainError::accountDeletionNotCompleted());
        case Kind::DeviceRevoked: return revoked(operation, *response.revocationReason());
        case Kind::AccountBanned: return banned();
        case Kind::Rejected:
        case Kind::NotSent: return keepWith(*response.error());
        case Kind::OutcomeUnknown: return keepWith(DomainError::network());
        case Kind::SessionReplaced: return replaced();
        default: return unexpected(response);
    }
}

// The answer to a probe or a later request about a deletion whose result was
// unknown. Inside the window an answer may still predate the deletion taking
// effect, so only a definite one concludes; after the maximum age nothing is
// waited for any longer. Never answers proceed or a retry.
SessionTerminationDecisionOutcome decideConfirmation(const SessionTerminationResponse& response,
                                                     ConfirmationTiming timing) {
    const auto unconfirmed = [] { return keepWith(DomainError::accountDeletionUnconfirmed()); };
    switch (response.kind()) {
        case Kind::DeviceRevoked:
            return revoked(SessionTerminationOperation::DeleteAccount, *response.revocationReason());
        case Kind::AccountBanned: return banned();
        case Kind::Success:
            // The account still answers for this session.
            if (timing == ConfirmationTiming::WithinWindow)
                return SessionTerminationDecisionOutcome::awaitingConfirmation();
            return keepWith(DomainError::accountDeletionNotCompleted());
        case Kind::NoLocalSession:
            if (response.pendingRecovery() == SessionRecoveryReason::AccountDeleted) {
                return SessionTerminationDecisionOutcome::completed(SessionRecoveryReason::AccountDeleted);
            }
            return unconfirmed();
        case Kind::SessionReplaced:
        case Kind::AccountChanged: return unconfirmed();
        // A refused token (a bad signature or a stale timestamp among the
        // causes) does not show that the account is gone: only a revocation
        // for "deleted" does.
        case Kind::TokenRejected:
        case Kind::Rejected:
        case Kind::NotSent:
        case Kind::EmailRequired:
        case Kind::OutcomeUnknown:
        case Kind::DeletionPending:
        case Kind::TerminationInProgress:
            if (timing == ConfirmationTiming::Expired) return unconfirmed();
            return SessionTerminationDecisionOutcome::awaitingConfirmation();
    }
    return SessionTerminationDecisionOutcome::awaitingConfirmation();
}

}  // namespace

SessionTerminationOutcome SessionTerminationOutcome::decide(
    SessionTerminationOperation operation, SessionTerminationPhase phase, const SessionTerminationResponse& response,
    const std::optional<SessionTerminationObservation>& observed, bool hasResent, ConfirmationTiming timing) {
    switch (phase) {
        case SessionTerminationPhase::Start: return decideStart(operation, response, hasResent);
        case SessionTerminationPhase::Refresh: return decideRefresh(operation, response, hasResent);
        case SessionTerminationPhase::Request: return decideRequest(operation, response, observed, hasResent);
        case SessionTerminationPhase::DeviceSignIn: return decideDeviceSignIn(operation, response);
        case SessionTerminationPhase::Confirmation:
            // Only a deletion is ever confirmed.
            if (operation == SessionTerminationOperation::Logout) return unexpected(response);
            return decideConfirmation(response, timing);
    }
    return unexpected(response);
}

}  // namespace qiv
