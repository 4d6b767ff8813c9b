#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AuthRepository.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qiv {

// Has the backend e-mail a password-reset code; a faulty address is refused
// without a request.
class RequestPasswordResetUseCase {
public:
    explicit RequestPasswordResetUseCase(AuthRepository& auth) : auth_(&auth) {}

    QCoro::Task<void> operator()(std::string email, CancelToken token = {}) const;

private:
    AuthRepository* auth_;
};

}  // namespace qiv
