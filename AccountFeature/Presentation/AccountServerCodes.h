#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace qiv {

// The backend's account error codes that the login window and the account
// centre tell apart.
namespace AccountServerCode {
inline constexpr std::int64_t emailAlreadyRegistered = 3001;
inline constexpr std::int64_t invalidCredentials = 3002;
inline constexpr std::int64_t deviceLimitReached = 3004;
inline constexpr std::int64_t deviceNotFound = 3005;
inline constexpr std::int64_t oldPasswordIncorrect = 3011;
inline constexpr std::int64_t verificationCodeInvalid = 3012;
}  // namespace AccountServerCode

// A form's text as the account services take it.
inline std::string accountFormText(const QString& text) {
    return text.toStdString();
}

}  // namespace qiv
