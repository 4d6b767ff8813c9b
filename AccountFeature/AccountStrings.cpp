#include "AccountFeature/AccountStrings.h"

#include "AccountFeature/AccountDisplayText.h"

namespace qiv {

QString AccountStrings::revocationMessage(SessionRecoveryReason reason) {
    if (reason == SessionRecoveryReason::DeviceAlreadyRegistered) return QStringLiteral("这台电脑正被其他账号使用");
    return accountDisplayText(qiv::revocationMessage(reason));
}

QString AccountStrings::recoveryTitle(SessionRecoveryReason reason) {
    switch (reason) {
        case SessionRecoveryReason::DeviceRevoked: return QStringLiteral("本机已下线");
        case SessionRecoveryReason::SignedInElsewhere: return QStringLiteral("账号已在其他设备登录");
        case SessionRecoveryReason::TokenReused: return QStringLiteral("登录已失效");
        case SessionRecoveryReason::DeviceAlreadyRegistered: return QStringLiteral("找回账号");
        case SessionRecoveryReason::RemovedFromAccount:
        case SessionRecoveryReason::ReboundToOtherAccount:
        case SessionRecoveryReason::SignedOut:
        case SessionRecoveryReason::AccountDeleted: break;
    }
    return revocationMessage(reason);
}

QString AccountStrings::recoverySubtitle(SessionRecoveryReason reason) {
    switch (reason) {
        case SessionRecoveryReason::DeviceRevoked:
        case SessionRecoveryReason::SignedInElsewhere:
            return revocationMessage(reason) + QStringLiteral("。可用邮箱登录（可能让其他设备下线），或以新账号继续使用");
        case SessionRecoveryReason::RemovedFromAccount:
            return revocationMessage(reason) + QStringLiteral("；可用邮箱重新登录，或以新账号继续使用");
        case SessionRecoveryReason::ReboundToOtherAccount:
        case SessionRecoveryReason::TokenReused:
            return revocationMessage(reason) + QStringLiteral("；可用邮箱登录，或以新账号继续使用");
        case SessionRecoveryReason::SignedOut: return QStringLiteral("可使用绑定的邮箱重新登录，或以新账号继续使用");
        case SessionRecoveryReason::AccountDeleted:
            return QStringLiteral("账号已删除。可登录其他账号，或以新账号继续使用");
        case SessionRecoveryReason::DeviceAlreadyRegistered:
            return QStringLiteral("这台电脑正被其他账号使用。已绑定邮箱的账号可登录找回，或以新账号继续使用");
    }
    return revocationMessage(reason);
}

QString AccountStrings::deletionNotice(AccountDeletionNotice notice) {
    switch (notice) {
        case AccountDeletionNotice::NotCompleted: return QStringLiteral("账号删除未生效，账号仍然保留");
        case AccountDeletionNotice::Unconfirmed: return QStringLiteral("暂时无法确认账号是否已删除");
    }
    return {};
}

}  // namespace qiv
