#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Account/UserProfile.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qiv {

// Signs this computer in to an e-mail account. A rule the input breaks is a
// validation error and nothing is sent.
class LoginWithEmailUseCase {
public:
    explicit LoginWithEmailUseCase(AuthRepository& auth) : auth_(&auth) {}

    // Checks the trimmed address, then the password; sends the trimmed address.
    QCoro::Task<UserProfile> operator()(std::string email, std::string password, CancelToken token = {}) const;

private:
    AuthRepository* auth_;
};

}  // namespace qiv
