#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountRepository.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qiv {

// Changes the account's password. Checks the current password, the new one and
// the repetition in this order; a failure is a validation error and nothing is sent.
class ChangePasswordUseCase {
public:
    explicit ChangePasswordUseCase(AccountRepository& account) : account_(&account) {}

    QCoro::Task<void> operator()(std::string oldPassword, std::string newPassword, std::string confirmPassword,
                                 CancelToken token = {}) const;

private:
    AccountRepository* account_;
};

}  // namespace qiv
