#pragma once

#include "DomainKit/Consent/DataSharingConsent.h"
#include "SettingsFeature/Values/SettingsProtectionScope.h"

#include <QtCore/QString>

#include <optional>
#include <utility>

namespace qiv {

// The settings area's texts, also those of the pages it hosts (about,
// messages, support, invitations) and of the close-window hint. Functions
// join fixed pieces with their arguments, inserted unchanged.
struct SettingsStrings {
    // Common buttons, states and errors.
    static QString cancel() { return QStringLiteral("取消"); }
    static QString close() { return QStringLiteral("关闭"); }
    static QString retry() { return QStringLiteral("重试"); }
    static QString reload() { return QStringLiteral("重新加载"); }
    static QString loadMore() { return QStringLiteral("加载更多"); }
    static QString loading() { return QStringLiteral("正在加载…"); }
    static QString copied() { return QStringLiteral("已复制"); }
    static QString back() { return QStringLiteral("返回"); }
    static QString gotIt() { return QStringLiteral("知道了"); }
    static QString ok() { return QStringLiteral("好"); }
    static QString openSystemSettings() { return QStringLiteral("打开系统设置"); }
    static QString settingFailed() { return QStringLiteral("设置失败，请稍后重试"); }
    static QString loadFailed() { return QStringLiteral("加载失败，请检查网络后重试"); }

    // Section navigation.
    static QString navConnection() { return QStringLiteral("连接与安全"); }
    static QString navBrowser() { return QStringLiteral("搜索与浏览器"); }
    static QString navGeneral() { return QStringLiteral("通用"); }
    static QString navShortcuts() { return QStringLiteral("快捷键"); }
    static QString navAccount() { return QStringLiteral("账号与设备"); }
    static QString navAbout() { return QStringLiteral("关于 Qiv 浏览器"); }

    // Connection settings.
    static QString groupConnection() { return QStringLiteral("连接"); }
    static QString launchAtLogin() { return QStringLiteral("登录时打开"); }
    static QString launchAtLoginSubtitle() { return QStringLiteral("登录系统后自动打开 Qiv 浏览器"); }
    static QString autoConnect() { return QStringLiteral("启动后自动连接"); }
    static QString autoConnectSubtitle() { return QStringLiteral("打开 App 后按上次选择的线路自动连接"); }
    static QString autoConnectNeedsAuthorization() { return QStringLiteral("完成首次连接授权后可用"); }
    static QString groupPrivacy() { return QStringLiteral("隐私与安全"); }
    static QString hideRealIP() { return QStringLiteral("隐藏真实 IP"); }
    static QString dnsLeakProtection() { return QStringLiteral("DNS 防泄露"); }
    static QString protectionInactive() { return QStringLiteral("连接后生效"); }
    static QString localNetwork() { return QStringLiteral("局域网访问"); }
    static QString localNetworkSubtitle() { return QStringLiteral("连接时本地网络设备（打印机、NAS 等）照常可用"); }
    static QString localNetworkStatus() { return QStringLiteral("始终可用"); }
    static QString hideRealIPSubtitle(SettingsProtectionScope scope);
    static QString dnsSubtitle(SettingsProtectionScope scope);

    // Window and the close-window hint.
    static QString groupWindow() { return QStringLiteral("窗口与通用"); }
    static QString closeWindowBehavior() { return QStringLiteral("关闭窗口时"); }
    static QString closeKeepInMenuBar() { return QStringLiteral("保留在系统托盘"); }
    static QString closeQuit() { return QStringLiteral("退出应用"); }
    static QString closeHintTitle() { return QStringLiteral("Qiv 浏览器仍在运行"); }
    static QString closeHintBody() {
        return QStringLiteral(
            "主窗口关闭后，Qiv 浏览器保留在系统托盘，VPN 连接不受影响。可从系统托盘图标重新打开主窗口；也可以在「设置 "
            "· 连接与安全」中改为关闭窗口时退出应用。");
    }
    static QString closeHintQuitInstead() { return QStringLiteral("改为退出应用"); }
    // Under the close choice while no tray shows the application's item.
    static QString closeQuitsWithoutTray() {
        return QStringLiteral("未检测到系统托盘，关闭窗口将退出应用，VPN 连接随之断开");
    }

