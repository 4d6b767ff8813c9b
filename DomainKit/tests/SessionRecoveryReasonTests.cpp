#include "DomainKit/Account/SessionRecoveryReason.h"

#include <gtest/gtest.h>

#include <utility>

namespace qiv {
namespace {

TEST(SessionRecoveryReason, StoredWordsRoundTrip) {
    const std::pair<SessionRecoveryReason, std::string_view> rows[] = {
        {SessionRecoveryReason::DeviceRevoked, "device_revoked"},
        {SessionRecoveryReason::SignedInElsewhere, "signed_in_elsewhere"},
        {SessionRecoveryReason::RemovedFromAccount, "removed_from_account"},
        {SessionRecoveryReason::ReboundToOtherAccount, "rebound_to_other_account"},
        {SessionRecoveryReason::TokenReused, "token_reused"},
        {SessionRecoveryReason::SignedOut, "signed_out"},
        {SessionRecoveryReason::AccountDeleted, "account_deleted"},
        {SessionRecoveryReason::DeviceAlreadyRegistered, "device_already_registered"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& [reason, word] = rows[i];
        EXPECT_EQ(static_cast<std::size_t>(reason), i) << word;
        EXPECT_EQ(toWire(reason), word);
        EXPECT_EQ(fromWire<SessionRecoveryReason>(word), reason);
    }
}

TEST(SessionRecoveryReason, RevocationMessagesInCaseOrder) {
    const char* const messages[] = {
        "本机已下线（账号可能已在其他设备登录），请重新登录",
        "账号已在其他设备登录，本机已下线",
        "本机已被移出账号",
        "本机已登录其他账号",
        "登录已失效，请重新登录",
        "已退出登录",
        "账号已删除",
        "这台电脑正被其他账号使用",
    };
    for (std::size_t i = 0; i < std::size(messages); ++i) {
        EXPECT_STREQ(revocationMessage(static_cast<SessionRecoveryReason>(i)), messages[i]) << i;
    }
}

TEST(SessionRecoveryReason, OtherWordsGiveNothing) {
    for (const std::string_view word : {"", "DEVICE_REVOKED", "device-revoked", "device_revoked ", "revoked"}) {
        EXPECT_EQ(fromWire<SessionRecoveryReason>(word), std::nullopt) << word;
    }
}

}  // namespace
}  // namespace qiv
