#pragma once

#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/SessionRecoveryReason.h"

#include <optional>
#include <variant>

namespace qiv {

// Why the login window opens, as the values its openers pass; the window's
// model itself stays with the window, so an opener needs only these.

// A signed-in user signs in to another account.
struct LoginSwitchAccount {
    bool currentEmailBound = false;
    bool vpnConnected = false;
    bool operator==(const LoginSwitchAccount&) const = default;
};

// The session was lost and is to be recovered.
struct LoginRecovery {
    SessionRecoveryReason reason{};
    std::optional<AccountDeletionNotice> notice;
    bool operator==(const LoginRecovery&) const = default;
};

using LoginContext = std::variant<LoginSwitchAccount, LoginRecovery>;

}  // namespace qiv
