#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// Why this device has to go through account recovery: it lost its sign-in.
// The words are stored with the session records and must never change.
enum class SessionRecoveryReason {
    DeviceRevoked,            // "device_revoked"
    SignedInElsewhere,        // "signed_in_elsewhere"
    RemovedFromAccount,       // "removed_from_account"
    ReboundToOtherAccount,    // "rebound_to_other_account"
    TokenReused,              // "token_reused"
    SignedOut,                // "signed_out"
    AccountDeleted,           // "account_deleted"
    DeviceAlreadyRegistered,  // "device_already_registered"
};

std::string_view toWire(SessionRecoveryReason reason);

// What the user is told about the lost sign-in, in the login window and the
// revocation notice.
const char* revocationMessage(SessionRecoveryReason reason);

// Exact, case-sensitive match of the stored word; anything else gives nothing.
template <>
std::optional<SessionRecoveryReason> fromWire<SessionRecoveryReason>(std::string_view word);

}  // namespace qiv
