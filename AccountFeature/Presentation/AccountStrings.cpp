#include "AccountFeature/Presentation/AccountStrings.h"

#include "AccountFeature/Presentation/AccountDisplayText.h"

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
            return revocationMessage(reason) +
                   QStringLiteral("。可用邮箱登录（可能让其他设备下线），或以新账号继续使用");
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

QString AccountStrings::resetResendCountdown(std::int64_t seconds) {
    return QStringLiteral("重新发送（") + QString::number(seconds) + QStringLiteral("）");
}

QString AccountStrings::a07Countdown(std::int64_t seconds) {
    return QStringLiteral("确认删除（") + QString::number(seconds) + QStringLiteral("）");
}

QString AccountStrings::displayIdLine(const QString& displayId) {
    return QStringLiteral("Qiv ID：") + displayId;
}

QString AccountStrings::registeredOn(const QString& date) {
    return date + QStringLiteral(" 注册");
}

QString AccountStrings::entryAboutSubtitle(const QString& version) {
    return QStringLiteral("v") + version;
}

QString AccountStrings::entryDevicesSubtitle(std::optional<std::int64_t> deviceLimit) {
    if (!deviceLimit) return QStringLiteral("当前登录设备");
    if (*deviceLimit > 1)
        return QStringLiteral("当前登录设备 · 最多同时 ") + QString::number(*deviceLimit) + QStringLiteral(" 台");
    return QStringLiteral("当前登录设备 · 同一时间 1 台");
}

QString AccountStrings::devicesSummaryCount(std::int64_t deviceLimit) {
    return QStringLiteral(" / ") + QString::number(deviceLimit) + QStringLiteral(" 台");
}

QString AccountStrings::devicesRule(std::int64_t deviceLimit) {
    if (deviceLimit > 1) {
        return QStringLiteral("一个账号最多同时在 ") + QString::number(deviceLimit) +
               QStringLiteral(" 台设备登录；超过上限时，最久没用的设备会自动下线（连着 VPN 也算在用）。");
    }
    return QStringLiteral("一个账号同一时间只在一台设备登录，在其他设备登录会让本机下线。");
}

QString AccountStrings::deviceDetail(const QString& osVersion, const QString& appVersion, const QString& lastActive) {
    return osVersion + QStringLiteral(" · App ") + appVersion + QStringLiteral(" · 最近活跃 ") + lastActive;
}

QString AccountStrings::deleteFailed(const QString& message) {
    return QStringLiteral("删除失败：") + message;
}

}  // namespace qiv
