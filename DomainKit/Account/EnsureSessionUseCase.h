#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Account/SessionInvalidationReason.h"
#include "DomainKit/Account/SessionResolution.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace qiv {

// Makes sure this computer has a session at start-up: a pending recovery
// stays in recovery; a usable stored session is kept (its profile fetched anew,
// the stored copy standing in while the backend is unreachable); otherwise the
// device signs itself in. Only a cancellation is thrown; every other failure
// is part of the answer. A call still waiting when its use case goes (with
// the owner that held it) asks nothing more and throws CancelledError. A copy
// is a use case of its own.
class EnsureSessionUseCase {
public:
    EnsureSessionUseCase(AuthRepository& auth, AccountRepository& account) : auth_(&auth), account_(&account) {}
    EnsureSessionUseCase(const EnsureSessionUseCase& other) : auth_(other.auth_), account_(other.account_) {}

    QCoro::Task<SessionResolution> operator()(CancelToken token = {}) const;
    // The recovery a session event leaves this computer in: the reason the
    // store recorded, else the event's own. None for events that end no sign-in
    // (banned, expired, upgrade).
    QCoro::Task<std::optional<SessionResolution>> recoveryAfter(SessionInvalidationReason reason) const;

private:
    QCoro::Task<SessionResolution> signIn(CancelToken token) const;
    QCoro::Task<SessionResolution> resolveFailure(DomainError error, std::optional<UserProfile> cached) const;
    QCoro::Task<SessionResolution> recovery(SessionRecoveryReason fallback) const;

    AuthRepository* auth_;
    AccountRepository* account_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
