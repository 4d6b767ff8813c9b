#include "DataKit/Stores/SessionTerminationEffects.h"

namespace qiv {

void SessionTerminationEffects::fail(const SessionDisposition& disposition,
                                     const std::optional<std::string>& fingerprint,
                                     std::optional<std::uint64_t> terminationId,
                                     std::optional<AccountDeletionNotice> recoveryNotice) const {
    switch (disposition.kind()) {
        case SessionDisposition::Kind::DeviceRevoked: {
            const SessionRecoveryReason recovery = recoveryReasonForRevocation(*disposition.revocationReason());
            const bool cleared = fingerprint && store.clearTokens(fingerprint, recovery, recoveryNotice);
            // An earlier recovery reason stays: it was the first to end this device's session.
            if (!cleared && !store.current() && !store.pendingRecovery()) {
                (void)store.markPendingRecovery(recovery, recoveryNotice);
            }
            events.emit(SessionInvalidationReason::DeviceRevoked);
            break;
        }
        case SessionDisposition::Kind::Keep: break;
        case SessionDisposition::Kind::AccountBanned:
            // Only the session of the termination; one stored meanwhile stays.
            if (fingerprint) (void)store.clearTokens(fingerprint, std::nullopt, std::nullopt);
            events.emit(SessionInvalidationReason::AccountBanned);
            break;
        case SessionDisposition::Kind::TokensInvalid:
            // Only the session of the termination; one stored meanwhile stays.
            if (fingerprint) (void)store.clearTokens(fingerprint, std::nullopt, std::nullopt);
            events.emit(SessionInvalidationReason::SessionExpired);
            break;
    }
    if (terminationId) store.endTermination(terminationId);
}

void SessionTerminationEffects::complete(SessionRecoveryReason reason, const std::optional<std::string>& fingerprint,
                                         std::optional<std::uint64_t> terminationId) const {
    const bool cleared = fingerprint && store.clearTokens(fingerprint, reason, std::nullopt);
    // A completed logout or deletion records its reason over an earlier one.
    if (!cleared && !store.current()) (void)store.markPendingRecovery(reason, std::nullopt);
    if (terminationId) store.endTermination(terminationId);
}

}  // namespace qiv
