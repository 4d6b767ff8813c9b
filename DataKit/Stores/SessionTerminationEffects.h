#pragma once

#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/DeviceRevocationReason.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/Account/SessionRecoveryReason.h"
#include "DomainKit/Account/SessionTermination.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// Applies the final outcome of a logout or deletion to the session store and
// the session-event hub. Built on the spot from the shared store and hub; it
// holds no state and takes no lock of its own: each store call locks by
// itself, and the conditional steps (the fingerprint match of clearTokens,
// the "no session stored" check) keep a session saved in between untouched.
struct SessionTerminationEffects {
    SessionStore& store;
    const SessionEvents& events;

    // A failed termination: disposes of the session as `disposition` says
    // (only the session of `fingerprint`), emits the matching event, then ends
    // the termination `terminationId`. `recoveryNotice` goes with a device
    // revocation only. Never throws.
    void fail(const SessionDisposition& disposition, const std::optional<std::string>& fingerprint,
              std::optional<std::uint64_t> terminationId, std::optional<AccountDeletionNotice> recoveryNotice) const;

    // A completed termination: clears the session of `fingerprint` with
    // `reason`, or without it records `reason` over an earlier one when no
    // session is stored; then ends the termination. Emits nothing.
    void complete(SessionRecoveryReason reason, const std::optional<std::string>& fingerprint,
                  std::optional<std::uint64_t> terminationId) const;
};

}  // namespace qiv