    // Notifications and the tray.
    static QString groupNotifications() { return QStringLiteral("通知"); }
    static QString systemNotifications() { return QStringLiteral("系统通知"); }
    static QString systemNotificationsSubtitle() { return QStringLiteral("连接状态变化、下载完成等提醒"); }
    static QString notificationsOn() { return QStringLiteral("已开启"); }
    static QString notificationsOff() { return QStringLiteral("未开启"); }
    static QString notificationsNotDetermined() { return QStringLiteral("首次需要时询问"); }
    static QString notificationSettingsUnavailable() {
        return QStringLiteral("未找到系统的通知设置，请在桌面环境的设置中允许 Qiv 浏览器发送通知");
    }
    static QString groupMenuBar() { return QStringLiteral("系统托盘"); }
    static QString menuBarInfo() { return QStringLiteral("Qiv 浏览器常驻系统托盘"); }
    static QString menuBarInfoSubtitle() {
        return QStringLiteral("主窗口关闭后，可从系统托盘图标重新打开；连接状态随托盘图标显示");
    }
    // The tray card while no tray shows the application's item.
    static QString trayUnavailable() { return QStringLiteral("未检测到系统托盘"); }
    static QString trayUnavailableSubtitle() {
        return QStringLiteral("关闭主窗口将退出 Qiv 浏览器并断开 VPN；桌面提供系统托盘后即常驻托盘");
    }

    // Said once on each settings page when the settings file cannot be written;
    // the login entry is a file of its own and is still kept.
    static QString choicesUnsaved() { return QStringLiteral("设置无法保存"); }
    static QString choicesUnsavedSubtitle() {
        return QStringLiteral(
            "无法写入设置文件（它或所在文件夹可能是符号链接），更改仅在本次运行中有效（「登录时打开」除外）");
    }
    // The same, when the settings were read through a symbolic link that is never written.
    static QString choicesReadFromLinkSubtitle() {
        return QStringLiteral(
            "设置文件是符号链接：已读取其中的设置，但不会写入，更改仅在本次运行中有效（「登录时打开」除外）");
    }

    // Data sharing, the consent dialog and browsing data.
    static QString groupDataSharing() { return QStringLiteral("隐私与数据共享"); }
    static QString dataSharingFootnote() {
        return QStringLiteral(
            "不交给第三方；请求与结果内容仅在处理期间于服务器内存中使用，不落盘、不写日志。关闭后对应功能不再发送任何内"
            "容。");
    }
    static QString dataSharingDisabled() { return QStringLiteral("已关闭"); }
    static QString dataProcessingStatement() {
        return QStringLiteral(
            "由 Qiv "
            "自有服务器上的模型处理，不交给第三方；请求与结果内容仅在处理期间于服务器内存中使用，不落盘、不写日志；访问"
            "时间与账号等元数据按《隐私政策》记录。");
    }
    static QString consentNote() {
        return QStringLiteral("详见《隐私政策》；可随时在「设置 · 搜索与浏览器」中关闭，关闭后不再发送");
    }
    static QString groupBrowsingData() { return QStringLiteral("浏览数据"); }
    static QString clearBrowsingData() { return QStringLiteral("清除浏览数据…"); }
    static QString clearBrowsingDataSubtitle() { return QStringLiteral("历史记录、Cookie 与网站数据、缓存"); }

    // Per data-sharing consent.
    static QString dataSharingTitle(DataSharingConsent consent);
    static QString dataSharingSubtitle(DataSharingConsent consent);
    // The dialog's title and body: the consent's lead sentence, the
    // processing statement, then its closing sentence (none for voice).
    static std::pair<QString, QString> consentCopy(DataSharingConsent consent);
    static QString consentConfirm(DataSharingConsent consent);
    static QString consentDismiss(DataSharingConsent consent);

    // Message, help and account entries.
    static QString groupMessages() { return QStringLiteral("消息与帮助"); }
    static QString messagesEntry() { return QStringLiteral("消息"); }
    static QString messagesEntrySubtitle() { return QStringLiteral("最新公告与活动资讯"); }
    static QString supportEntry() { return QStringLiteral("客服中心"); }
    static QString supportEntrySubtitle() { return QStringLiteral("常见问题、提交工单与智能客服"); }
    static QString groupAccount() { return QStringLiteral("账号"); }
    static QString accountSecurity() { return QStringLiteral("账号与安全"); }
    static QString accountSecuritySubtitle() { return QStringLiteral("绑定邮箱、修改密码、退出登录与删除账号"); }
    static QString devices() { return QStringLiteral("设备管理"); }
    static QString devicesSubtitle() { return QStringLiteral("查看已登录的设备，下线不再使用的设备"); }

