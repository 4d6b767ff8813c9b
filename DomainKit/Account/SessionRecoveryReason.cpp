#include "DomainKit/Account/SessionRecoveryReason.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<SessionRecoveryReason, 8> words{{{
    {SessionRecoveryReason::DeviceRevoked, "device_revoked"},
    {SessionRecoveryReason::SignedInElsewhere, "signed_in_elsewhere"},
    {SessionRecoveryReason::RemovedFromAccount, "removed_from_account"},
    {SessionRecoveryReason::ReboundToOtherAccount, "rebound_to_other_account"},
    {SessionRecoveryReason::TokenReused, "token_reused"},
    {SessionRecoveryReason::SignedOut, "signed_out"},
    {SessionRecoveryReason::AccountDeleted, "account_deleted"},
    {SessionRecoveryReason::DeviceAlreadyRegistered, "device_already_registered"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(SessionRecoveryReason reason) {
    return words.word(reason);
}

template <>
std::optional<SessionRecoveryReason> fromWire<SessionRecoveryReason>(std::string_view word) {
    return words.value(word);
}

}  // namespace qiv
