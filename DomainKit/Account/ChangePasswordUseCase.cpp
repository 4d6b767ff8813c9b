#include "DomainKit/Account/ChangePasswordUseCase.h"

#include "DomainKit/Account/CredentialPolicy.h"
#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<void> ChangePasswordUseCase::operator()(std::string oldPassword, std::string newPassword,
                                                    std::string confirmPassword, CancelToken token) const {
    if (auto problem = CredentialPolicy::loginPasswordProblem(oldPassword)) throw DomainError::validation(*problem);
    if (auto problem = CredentialPolicy::passwordProblem(newPassword)) throw DomainError::validation(*problem);
    if (auto problem = CredentialPolicy::confirmationProblem(newPassword, confirmPassword)) {
        throw DomainError::validation(*problem);
    }
    co_await account_->changePassword(std::move(oldPassword), std::move(newPassword), std::move(token));
}

}  // namespace qiv