    // Global hotkeys.
    static QString hotkeysTitle() { return QStringLiteral("全局快捷键"); }
    static QString hotkeysSubtitle() {
        return QStringLiteral("主窗口关闭或隐藏到系统托盘时也可使用；点击组合键可重新录制");
    }
    // Without a tray closing the window quits, so only a window out of sight remains.
    static QString hotkeysSubtitleWithoutTray() {
        return QStringLiteral("主窗口最小化或在其他窗口之后时也可使用；点击组合键可重新录制");
    }
    static QString hotkeyUnset() { return QStringLiteral("未设置 · 点击录制"); }
    // The caller names the cancel and clear keys as the key caps name them.
    static QString hotkeyRecording(const QString& cancelKey, const QString& clearKey);
    static QString hotkeyRegistrationFailed() { return QStringLiteral("注册失败，未生效（可能被系统或其他应用占用）"); }
    static QString hotkeysReset() { return QStringLiteral("恢复默认"); }
    static QString hotkeysResetDone() { return QStringLiteral("已恢复默认快捷键"); }
    static QString hotkeyCleared() { return QStringLiteral("已清除"); }
    static QString hotkeysOffNote() { return QStringLiteral("全局快捷键已关闭；应用内菜单的快捷键不受影响"); }
    static QString hotkeyNeedsModifier() {
        return QStringLiteral("组合键需要包含 Ctrl 或 Super（只用 Alt / Shift 会截走输入的字符）");
    }
    static QString hotkeyUnsupportedKey() { return QStringLiteral("不支持这个按键，请换一个组合"); }
    // `combination` as displayed; the second argument names what already uses it.
    static QString hotkeyInvalid(const QString& reason);
    static QString hotkeySystemReserved(const QString& combination, const QString& function);
    static QString hotkeyMenuConflict(const QString& combination, const QString& title);
    static QString hotkeyDuplicate(const QString& combination, const QString& title);
    static QString hotkeyCommonConflict(const QString& combination, const QString& function);

    // About page, update check and legal links.
    static QString appName() { return QStringLiteral("Qiv 浏览器"); }
    static QString checkUpdate() { return QStringLiteral("检查更新"); }
    static QString updateChecking() { return QStringLiteral("检查中…"); }
    static QString updateLatest() { return QStringLiteral("已是最新版本"); }
    static QString updateFailed() { return QStringLiteral("检查失败，点击重试"); }
    static QString updateUncomparable() { return QStringLiteral("构建号无法比较"); }
    static QString updateUncomparableToast() {
        return QStringLiteral("当前构建号无法与最新版本比较，请在官网下载页查看最新版本");
    }
    static QString updateCheckFailedTitle() { return QStringLiteral("检查更新失败"); }
    static QString updateCheckFailedMessage() { return QStringLiteral("请检查网络后重试"); }
    static QString upToDateToast() { return QStringLiteral("当前已是最新版本"); }
    static QString g02Body() { return QStringLiteral("建议更新到最新版本以获得更好的体验。"); }
    static QString g02Confirm() { return QStringLiteral("立即更新"); }
    static QString g02Dismiss() { return QStringLiteral("稍后"); }
    static QString updateOpenFailed() { return QStringLiteral("暂时无法打开官网下载页，请稍后重试"); }
    static QString releaseNotes() { return QStringLiteral("更新日志"); }
    static QString termsOfService() { return QStringLiteral("用户服务协议"); }
    static QString privacyPolicy() { return QStringLiteral("隐私政策"); }
    static QString openSourceLicenses() { return QStringLiteral("开源许可"); }
    static QString officialWebsite() { return QStringLiteral("官方网站"); }
    // "发现新版本", with " v<version>" unless the version is empty.
    static QString updateAvailable(const QString& version);
    static QString versionLine(const QString& version, const QString& build);
    static QString copyright(int year);
    static QString legalUnavailable(const QString& documentTitle);

