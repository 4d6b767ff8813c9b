#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/UserProfile.h"

#include <QCoro/QCoroTask>

namespace qiv {

// The signed-in account's profile, fetched from the backend.
class LoadProfileUseCase {
public:
    explicit LoadProfileUseCase(AccountRepository& account) : account_(&account) {}

    QCoro::Task<UserProfile> operator()(CancelToken token = {}) const {
        return account_->fetchProfile(std::move(token));
    }

private:
    AccountRepository* account_;
};

}  // namespace qiv
