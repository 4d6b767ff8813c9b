#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Account/UserProfile.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qiv {

// Sets a new password with the e-mailed code and signs this computer in to
// that account. Checks in the login window's order: address, code, new
// password, repetition; the first failure is a validation error and nothing is sent.
class ConfirmPasswordResetUseCase {
public:
    explicit ConfirmPasswordResetUseCase(AuthRepository& auth) : auth_(&auth) {}

    QCoro::Task<UserProfile> operator()(std::string email, std::string code, std::string newPassword,
                                        std::string confirmPassword, CancelToken token = {}) const;

private:
    AuthRepository* auth_;
};

}  // namespace qiv