    // Open-source licences.
    static QString licensesIntro() {
        return QStringLiteral("Qiv 浏览器使用了以下开源软件与第三方组件。点击查看各组件的许可证全文。");
    }
    static QString licensesMultiple() { return QStringLiteral("多个许可证"); }
    static QString licensesSourceLabel() { return QStringLiteral("源代码获取方式："); }
    static QString licensesSourcePending() { return QStringLiteral("内部测试版本，源代码获取方式见正式版本"); }
    static QString licensesMplHeading() { return QStringLiteral("LGPL 组件源代码："); }
    static QString licensesUnmodified() { return QStringLiteral("以上 LGPL 组件均未修改。"); }
    static QString licensesLoadFailed() { return QStringLiteral("许可证信息读取失败"); }
    static QString licensesNoticeTitle() { return QStringLiteral("NOTICE"); }
    static QString licensesSourceTitle() { return QStringLiteral("源代码"); }
    static QString licensesCopy() { return QStringLiteral("复制全文"); }
    static QString licensesGroupTitle(int count);
    static QString licensesSectionTitle(int number, const QString& title);
    // The version only when present and not empty.
    static QString licensesSubtitle(const QString& licence, const std::optional<QString>& version);
    static QString licensesMplSource(const QString& name, const QString& address, const QString& revision);

    // Diagnostics upload.
    static QString uploadDiagnostics() { return QStringLiteral("上传诊断日志"); }
    static QString uploadDiagnosticsValue() { return QStringLiteral("连接异常时使用"); }
    static QString diagnosticsTitle() { return QStringLiteral("上传诊断日志"); }
    static QString diagnosticsBody() {
        return QStringLiteral(
            "仅提交应用版本、系统版本与 VPN "
            "连接状态，不包含网页地址、浏览记录、账号密码或连接密钥。提交后将创建客服工单，可在「客服中心 · "
            "我的工单」查看处理进度。");
    }
    static QString diagnosticsConfirm() { return QStringLiteral("确认提交"); }
    static QString diagnosticsSubmitting() { return QStringLiteral("正在提交…"); }
    static QString diagnosticsDone() { return QStringLiteral("诊断已提交，可在「我的工单」查看处理进度"); }
    static QString diagnosticsFailed() { return QStringLiteral("提交失败，请稍后重试"); }
    static QString diagnosticsTicketTitle() { return QStringLiteral("应用诊断报告"); }

    // Messages page.
    static QString messagesAll() { return QStringLiteral("全部"); }
    static QString messagesEmpty() { return QStringLiteral("暂无消息"); }
    static QString messagesSelectHint() { return QStringLiteral("选择一条消息查看详情"); }
    static QString messageOpenLink() { return QStringLiteral("查看详情"); }
    static QString messagesMarkPageRead() { return QStringLiteral("本页全部已读"); }
    static QString messagesMarking() { return QStringLiteral("标记中…"); }
    static QString messagesNoneOfKind() { return QStringLiteral("当前已加载消息中暂无此类消息"); }
    // A row's spoken name begins with this while the message is unread.
    static QString messageUnreadPrefix() { return QStringLiteral("未读，"); }
    static QString messageReadFailed() { return QStringLiteral("标记已读失败，可稍后重试"); }
    static QString messageGone() { return QStringLiteral("消息不存在或已下线"); }
    static QString messageLinkUnavailable() { return QStringLiteral("该链接暂时无法打开"); }
    // Appended to a notice's title or body cut at MessagesModel's bounds.
    static QString messageTitleCut() { return QStringLiteral("…（标题过长，已截断）"); }
    static QString messageBodyCut() { return QStringLiteral("…（内容过长，已截断）"); }

