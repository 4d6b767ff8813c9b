#include "SettingsFeature/Texts/SettingsStrings.h"

namespace qiv {

QString SettingsStrings::hideRealIPSubtitle(SettingsProtectionScope scope) {
    switch (scope) {
        case SettingsProtectionScope::Global: return QStringLiteral("对外只暴露节点出口 IP");
        case SettingsProtectionScope::Rule: return QStringLiteral("访问海外网站时只暴露节点出口 IP");
        case SettingsProtectionScope::InboundCN: return QStringLiteral("访问国内服务时使用中国大陆出口 IP");
    }
    return {};
}

QString SettingsStrings::dnsSubtitle(SettingsProtectionScope scope) {
    switch (scope) {
        case SettingsProtectionScope::Global: return QStringLiteral("避免域名解析暴露上网行为");
        case SettingsProtectionScope::Rule:
            return QStringLiteral("域名解析经加密通道；国内直连网站的访问仍对网络服务商可见");
        case SettingsProtectionScope::InboundCN:
            return QStringLiteral("国内服务的域名解析经回国专线；其他网站使用本地网络");
    }
    return {};
}

QString SettingsStrings::dataSharingTitle(DataSharingConsent consent) {
    switch (consent) {
        case DataSharingConsent::AI: return QStringLiteral("智能客服");
        case DataSharingConsent::Vision: return QStringLiteral("拍照识图");
        case DataSharingConsent::Voice: return QStringLiteral("语音搜索");
        case DataSharingConsent::Translation: return QStringLiteral("网页翻译");
    }
    return {};
}

QString SettingsStrings::dataSharingSubtitle(DataSharingConsent consent) {
    switch (consent) {
        case DataSharingConsent::AI: return QStringLiteral("你输入的问题文字由 Qiv 自有服务器处理");
        case DataSharingConsent::Vision: return QStringLiteral("所选图片由 Qiv 自有服务器识别");
        case DataSharingConsent::Voice: return QStringLiteral("录音由 Qiv 自有服务器转成文字");
        case DataSharingConsent::Translation: return QStringLiteral("网页或输入的文字由 Qiv 自有服务器翻译");
    }
    return {};
}

std::pair<QString, QString> SettingsStrings::consentCopy(DataSharingConsent consent) {
    switch (consent) {
        case DataSharingConsent::AI:
            return {QStringLiteral("使用智能客服"),
                    QStringLiteral(
                        "智能客服会把你输入的问题文字上传到 Qiv 服务器生成回答，不含你的邮箱、浏览记录与账户数据。") +
                        dataProcessingStatement() + QStringLiteral("回答由 AI 生成，仅供参考。")};
        case DataSharingConsent::Vision:
            return {QStringLiteral("使用拍照识图"),
                    QStringLiteral("拍照识图会把你选择的图片上传到 Qiv 服务器，识别图中内容与文字。") +
                        dataProcessingStatement() + QStringLiteral("结果由 AI 生成，仅供参考。")};
        case DataSharingConsent::Voice:
            return {
                QStringLiteral("使用语音搜索"),
                QStringLiteral("语音搜索会把你的录音（最长 29 秒）上传到 Qiv "
                               "服务器转成文字；识别出的文字由你确认后，才会像在地址栏输入一样交给你使用的搜索引擎。") +
                    dataProcessingStatement()};
        case DataSharingConsent::Translation:
            return {
                QStringLiteral("翻译此页"),
                QStringLiteral("翻译会把当前网页中的文字或你输入的文字上传到 Qiv 服务器翻译，不会发送你的账号信息。") +
                    dataProcessingStatement() + QStringLiteral("译文由机器生成，仅供参考。")};
    }
    return {};
}

QString SettingsStrings::consentConfirm(DataSharingConsent consent) {
    return consent == DataSharingConsent::Translation ? QStringLiteral("同意并翻译") : QStringLiteral("同意并继续");
}

QString SettingsStrings::consentDismiss(DataSharingConsent consent) {
    return consent == DataSharingConsent::Translation ? QStringLiteral("取消") : QStringLiteral("不同意");
}

QString SettingsStrings::hotkeyRecording(const QString& cancelKey, const QString& clearKey) {
    return QStringLiteral("正在录制… 请按下新的组合键，%1 取消，%2 清除").arg(cancelKey, clearKey);
}

QString SettingsStrings::hotkeyInvalid(const QString& reason) {
    return QStringLiteral("未生效：") + reason;
}

QString SettingsStrings::hotkeySystemReserved(const QString& combination, const QString& function) {
    return QStringLiteral("「") + combination + QStringLiteral("」是系统的「") + function +
           QStringLiteral("」快捷键，请换一个组合");
}

QString SettingsStrings::hotkeyMenuConflict(const QString& combination, const QString& title) {
    return QStringLiteral("「") + combination + QStringLiteral("」已用作本应用菜单「") + title +
           QStringLiteral("」，请换一个组合");
}

QString SettingsStrings::hotkeyDuplicate(const QString& combination, const QString& title) {
    return QStringLiteral("「") + combination + QStringLiteral("」已用于「") + title +
           QStringLiteral("」，请换一个组合");
}

QString SettingsStrings::hotkeyCommonConflict(const QString& combination, const QString& function) {
    return QStringLiteral("「") + combination + QStringLiteral("」常用于其他应用的「") + function +
           QStringLiteral("」，可能与它们冲突，建议修改");
}

QString SettingsStrings::updateAvailable(const QString& version) {
    if (version.isEmpty()) return QStringLiteral("发现新版本");
    return QStringLiteral("发现新版本 v") + version;
}

QString SettingsStrings::versionLine(const QString& version, const QString& build) {
    return QStringLiteral("Linux 版 v") + version + QStringLiteral("（Build ") + build + QStringLiteral("）");
}

QString SettingsStrings::copyright(int year) {
    return QStringLiteral("© ") + QString::number(year) + QStringLiteral(" Qiv 浏览器");
}

QString SettingsStrings::legalUnavailable(const QString& documentTitle) {
    return QStringLiteral("暂时无法打开《") + documentTitle + QStringLiteral("》，请稍后重试");
}

QString SettingsStrings::licensesGroupTitle(int count) {
    return QStringLiteral("开源组件 · ") + QString::number(count);
}

QString SettingsStrings::licensesSectionTitle(int number, const QString& title) {
    return QStringLiteral("第 ") + QString::number(number) + QStringLiteral(" 段 · ") + title;
}

QString SettingsStrings::licensesSubtitle(const QString& licence, const std::optional<QString>& version) {
    if (!version || version->isEmpty()) return licence;
    return licence + QStringLiteral(" · ") + *version;
}

QString SettingsStrings::licensesMplSource(const QString& name, const QString& address, const QString& revision) {
    return name + QStringLiteral("：") + address + QStringLiteral("（版本 ") + revision + QStringLiteral("）");
}

QString SettingsStrings::inviteShareText(const QString& code, const std::optional<QString>& link) {
    const QString lead = QStringLiteral("邀请你使用 Qiv 浏览器，我的邀请码：") + code;
    if (link) return lead + QStringLiteral("。下载地址：") + *link;
    return lead + QStringLiteral("。打开「邀请好友」填写邀请码即可绑定。");
}

QString SettingsStrings::invitedCount(int count, bool capped) {
    return QStringLiteral("已邀请 ") + QString::number(count) + (capped ? QStringLiteral("+") : QString()) +
           QStringLiteral(" 位好友");
}

QString SettingsStrings::inviteStep2Subtitle(const QString& code) {
    return QStringLiteral("填写邀请码 ") + code;
}

QString SettingsStrings::inviteStep3Title(std::optional<int> rewardDays) {
    if (!rewardDays || *rewardDays < 1) return QStringLiteral("双方都得会员时长");
    return QStringLiteral("双方各得 ") + QString::number(*rewardDays) + QStringLiteral(" 天会员");
}

QString SettingsStrings::inviteTag(std::optional<int> rewardDays) {
    if (!rewardDays || *rewardDays < 1) return QStringLiteral("邀好友下载 Qiv 浏览器");
    return QStringLiteral("邀好友下载 · 双方各得 ") + QString::number(*rewardDays) + QStringLiteral(" 天会员");
}

}  // namespace qiv
