#pragma once

#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/SessionRecoveryReason.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/DomainError.h"

#include <optional>

namespace qiv {

// Where the account stands after the start-up check or after a session event:
// the phase the application's session state takes next.
struct SessionResolution {
    enum class Kind {
        SignedIn,  // profile; isStale when it is the stored copy
        Recovery,  // recoveryReason, notice
        Banned,
        Failed,  // error
    };

    Kind kind = Kind::Failed;
    std::optional<UserProfile> profile;
    bool isStale = false;
    // A device sign-in stored a new session.
    bool signedInNow = false;
    std::optional<SessionRecoveryReason> recoveryReason;
    std::optional<AccountDeletionNotice> notice;
    std::optional<DomainError> error;
    // The backend asked for a newer application on the way.
    bool upgradeRequired = false;

    static SessionResolution signedIn(UserProfile profile, bool isStale, bool signedInNow = false) {
        SessionResolution r;
        r.kind = Kind::SignedIn;
        r.profile = std::move(profile);
        r.isStale = isStale;
        r.signedInNow = signedInNow;
        return r;
    }
    static SessionResolution recovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice) {
        SessionResolution r;
        r.kind = Kind::Recovery;
        r.recoveryReason = reason;
        r.notice = notice;
        return r;
    }
    static SessionResolution banned() {
        SessionResolution r;
        r.kind = Kind::Banned;
        return r;
    }
    static SessionResolution failed(DomainError error) {
        SessionResolution r;
        r.kind = Kind::Failed;
        r.error = std::move(error);
        return r;
    }

    bool operator==(const SessionResolution&) const = default;
};

}  // namespace qiv
