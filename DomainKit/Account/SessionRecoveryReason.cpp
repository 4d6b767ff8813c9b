#include "DomainKit/Account/SessionRecoveryReason.h"

#include <array>
#include <utility>

namespace qiv {
namespace {

constexpr std::array<std::pair<SessionRecoveryReason, std::string_view>, 8> words{{
    {SessionRecoveryReason::DeviceRevoked, "device_revoked"},
    {SessionRecoveryReason::SignedInElsewhere, "signed_in_elsewhere"},
    {SessionRecoveryReason::RemovedFromAccount, "removed_from_account"},
    {SessionRecoveryReason::ReboundToOtherAccount, "rebound_to_other_account"},
    {SessionRecoveryReason::TokenReused, "token_reused"},
    {SessionRecoveryReason::SignedOut, "signed_out"},
    {SessionRecoveryReason::AccountDeleted, "account_deleted"},
    {SessionRecoveryReason::DeviceAlreadyRegistered, "device_already_registered"},
}};

}  // namespace

std::string_view toWire(SessionRecoveryReason reason) {
    for (const auto& [candidate, word] : words) {
        if (candidate == reason) {
            return word;
        }
    }
    return {};  // unreachable for a valid enumerator
}

template <>
std::optional<SessionRecoveryReason> fromWire<SessionRecoveryReason>(std::string_view word) {
    for (const auto& [reason, candidate] : words) {
        if (candidate == word) {
            return reason;
        }
    }
    return std::nullopt;
}

}  // namespace qiv
