#include "DomainKit/Account/ConfirmPasswordResetUseCase.h"

#include "DomainKit/Account/CredentialPolicy.h"
#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<UserProfile> ConfirmPasswordResetUseCase::operator()(std::string email, std::string code,
                                                                 std::string newPassword, std::string confirmPassword,
                                                                 CancelToken token) const {
    std::string address = CredentialPolicy::normalizeEmail(email);
    if (auto problem = CredentialPolicy::emailProblem(address)) throw DomainError::validation(*problem);
    // The code is taken as typed, as the login window checks it.
    if (auto problem = CredentialPolicy::codeProblem(code)) throw DomainError::validation(*problem);
    if (auto problem = CredentialPolicy::passwordProblem(newPassword)) throw DomainError::validation(*problem);
    if (auto problem = CredentialPolicy::confirmationProblem(newPassword, confirmPassword)) {
        throw DomainError::validation(*problem);
    }
    co_return co_await auth_->confirmPasswordReset(std::move(address), std::move(code), std::move(newPassword),
                                                   std::move(token));
}

}  // namespace qiv