    // Support centre, contact channels and FAQ.
    static QString supportGreeting() { return QStringLiteral("Hi，有什么可以帮您？"); }
    static QString supportGreetingSubtitle() {
        return QStringLiteral("智能客服 7×24 小时在线 · 也可以提交工单，客服会在工单中回复");
    }
    static QString supportGreetingSubtitleNoChat() { return QStringLiteral("提交工单或发送邮件，客服会尽快回复"); }
    // A question's state, for the screen reader.
    static QString faqExpanded() { return QStringLiteral("已展开"); }
    static QString faqCollapsed() { return QStringLiteral("已收起"); }
    static QString supportSearchPlaceholder() { return QStringLiteral("搜索常见问题，例如「连接失败」"); }
    static QString channelTickets() { return QStringLiteral("提交工单"); }
    static QString channelTicketsSubtitle() { return QStringLiteral("描述问题 · 查看客服回复"); }
    static QString channelEmail() { return QStringLiteral("邮件反馈"); }
    static QString channelHelpCenter() { return QStringLiteral("帮助中心"); }
    static QString channelHelpCenterSubtitle() { return QStringLiteral("在浏览器中查看帮助文档"); }
    static QString faqTitle() { return QStringLiteral("常见问题"); }
    static QString faqShowAll() { return QStringLiteral("查看全部 ›"); }
    static QString faqCollapse() { return QStringLiteral("收起"); }
    static QString faqEmpty() { return QStringLiteral("暂无常见问题"); }
    static QString faqNoMatch() { return QStringLiteral("没有找到相关问题，可以问问智能客服或提交工单"); }
    static QString faqLoadFailed() { return QStringLiteral("问题加载失败"); }

    // Support tickets.
    static QString ticketsTitle() { return QStringLiteral("我的工单"); }
    static QString ticketsNew() { return QStringLiteral("提交新问题"); }
    static QString ticketsEmpty() { return QStringLiteral("还没有工单"); }
    static QString ticketStatusResolved() { return QStringLiteral("已解决"); }
    static QString ticketStatusPending() { return QStringLiteral("处理中"); }
    static QString ticketStatusOpen() { return QStringLiteral("等待客服回复"); }
    static QString ticketFromSupport() { return QStringLiteral("客服回复"); }
    static QString ticketFromMe() { return QStringLiteral("我"); }
    static QString ticketAppend() { return QStringLiteral("继续沟通"); }
    // Appended to a ticket's message cut at conversationMessageBound.
    static QString ticketMessageCut() { return QStringLiteral("…（消息过长，已截断）"); }
    static QString ticketDialogNew() { return QStringLiteral("提交问题"); }
    static QString ticketDialogAppend() { return QStringLiteral("追加消息"); }
    static QString ticketTitleLabel() { return QStringLiteral("问题标题"); }
    static QString ticketTextLabel() { return QStringLiteral("请描述遇到的问题"); }
    static QString ticketSubmit() { return QStringLiteral("提交"); }
    static QString ticketSubmitting() { return QStringLiteral("提交中…"); }
    static QString ticketSubmitFailed() { return QStringLiteral("提交失败，内容已保留，请重试"); }
    static QString ticketSubmitted() { return QStringLiteral("已提交，客服会在工单中回复"); }
    // The longest ticket title.
    static constexpr int ticketTitleMaxLength = 100;

    // The promotion overlay.
    static QString promotionTag() { return QStringLiteral("广告"); }
    static QString promotionSkipAd() { return QStringLiteral("跳过广告"); }
    static QString promotionCloseAd() { return QStringLiteral("关闭广告"); }
    static QString promotionPicture() { return QStringLiteral("广告素材"); }
    static QString promotionDetails() { return QStringLiteral("查看详情"); }
    static QString promotionClose() { return QStringLiteral("关闭"); }
    // The splash's close control while it counts down: "跳过 3s".
    static QString promotionSkipIn(qint64 seconds) {
        return QStringLiteral("跳过 ") + QString::number(seconds) + QLatin1Char('s');
    }

    // AI support chat.
    static QString chatName() { return QStringLiteral("Qiv 智能助手"); }
    static QString chatOnline() { return QStringLiteral("在线"); }
    static QString chatWelcome() { return QStringLiteral("您好，我是 Qiv 智能助手，有什么可以帮您？"); }
    static QString chatSuggestions() { return QStringLiteral("猜你想问："); }
    static QString chatPlaceholder() { return QStringLiteral("输入你的问题…"); }
    static QString chatSend() { return QStringLiteral("发送"); }
    static QString chatThinking() { return QStringLiteral("正在思考…"); }
    static QString chatUnavailable() { return QStringLiteral("暂时无法回复，请稍后重试"); }
    // Appended to an answer cut at SupportChatModel::answerLimit.
    static QString chatAnswerCut() { return QStringLiteral("…（回答过长，已截断）"); }
    static QString chatResend() { return QStringLiteral("重新发送"); }
    // The failed message's mark, for the screen reader.
    static QString chatSendFailed() { return QStringLiteral("发送失败"); }
    static QString chatDelete() { return QStringLiteral("删除"); }
    static QString chatConsentNeeded() { return QStringLiteral("使用智能客服前需要你的同意"); }
    static QString chatEnable() { return QStringLiteral("开启智能客服"); }
    static QString chatDisabledTitle() { return QStringLiteral("智能客服暂不可用"); }
    static QString chatDisabledBody() { return QStringLiteral("可以提交工单或发送邮件联系客服"); }
    static QString chatDisclaimer() { return QStringLiteral("回答由 AI 生成，仅供参考"); }
    static QString chatToday() { return QStringLiteral("今天"); }

