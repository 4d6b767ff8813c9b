#include "DomainKit/VPN/TunnelExpiryReasonWord.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<TunnelExpiryReason, 1> expiryReasonWords{{{
    {TunnelExpiryReason::ProfileExpired, "profile_expired"},
}}};

}  // namespace

std::string_view toWire(TunnelExpiryReason reason) {
    return expiryReasonWords.word(reason);
}
template <>
std::optional<TunnelExpiryReason> fromWire<TunnelExpiryReason>(std::string_view word) {
    return expiryReasonWords.value(word);
}

}  // namespace qiv
