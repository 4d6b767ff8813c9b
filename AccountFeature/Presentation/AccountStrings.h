#pragma once

#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/SessionRecoveryReason.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace qiv {

// The account feature's texts, in one place; screens and models cite them by
// name and never write a text of their own. Several keys share a text on
// purpose: they are different places that may come to differ.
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

    // Login window.
    static QString windowTitle() { return QStringLiteral("登录 Qiv 浏览器"); }
    static QString welcomeTitle() { return QStringLiteral("欢迎使用 Qiv 浏览器"); }
    static QString brandSlogan() { return QStringLiteral("极速 · 安全 · 全球畅联"); }
    static QString loginSwitchTitle() { return QStringLiteral("登录已有账号"); }
    static QString loginSwitchSubtitle() { return QStringLiteral("换了电脑？用绑定的邮箱登录即可找回账号"); }
    static QString emailTab() { return QStringLiteral("邮箱登录"); }
    static QString emailPlaceholder() { return QStringLiteral("请输入邮箱"); }
    static QString passwordPlaceholder() { return QStringLiteral("请输入密码"); }
    static QString showPassword() { return QStringLiteral("显示密码"); }
    static QString hidePassword() { return QStringLiteral("隐藏密码"); }
    static QString loginSubmit() { return QStringLiteral("登录"); }
    static QString loginSubmitSignsOutOther() { return QStringLiteral("邮箱登录"); }
    static QString loginSubmitSignsOutOtherHint() { return QStringLiteral("登录后可能让其他设备下线"); }
    static QString forgotPassword() { return QStringLiteral("忘记密码？"); }
    static QString continueWithNewAccount() { return QStringLiteral("以新账号继续"); }
    static QString switchAccountFootnote() {
        return QStringLiteral("登录后，超出该账号设备上限时，最久没用的设备将自动下线");
    }
    static QString switchAccountWarning() {
        return QStringLiteral("当前账号未绑定邮箱，登录其他账号后将无法再找回当前账号。");
    }
    static QString agreementPrefix() { return QStringLiteral("我已阅读并同意"); }
    static QString agreementAnd() { return QStringLiteral("与"); }
    static QString userAgreementTitle() { return QStringLiteral("《用户服务协议》"); }
    static QString privacyPolicyTitle() { return QStringLiteral("《隐私政策》"); }
    static QString agreementCheckboxLabel() { return QStringLiteral("我已阅读并同意《用户服务协议》与《隐私政策》"); }
    static QString loginBadCredentials() { return QStringLiteral("邮箱或密码错误"); }
    static QString loginDeviceRegistered() { return QStringLiteral("该设备已有账号，请使用邮箱登录"); }
    static QString loginDeviceLimit() { return QStringLiteral("登录设备数已达上限"); }
    static QString loginInvalidInput() { return QStringLiteral("输入内容不正确"); }
    static QString loginSucceeded() { return QStringLiteral("登录成功"); }
    static QString back() { return QStringLiteral("返回"); }
    static QString close() { return QStringLiteral("关闭"); }
    static QString creatingAccount() { return QStringLiteral("正在创建账号…"); }

    // Password reset by code (login window).
    static QString resetTitle() { return QStringLiteral("重置密码"); }
    static QString resetSubtitle() { return QStringLiteral("向绑定的邮箱发送验证码，验证后设置新密码并登录"); }
    static QString resetSendCode() { return QStringLiteral("发送验证码"); }
    static QString resetResend() { return QStringLiteral("重新发送验证码"); }
    static QString resetCodePlaceholder() { return QStringLiteral("请输入 6 位验证码"); }
    static QString resetNewPlaceholder() { return QStringLiteral("设置新密码"); }
    static QString resetConfirmPlaceholder() { return QStringLiteral("再次输入新密码"); }
    static QString resetSubmit() { return QStringLiteral("重置并登录"); }
    static QString resetCodeSent() { return QStringLiteral("如果该邮箱已绑定账号，验证码已发送"); }
    static QString resetSucceeded() { return QStringLiteral("密码已重置，已登录"); }
    static QString resetCodeInvalid() { return QStringLiteral("验证码无效或已过期"); }
    static QString passwordRule() { return QStringLiteral("密码需 8-64 位且同时包含字母和数字"); }

    // Recovery.
    static QString recoveryLoginWithEmail() { return QStringLiteral("用邮箱登录"); }

    // Profile page.
    static QString profileTitle() { return QStringLiteral("个人中心"); }
    static QString accountIdLabel() { return QStringLiteral("账号 ID"); }
    static QString copyId() { return QStringLiteral("复制"); }
    static QString idCopied() { return QStringLiteral("Qiv ID 已复制"); }
    static QString bindEmailPill() { return QStringLiteral("绑定邮箱 · 换电脑可找回"); }
    static QString profileLoading() { return QStringLiteral("正在加载…"); }
    static QString profileLoadFailed() { return QStringLiteral("资料加载失败"); }
    static QString entryDevices() { return QStringLiteral("设备管理"); }
    static QString entrySecurity() { return QStringLiteral("账号与安全"); }
    static QString entrySecuritySubtitleBound() { return QStringLiteral("邮箱已绑定 · 修改密码"); }
    static QString entrySecuritySubtitleUnbound() { return QStringLiteral("绑定邮箱 · 换电脑可找回"); }
    static QString entryInvite() { return QStringLiteral("邀请好友"); }
    static QString entryInviteSubtitle() { return QStringLiteral("邀请好友一起使用"); }
    static QString entryAbout() { return QStringLiteral("关于我们"); }
    static QString logout() { return QStringLiteral("退出登录"); }
    static QString messagesButton() { return QStringLiteral("消息"); }
    static QString settingsButton() { return QStringLiteral("设置"); }
    // After a header button's name while there is something unread.
    static QString unreadSuffix() { return QStringLiteral("，有未读"); }
    static QString emailEntryBoundHelp() { return QStringLiteral("邮箱已绑定，查看账号与安全"); }
    static QString emailEntryUnboundHelp() { return QStringLiteral("绑定当前账号的邮箱，换设备可找回"); }
    static QString channelTitle() { return QStringLiteral("渠道信息"); }
    static QString channelSignedOut() { return QStringLiteral("请先登录后查看渠道信息"); }
    static QString channelHint() { return QStringLiteral("填写推荐方提供的渠道码，绑定后不可更改。"); }
    static QString channelPlaceholder() { return QStringLiteral("渠道码"); }
    static QString channelBind() { return QStringLiteral("绑定渠道"); }
    static QString channelSubmitting() { return QStringLiteral("提交中…"); }
    static QString channelRefresh() { return QStringLiteral("刷新"); }
    // "已绑定渠道：" and the code.
    static QString channelBoundLine(const QString& code) { return QStringLiteral("已绑定渠道：") + code; }

    // Account and security page.
    static QString securityTitle() { return QStringLiteral("账号与安全"); }
    static QString bindingSection() { return QStringLiteral("账号绑定"); }
    static QString emailRow() { return QStringLiteral("邮箱"); }
    static QString emailBound() { return QStringLiteral("已绑定"); }
    static QString emailUnboundDetail() { return bindEmailSubtitle(); }
    static QString bindEmailAction() { return QStringLiteral("绑定邮箱"); }
    static QString loginOtherRow() { return QStringLiteral("用邮箱登录已有账号"); }
    static QString loginOtherAction() { return recoveryLoginWithEmail(); }
    static QString loginOtherDetail() { return QStringLiteral("换电脑后可找回账号"); }
    static QString securitySection() { return QStringLiteral("安全设置"); }
    static QString passwordRow() { return QStringLiteral("登录密码"); }
    static QString passwordRowDetail() { return QStringLiteral("修改后不会让任何设备下线"); }
    static QString changePasswordAction() { return QStringLiteral("修改"); }
    static QString devicesRow() { return QStringLiteral("当前登录设备"); }
    static QString devicesRowDetail() { return QStringLiteral("查看本机登录信息"); }
    static QString dangerSection() { return QStringLiteral("危险操作"); }
    static QString deleteAccount() { return QStringLiteral("删除账号"); }
    static QString dangerWarning() { return QStringLiteral("删除后账号将作废，所有设备都会下线，且无法恢复。"); }
    static QString unboundLogoutFootnote() {
        return QStringLiteral("未绑定邮箱的账号退出后将无法找回，因此暂不能退出登录");
    }
    static QString deletionConfirming() { return QStringLiteral("网络异常，正在确认账号是否已删除…"); }
    static QString deletionUnconfirmed() { return QStringLiteral("暂时无法确认账号是否已删除，请检查网络"); }
    static QString deletionRetryConfirm() { return QStringLiteral("重新确认"); }

    // Bind e-mail dialog.
    static QString bindEmailTitle() { return QStringLiteral("绑定邮箱，换电脑可找回"); }
    static QString bindEmailSubtitle() { return QStringLiteral("绑定后，在新电脑上用邮箱登录即可找回账号"); }
    static QString bindPasswordPlaceholder() { return QStringLiteral("设置密码"); }
    static QString bindConfirmPasswordPlaceholder() { return QStringLiteral("再次输入密码"); }
    static QString bindSendCode() { return QStringLiteral("获取验证码"); }
    static QString verificationCodePlaceholder() { return QStringLiteral("输入 6 位验证码"); }
    static QString bindSubmit() { return QStringLiteral("绑定"); }
    static QString codeSent() { return QStringLiteral("验证码已发送至你的邮箱"); }
    static QString verificationCodeInvalid() { return QStringLiteral("验证码错误或已失效"); }
    static QString emailAlreadyRegistered() { return QStringLiteral("该邮箱已注册"); }
    static QString loginWithThisEmail() { return QStringLiteral("用该邮箱登录"); }
    static QString bindSucceeded() { return QStringLiteral("绑定成功，换电脑后可用该邮箱找回账号"); }

    // Change password dialog.
    static QString changePasswordTitle() { return QStringLiteral("修改密码"); }
    static QString changePasswordOldPlaceholder() { return QStringLiteral("当前密码"); }
    static QString changePasswordNewPlaceholder() { return QStringLiteral("新密码"); }
    static QString changePasswordConfirmPlaceholder() { return QStringLiteral("再次输入新密码"); }
    static QString changePasswordForgot() { return QStringLiteral("忘记当前密码？"); }
    static QString changePasswordSubmit() { return QStringLiteral("保存"); }
    static QString changePasswordIncorrect() { return QStringLiteral("当前密码不正确"); }
    static QString changePasswordSucceeded() { return QStringLiteral("密码已修改"); }
    static QString passwordNotSetMessage() { return QStringLiteral("该账号尚未设置密码，请先绑定邮箱"); }

    // Devices page.
    static QString devicesTitle() { return QStringLiteral("设备管理"); }
    static QString devicesSummaryTitle() { return QStringLiteral("已登录设备"); }
    static QString devicesListHeader() { return QStringLiteral("当前登录设备"); }
    static QString deviceCurrent() { return QStringLiteral("本机"); }
    static QString devicesLoadFailed() { return QStringLiteral("设备列表加载失败"); }
    static QString devicesEmpty() { return QStringLiteral("暂无登录设备"); }
    static QString kickDevice() { return QStringLiteral("下线"); }
    static QString kickSucceeded() { return QStringLiteral("已下线该设备"); }

    // Channel card.
    static QString channelCodeMissing() { return QStringLiteral("请输入渠道码"); }
    static QString channelBound() { return QStringLiteral("渠道绑定成功"); }
    static QString channelReadFailed() { return QStringLiteral("渠道信息读取失败，请重试"); }
    static QString channelBindFailed() { return QStringLiteral("绑定失败，请核对渠道码；已绑定渠道不能更改"); }

    // What the account pages say of a deletion that did not settle.
    static QString deletionNotCompletedToast() { return QStringLiteral("账号删除未生效，请重试"); }
    static QString deletionUnconfirmedToast() { return QStringLiteral("删除结果无法确认，请重试"); }

    // Progress and results.
    static QString loggingOut() { return QStringLiteral("正在退出…"); }
    static QString logoutFailed() { return QStringLiteral("退出失败，请重试"); }
    static QString deleting() { return QStringLiteral("正在删除…"); }

    // Confirmation dialogs.
    static QString a04Title() { return QStringLiteral("确定退出登录？"); }
    static QString a04Body() { return QStringLiteral("退出后当前设备将断开 VPN，可用绑定的邮箱重新登录。"); }
    static QString a04Confirm() { return QStringLiteral("退出登录"); }
    static QString a05Title() { return QStringLiteral("请先绑定邮箱"); }
    static QString a05Body() { return QStringLiteral("当前账号未绑定邮箱，退出登录后将无法找回。"); }
    static QString a05Confirm() { return QStringLiteral("去绑定"); }
    static QString a06Title() { return QStringLiteral("删除账号？"); }
    static QString a06Body() { return QStringLiteral("删除后账号将作废，所有设备都会退出登录。"); }
    static QString a06Confirm() { return QStringLiteral("继续删除"); }
    static QString a07Title() { return QStringLiteral("此操作不可恢复"); }
    static QString a07Body() { return QStringLiteral("确定永久删除当前账号？"); }
    static QString a07Confirm() { return QStringLiteral("确认删除"); }
    static QString a10Title() { return QStringLiteral("登录其他账号？"); }
    static QString a10BodyVpnConnected() { return QStringLiteral("登录其他账号将断开当前 VPN 连接。"); }
    static QString a10Confirm() { return QStringLiteral("仍要登录"); }
    static QString a13Title() { return QStringLiteral("请阅读并同意协议"); }
    static QString a13Body() { return QStringLiteral("登录前请阅读并同意《用户服务协议》与《隐私政策》。"); }
    static QString a13Confirm() { return QStringLiteral("同意并登录"); }
    static QString a16Title() { return QStringLiteral("以新账号继续？"); }
    static QString a16Body() {
        return QStringLiteral("将为这台电脑创建一个新账号；之前的账号只能用其绑定的邮箱登录找回。");
    }
    static QString a16Confirm() { return QStringLiteral("继续"); }
    static QString a18Title() { return QStringLiteral("下线该设备？"); }
    static QString a18Body() { return QStringLiteral("该设备需要重新登录才能继续使用。"); }
    static QString a18Confirm() { return QStringLiteral("下线"); }
    static QString cancel() { return QStringLiteral("取消"); }

    // Why this computer lost its sign-in, as the account screens say it.
    static QString revocationMessage(SessionRecoveryReason reason);
    // The heading of the recovery screen.
    static QString recoveryTitle(SessionRecoveryReason reason);
    // The explanation under it.
    static QString recoverySubtitle(SessionRecoveryReason reason);
    static QString deletionNotice(AccountDeletionNotice notice);
    // "重新发送（n）": the send-code title while the resend wait runs.
    static QString resetResendCountdown(std::int64_t seconds);
    // "确认删除（n）": the final deletion's confirm title while its wait runs.
    static QString a07Countdown(std::int64_t seconds);
    static QString displayIdLine(const QString& displayId);
    // `date` is formatted by the caller.
    static QString registeredOn(const QString& date);
    static QString entryAboutSubtitle(const QString& version);
    // By the account's device limit; none when it is not known.
    static QString entryDevicesSubtitle(std::optional<std::int64_t> deviceLimit);
    static QString devicesSummaryCount(std::int64_t deviceLimit);
    static QString devicesRule(std::int64_t deviceLimit);
    static QString deviceDetail(const QString& osVersion, const QString& appVersion, const QString& lastActive);
    static QString deleteFailed(const QString& message);
};

}  // namespace qiv
