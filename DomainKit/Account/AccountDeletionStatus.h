#pragma once

namespace qiv {

// Where an account deletion stands after a call.
enum class AccountDeletionStatus {
    Deleted,
    AwaitingConfirmation,  // sent, but its result is not confirmed yet
};

}  // namespace qiv
