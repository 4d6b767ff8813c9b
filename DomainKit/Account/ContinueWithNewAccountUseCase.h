#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Account/UserProfile.h"

#include <QCoro/QCoroTask>

namespace qiv {

// Gives up the lost account on this computer: a fresh device identity, then a
// device sign-in, which the backend answers with a new account.
class ContinueWithNewAccountUseCase {
public:
    explicit ContinueWithNewAccountUseCase(AuthRepository& auth) : auth_(&auth) {}

    QCoro::Task<UserProfile> operator()(CancelToken token = {}) const;

private:
    AuthRepository* auth_;
};

}  // namespace qiv
