#pragma once

namespace qiv {

// What the user is told after an account deletion whose outcome was not a
// clean success.
enum class AccountDeletionNotice {
    NotCompleted,
    Unconfirmed,
};

}  // namespace qiv
