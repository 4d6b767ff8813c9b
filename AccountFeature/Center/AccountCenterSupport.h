#pragma once

// What the parts of the account centre share: the hooks the composition
// sets, the account a request started under, and the small rules every form
// and answer follows. Main thread.

#include "AccountFeature/Login/LoginContext.h"
#include "AccountFeature/Presentation/AccountPresentation.h"
#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Types.h"
#include "DomainKit/DomainError.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The hooks of the account centre, set by the composition; every part reads
// them when it needs them, so a hook set after the parts were built counts.
struct AccountCenterHooks {
    // The login window in a context (true: in password-reset mode).
    std::function<void(LoginContext, bool startInReset)> openLogin = [](LoginContext, bool) {};
    std::function<bool()> isVPNConnected = [] { return false; };
    // The clock of the countdowns and of the devices' last-active texts; the
    // centre sets the session's. Must outlive the parts.
    const Clock* clock = nullptr;

    // The login window to sign in to another account (or with a taken address).
    void openSwitchAccount(const AccountSession& session, bool startInReset = false) const {
        const std::optional<UserProfile> signedIn = session.profile();
        openLogin(
            LoginSwitchAccount{.currentEmailBound = signedIn && signedIn->emailBound, .vpnConnected = isVPNConnected()},
            startInReset);
    }
};

// The account a request started under: the signed-in uid (empty: none
// signed in). Not the session's authentication generation: every sign-in
// attempt in the login window raises that, a failed one too, while the
// account signed in stays. A change of account (to another uid, or out and
// in again) advances the parts' generations, so a request that went out
// before it applies nothing after it.
struct AccountStamp {
    std::string uid;

    static AccountStamp of(const AccountSession& session) {
        const std::optional<UserProfile> signedIn = session.profile();
        return AccountStamp{signedIn ? signedIn->uid : std::string()};
    }
    bool operator==(const AccountStamp&) const = default;
};

// Calls `switched` on every change of the signed-in uid, for as long as `owner` lives.
inline void followAccountSwitch(AccountSession& session, QObject& owner, std::function<void()> switched) {
    auto uid = std::make_shared<std::string>(AccountStamp::of(session).uid);
    QObject::connect(&session, &AccountSession::changed, &owner, [&session, uid, switched = std::move(switched)] {
        std::string now = AccountStamp::of(session).uid;
        if (now == *uid) return;
        *uid = std::move(now);
        switched();
    });
}

namespace accountcenter {

// A different text clears the paired error; the same text keeps it.
inline void assignField(QString& field, std::optional<QString>& error, const QString& text) {
    if (field == text) return;
    field = text;
    error.reset();
}

// Whole seconds from `at` to `end`, rounded up; 0 when none is set or it has passed.
inline std::int64_t secondsUntil(const std::optional<Date>& end, Date at) {
    if (!end) return 0;
    const double left = std::chrono::duration<double>(*end - at).count();
    if (left <= 0) return 0;
    return static_cast<std::int64_t>(std::ceil(left));
}

inline bool isBlocking(const DomainError& error) {
    return error.kind() == DomainError::Kind::AccountBanned || error.kind() == DomainError::Kind::UpgradeRequired;
}

inline QString shown(const DomainError& error) {
    return AccountPresentation::message(error).value_or(QString());
}

inline bool isCancellation(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

inline bool isDomainFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DomainError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// How a request ended: a value, a failure, or neither (cancelled before it ran).
template <class T>
struct Ended {
    std::optional<T> value;
    std::exception_ptr failure;
};

}  // namespace accountcenter

}  // namespace qiv
