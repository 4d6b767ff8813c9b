#include "DomainKit/Account/BindEmailUseCase.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/Account/CredentialPolicy.h"
#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<BindEmailUseCase::VerificationCodeSettings> BindEmailUseCase::verificationCodeSettings(
    bool refresh, CancelToken token) const {
    if (!config_) co_return VerificationCodeSettings{};
    const AppConfig config = refresh ? co_await config_->refresh(std::move(token)) : co_await config_->current();
    co_return VerificationCodeSettings{config.emailBindCodeRequired(), config.verificationCodeResendIntervalSec()};
}

QCoro::Task<void> BindEmailUseCase::sendVerificationCode(std::string email, CancelToken token) const {
    std::string address = CredentialPolicy::normalizeEmail(email);
    if (auto problem = CredentialPolicy::emailProblem(address)) throw DomainError::validation(*problem);
    co_await account_->sendEmailBindCode(std::move(address), std::move(token));
}

QCoro::Task<UserProfile> BindEmailUseCase::operator()(std::string email, std::string password,
                                                      std::string confirmPassword, std::optional<std::string> code,
                                                      CancelToken token) const {
    std::string address = CredentialPolicy::normalizeEmail(email);
    if (auto problem = CredentialPolicy::emailProblem(address)) throw DomainError::validation(*problem);
    if (auto problem = CredentialPolicy::passwordProblem(password)) throw DomainError::validation(*problem);
    if (auto problem = CredentialPolicy::confirmationProblem(password, confirmPassword)) {
        throw DomainError::validation(*problem);
    }
    if (code) {
        code = unicode::trimWhitespace(*code);
        if (auto problem = CredentialPolicy::codeProblem(*code)) throw DomainError::validation(*problem);
    }
    co_return co_await account_->bindEmail(std::move(address), std::move(password), std::move(code), std::move(token));
}

}  // namespace qiv
