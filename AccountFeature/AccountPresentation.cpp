#include "AccountFeature/AccountPresentation.h"

#include "AccountFeature/AccountDisplayText.h"
#include "AccountFeature/AccountStrings.h"

namespace qiv {
namespace {

// The server's code for "registration is closed".
constexpr std::int64_t registrationClosedCode = 3003;

}  // namespace

QString AccountPresentation::userMessage(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::AccountDeletionDeviceRevoked:
            if (error.recoveryReason() == SessionRecoveryReason::DeviceAlreadyRegistered) {
                return QStringLiteral("这台电脑正被其他账号使用，账号未删除");
            }
            break;
        case DomainError::Kind::DeviceRevoked:
            return QStringLiteral("本机已下线（账号可能已在其他设备登录），请重新登录");
        case DomainError::Kind::DeviceIdentityUnavailable: return QStringLiteral("暂时无法读取本机设备身份，请稍后重试");
        default: break;
    }
    return accountDisplayText(error.userMessage());
}

AccountPresentation::StartupFailure AccountPresentation::startupFailure(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::Network: return {AccountStrings::startupNetworkTitle(), AccountStrings::networkFailure()};
        case DomainError::Kind::UpgradeRequired: return {AccountStrings::upgradeTitle(), AccountStrings::upgradeMessage()};
        case DomainError::Kind::DeviceIdentityUnavailable:
            return {AccountStrings::startupDeviceIdentityTitle(), AccountStrings::startupDeviceIdentityMessage()};
        case DomainError::Kind::RateLimited: return {AccountStrings::startupRateLimitedTitle(), userMessage(error)};
        case DomainError::Kind::Business:
            if (error.serverCode() == registrationClosedCode) {
                // Shown exactly as the server sent it.
                return {AccountStrings::startupRegisterClosedTitle(), QString::fromStdString(error.message())};
            }
            break;
        default: break;
    }
    return {AccountStrings::startupFailedTitle(), userMessage(error)};
}

}  // namespace qiv
