#include "DomainKit/Account/LoginWithEmailUseCase.h"

#include "DomainKit/Account/CredentialPolicy.h"
#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<UserProfile> LoginWithEmailUseCase::operator()(std::string email, std::string password,
                                                           CancelToken token) const {
    std::string address = CredentialPolicy::normalizeEmail(email);
    if (auto problem = CredentialPolicy::emailProblem(address)) throw DomainError::validation(*problem);
    if (auto problem = CredentialPolicy::loginPasswordProblem(password)) throw DomainError::validation(*problem);
    co_return co_await auth_->loginWithEmail(std::move(address), std::move(password), std::move(token));
}

}  // namespace qiv
