#include "SettingsFeature/Texts/SettingsStrings.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(SettingsStrings, ConsentCopyJoinsLeadStatementAndClosing) {
    const auto [voiceTitle, voiceBody] = SettingsStrings::consentCopy(DataSharingConsent::Voice);
    EXPECT_EQ(voiceTitle, QStringLiteral("使用语音搜索"));
    // No closing sentence: the body ends with the statement.
    EXPECT_TRUE(voiceBody.endsWith(SettingsStrings::dataProcessingStatement()));
    EXPECT_TRUE(voiceBody.startsWith(QStringLiteral("语音搜索会把你的录音（最长 29 秒）上传到 Qiv 服务器转成文字；")));
    const auto [aiTitle, aiBody] = SettingsStrings::consentCopy(DataSharingConsent::AI);
    EXPECT_EQ(aiTitle, QStringLiteral("使用智能客服"));
    EXPECT_TRUE(
        aiBody.endsWith(SettingsStrings::dataProcessingStatement() + QStringLiteral("回答由 AI 生成，仅供参考。")));
}

TEST(SettingsStrings, HotkeyTextsKeepEmptyArgumentsInTheirBrackets) {
    EXPECT_EQ(SettingsStrings::hotkeyDuplicate(QString(), QString()), QStringLiteral("「」已用于「」，请换一个组合"));
    EXPECT_EQ(SettingsStrings::hotkeySystemReserved(QStringLiteral("Ctrl+Q"), QString()),
              QStringLiteral("「Ctrl+Q」是系统的「」快捷键，请换一个组合"));
    EXPECT_EQ(SettingsStrings::hotkeyMenuConflict(QString(), QStringLiteral("新建标签页")),
              QStringLiteral("「」已用作本应用菜单「新建标签页」，请换一个组合"));
    EXPECT_EQ(SettingsStrings::hotkeyCommonConflict(QString(), QString()),
              QStringLiteral("「」常用于其他应用的「」，可能与它们冲突，建议修改"));
    EXPECT_EQ(SettingsStrings::hotkeyInvalid(QString()), QStringLiteral("未生效："));
}

TEST(SettingsStrings, InvitationTexts) {
    EXPECT_EQ(SettingsStrings::invitedCount(12, false), QStringLiteral("已邀请 12 位好友"));
    EXPECT_EQ(SettingsStrings::invitedCount(99, true), QStringLiteral("已邀请 99+ 位好友"));
    EXPECT_EQ(SettingsStrings::inviteStep3Title(std::nullopt), QStringLiteral("双方都得会员时长"));
    EXPECT_EQ(SettingsStrings::inviteStep3Title(0), QStringLiteral("双方都得会员时长"));
    EXPECT_EQ(SettingsStrings::inviteStep3Title(7), QStringLiteral("双方各得 7 天会员"));
    // The tag names the days of an active campaign, as the third step does.
    EXPECT_EQ(SettingsStrings::inviteTag(std::nullopt), QStringLiteral("邀好友下载 Qiv 浏览器"));
    EXPECT_EQ(SettingsStrings::inviteTag(0), QStringLiteral("邀好友下载 Qiv 浏览器"));
    EXPECT_EQ(SettingsStrings::inviteTag(-3), QStringLiteral("邀好友下载 Qiv 浏览器"));
    EXPECT_EQ(SettingsStrings::inviteTag(1), QStringLiteral("邀好友下载 · 双方各得 1 天会员"));
    EXPECT_EQ(SettingsStrings::inviteTag(7), QStringLiteral("邀好友下载 · 双方各得 7 天会员"));
    EXPECT_EQ(SettingsStrings::inviteShareText(QStringLiteral("AB12CD"), std::nullopt),
              QStringLiteral("邀请你使用 Qiv 浏览器，我的邀请码：AB12CD。打开「邀请好友」填写邀请码即可绑定。"));
    EXPECT_EQ(SettingsStrings::inviteShareText(QStringLiteral("AB12CD"), QStringLiteral("https://qiv.example/d")),
              QStringLiteral("邀请你使用 Qiv 浏览器，我的邀请码：AB12CD。下载地址：https://qiv.example/d"));
    // The link's presence alone picks the ending.
    EXPECT_EQ(SettingsStrings::inviteShareText(QStringLiteral("X"), QString()),
              QStringLiteral("邀请你使用 Qiv 浏览器，我的邀请码：X。下载地址："));
}

}  // namespace
}  // namespace qiv
