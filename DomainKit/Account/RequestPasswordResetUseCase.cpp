#include "DomainKit/Account/RequestPasswordResetUseCase.h"

#include "DomainKit/Account/CredentialPolicy.h"
#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<void> RequestPasswordResetUseCase::operator()(std::string email, CancelToken token) const {
    std::string address = CredentialPolicy::normalizeEmail(email);
    if (auto problem = CredentialPolicy::emailProblem(address)) throw DomainError::validation(*problem);
    co_await auth_->requestPasswordReset(std::move(address), std::move(token));
}

}  // namespace qiv
