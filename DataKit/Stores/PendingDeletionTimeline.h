#pragma once

#include "CoreKit/Types.h"
#include "DataKit/Stores/SessionTermination.h"
#include "DomainKit/Account/SessionTermination.h"

namespace qiv {

// Classifies when a confirmation probe for an account deletion was sent,
// relative to the moment the deletion's result became unknown.
struct PendingDeletionTimeline {
    // Seconds after the result became unknown during which a reply still
    // counts as within the window (request time-out plus device-cache TTL).
    double confirmationWindow{};
    // Seconds a pending deletion may stay unconfirmed.
    double maxAge{};

    // `sentAt` is the server-corrected send time of the probe; without a
    // server time sample nothing can be said about it, so it counts as within
    // the window. Both bounds include their boundary; a termination without
    // `unknownAt` counts as unknown since the distant past (expired).
    ConfirmationTiming timing(Date sentAt, bool hasServerTime, const SessionTermination& termination) const;

    bool operator==(const PendingDeletionTimeline&) const = default;
};

}  // namespace qiv
