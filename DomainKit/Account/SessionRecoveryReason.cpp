#include "DomainKit/Account/SessionRecoveryReason.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<SessionRecoveryReason, 8> sessionRecoveryReasonWords{{{
    {SessionRecoveryReason::DeviceRevoked, "device_revoked"},
    {SessionRecoveryReason::SignedInElsewhere, "signed_in_elsewhere"},
    {SessionRecoveryReason::RemovedFromAccount, "removed_from_account"},
    {SessionRecoveryReason::ReboundToOtherAccount, "rebound_to_other_account"},
    {SessionRecoveryReason::TokenReused, "token_reused"},
    {SessionRecoveryReason::SignedOut, "signed_out"},
    {SessionRecoveryReason::AccountDeleted, "account_deleted"},
    {SessionRecoveryReason::DeviceAlreadyRegistered, "device_already_registered"},
}}};
static_assert(sessionRecoveryReasonWords.isOneToOne());

}  // namespace

std::string_view toWire(SessionRecoveryReason reason) {
    return sessionRecoveryReasonWords.word(reason);
}

const char* revocationMessage(SessionRecoveryReason reason) {
    switch (reason) {
        case SessionRecoveryReason::DeviceRevoked: return "本机已下线（账号可能已在其他设备登录），请重新登录";
        case SessionRecoveryReason::SignedInElsewhere: return "账号已在其他设备登录，本机已下线";
        case SessionRecoveryReason::RemovedFromAccount: return "本机已被移出账号";
        case SessionRecoveryReason::ReboundToOtherAccount: return "本机已登录其他账号";
        case SessionRecoveryReason::TokenReused: return "登录已失效，请重新登录";
        case SessionRecoveryReason::SignedOut: return "已退出登录";
        case SessionRecoveryReason::AccountDeleted: return "账号已删除";
        case SessionRecoveryReason::DeviceAlreadyRegistered: return "这台电脑正被其他账号使用";
    }
    return "登录已失效，请重新登录";
}

template <>
std::optional<SessionRecoveryReason> fromWire<SessionRecoveryReason>(std::string_view word) {
    return sessionRecoveryReasonWords.value(word);
}

}  // namespace qiv