    // Invitation page.
    static QString inviteQRTitle() { return QStringLiteral("保存二维码，永不失联"); }
    static QString inviteQRSubtitle() { return QStringLiteral("换电脑、卸载或官网打不开时，扫码即可找回最新下载地址"); }
    static QString inviteQRUnavailable() { return QStringLiteral("官网地址尚未配置，暂时无法生成二维码"); }
    static QString inviteCodeLabel() { return QStringLiteral("专属邀请码"); }
    static QString inviteCopy() { return QStringLiteral("复制"); }
    static QString inviteCopyLink() { return QStringLiteral("复制邀请链接"); }
    static QString inviteSaveQR() { return QStringLiteral("保存二维码图片"); }
    static QString inviteShare() { return QStringLiteral("分享"); }
    // The share control's menu: no share picker here, the text is copied or mailed.
    static QString inviteCopyShareText() { return QStringLiteral("复制分享文字"); }
    static QString inviteShareByMail() { return QStringLiteral("通过邮件分享"); }
    // No program took the mail: trying again will not help, copying the text will.
    static QString inviteNoMailProgram() { return QStringLiteral("未设置邮件程序，可复制分享文字后发送"); }
    static QString inviteLinkCopied() { return QStringLiteral("链接已复制，快去分享给好友吧"); }
    static QString inviteCodeCopied() { return QStringLiteral("邀请码已复制"); }
    static QString inviteQRSaved() { return QStringLiteral("二维码图片已保存"); }
    static QString inviteQRSaveFailed() { return QStringLiteral("保存失败，请重试"); }
    static QString inviteRulesTitle() { return QStringLiteral("怎么领奖励"); }
    static QString inviteStep1Title() { return QStringLiteral("分享链接或二维码"); }
    static QString inviteStep1Subtitle() { return QStringLiteral("发送给好友或群聊"); }
    static QString inviteStep2Title() { return QStringLiteral("好友下载并注册"); }
    static QString inviteStep3Subtitle() { return QStringLiteral("好友完成首次连接后到账"); }
    static QString invitedCountSubtitle() {
        return QStringLiteral("好友完成首次连接后奖励自动发放；领取后会员时长刷新");
    }
    static QString inviteClaim() { return QStringLiteral("领取邀请奖励"); }
    static QString inviteClaimed() { return QStringLiteral("邀请奖励已到账"); }
    static QString inviteNothingToClaim() { return QStringLiteral("暂无可领取奖励，请确认好友已验证邮箱并使用网络"); }
    static QString inviteClaimFailed() { return QStringLiteral("领取失败，请稍后重试"); }
    static QString inviteBindTitle() { return QStringLiteral("填写好友邀请码"); }
    static QString inviteBindSubtitle() { return QStringLiteral("本设备注册的第一个账号可在注册后限定时间内填写一次"); }
    static QString inviteBindPlaceholder() { return QStringLiteral("6 位邀请码"); }
    static QString inviteBindConfirm() { return QStringLiteral("确认绑定"); }
    static QString inviteBound() { return QStringLiteral("已绑定邀请关系"); }
    static QString inviteBindFailed() { return QStringLiteral("绑定失败，请稍后重试"); }
    static QString inviteCampaignsTitle() { return QStringLiteral("活动说明"); }
    // The ending follows the link's presence alone; an empty link still takes it.
    static QString inviteShareText(const QString& code, const std::optional<QString>& link);
    static QString invitedCount(int count, bool capped);
    static QString inviteStep2Subtitle(const QString& code);
    // Days below 1 count as none.
    static QString inviteStep3Title(std::optional<int> rewardDays);
    // Days below 1 count as none.
    static QString inviteTag(std::optional<int> rewardDays);
};

}  // namespace qiv
