#include "DomainKit/Account/SessionTermination.h"

#include <stdexcept>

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

// The answer to a probe or a later request about a deletion whose result was
// unknown. Inside the window an answer may still predate the deletion taking
// effect, so only a definite one concludes; after the maximum age nothing is
// waited for any longer.
SessionTerminationOutcome decideConfirmation(const SessionTerminationResponse& response, ConfirmationTiming timing) {
    using Kind = SessionTerminationResponse::Kind;
    const auto unconfirmed = [] {
        return SessionTerminationOutcome::failed(DomainError::accountDeletionUnconfirmed(), SessionDisposition::keep());
    };
    switch (response.kind()) {
        case Kind::DeviceRevoked: {
            const DeviceRevocationReason reason = response.revocationReason().value_or(DeviceRevocationReason::Unknown);
            if (reason == DeviceRevocationReason::Deleted) {
                return SessionTerminationOutcome::completed(SessionRecoveryReason::AccountDeleted);
            }
            return SessionTerminationOutcome::failed(
                DomainError::accountDeletionDeviceRevoked(recoveryReasonForRevocation(reason)),
                SessionDisposition::deviceRevoked(reason));
        }
        case Kind::AccountBanned:
            return SessionTerminationOutcome::failed(DomainError::accountBanned(), SessionDisposition::accountBanned());
        case Kind::Success:
            // The account still answers for this session.
            if (timing == ConfirmationTiming::WithinWindow) return SessionTerminationOutcome::awaitingConfirmation();
            return SessionTerminationOutcome::failed(DomainError::accountDeletionNotCompleted(),
                                                     SessionDisposition::keep());
        case Kind::TokenRejected:
            // A deleted account's tokens stop working.
            if (timing == ConfirmationTiming::WithinWindow) return SessionTerminationOutcome::awaitingConfirmation();
            if (timing == ConfirmationTiming::AfterWindow) {
                return SessionTerminationOutcome::completed(SessionRecoveryReason::AccountDeleted);
            }
            return SessionTerminationOutcome::failed(DomainError::accountDeletionUnconfirmed(),
                                                     SessionDisposition::tokensInvalid());
        case Kind::NoLocalSession:
            if (response.pendingRecovery() == SessionRecoveryReason::AccountDeleted) {
                return SessionTerminationOutcome::completed(SessionRecoveryReason::AccountDeleted);
            }
            return unconfirmed();
        case Kind::SessionReplaced:
        case Kind::AccountChanged: return unconfirmed();
        case Kind::Rejected:
        case Kind::NotSent:
        case Kind::EmailRequired:
        case Kind::OutcomeUnknown:
        case Kind::DeletionPending:
        case Kind::TerminationInProgress:
            if (timing == ConfirmationTiming::Expired) return unconfirmed();
            return SessionTerminationOutcome::awaitingConfirmation();
    }
    return SessionTerminationOutcome::awaitingConfirmation();
}

}  // namespace

SessionTerminationOutcome SessionTerminationOutcome::decide(
    SessionTerminationOperation operation, SessionTerminationPhase phase, const SessionTerminationResponse& response,
    const std::optional<SessionTerminationObservation>& observed, bool hasResent, ConfirmationTiming timing) {
    (void)observed;
    (void)hasResent;
    if (operation == SessionTerminationOperation::DeleteAccount && phase == SessionTerminationPhase::Confirmation) {
        return decideConfirmation(response, timing);
    }
    // The logout and deletion runner decides its other steps; it is not part of the application yet.
    throw std::logic_error("no decision for this termination step");
}

}  // namespace qiv
