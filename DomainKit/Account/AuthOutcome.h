#pragma once

#include "DomainKit/Account/UserProfile.h"

namespace qiv {

// What a device sign-in gives: the account now signed in, and whether the
// server made it for this sign-in.
struct AuthOutcome {
    UserProfile profile;
    bool isNewAccount = false;

    bool operator==(const AuthOutcome&) const = default;
};

}  // namespace qiv
