#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/Config/ConfigRepository.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// Binds an e-mail address and a password to the signed-in account, with an
// e-mailed code when the configuration asks for one. Input that breaks a rule
// is a validation error and nothing is sent.
class BindEmailUseCase {
public:
    struct VerificationCodeSettings {
        bool required = false;
        std::int64_t resendIntervalSec = 60;

        bool operator==(const VerificationCodeSettings&) const = default;
    };

    // Without a configuration repository a code is not required.
    explicit BindEmailUseCase(AccountRepository& account, ConfigRepository* config = nullptr)
        : account_(&account), config_(config) {}

    // From the configuration fetched anew (`refresh`) or held now; a failed
    // fetch is thrown.
    QCoro::Task<VerificationCodeSettings> verificationCodeSettings(bool refresh, CancelToken token = {}) const;
    // E-mails a bind code to the trimmed address.
    QCoro::Task<void> sendVerificationCode(std::string email, CancelToken token = {}) const;
    // In this order: address, password, repetition, then a given code (trimmed);
    // the profile after binding.
    QCoro::Task<UserProfile> operator()(std::string email, std::string password, std::string confirmPassword,
                                        std::optional<std::string> code, CancelToken token = {}) const;

private:
    AccountRepository* account_;
    ConfigRepository* config_;
};

}  // namespace qiv
