#pragma once

#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/SessionRecoveryReason.h"

#include <QtCore/QString>

namespace qiv {

// The account feature's texts, in one place; screens cite them by name.
// So far the session gate's: waiting, start-up failures, the blocked states
// and recovery.
struct AccountStrings {
    // Session start, gate and account state.
    static QString waitingTitle() { return QStringLiteral("正在连接服务…"); }
    static QString waitingSubtitle() { return QStringLiteral("网页浏览和本地功能仍可使用"); }
    static QString continueBrowsing() { return QStringLiteral("继续浏览网页"); }
    static QString retry() { return QStringLiteral("重试"); }
    static QString startupNetworkTitle() { return QStringLiteral("无法连接服务器"); }
    static QString startupDeviceIdentityTitle() { return QStringLiteral("暂时无法读取本机设备身份"); }
    static QString startupDeviceIdentityMessage() { return QStringLiteral("请稍后重试"); }
    static QString startupRegisterClosedTitle() { return QStringLiteral("暂未开放注册"); }
    static QString startupRateLimitedTitle() { return QStringLiteral("操作过于频繁"); }
    static QString startupFailedTitle() { return QStringLiteral("暂时无法登录"); }
    static QString upgradeTitle() { return QStringLiteral("发现新版本"); }
    static QString upgradeMessage() { return QStringLiteral("当前版本过低，请升级到最新版本"); }
    static QString upgradeHint() { return QStringLiteral("请前往官网下载最新版本后继续使用"); }
    static QString bannedTitle() { return QStringLiteral("账号已被封禁"); }
    static QString bannedMessage() { return QStringLiteral("账号已被封禁，如有疑问请联系客服"); }
    static QString networkFailure() { return QStringLiteral("网络连接失败，请检查网络后重试"); }
    static QString genericFailure() { return QStringLiteral("操作失败，请稍后重试"); }
    static QString revokedNotificationTitle() { return QStringLiteral("Qiv 浏览器已在本机下线"); }

    // Recovery.
    static QString recoveryLoginWithEmail() { return QStringLiteral("用邮箱登录"); }
    static QString continueWithNewAccount() { return QStringLiteral("以新账号继续"); }

    // Why this computer lost its sign-in, as the account screens say it.
    static QString revocationMessage(SessionRecoveryReason reason);
    // The heading of the recovery screen.
    static QString recoveryTitle(SessionRecoveryReason reason);
    // The explanation under it.
    static QString recoverySubtitle(SessionRecoveryReason reason);
    static QString deletionNotice(AccountDeletionNotice notice);
};

}  // namespace qiv
