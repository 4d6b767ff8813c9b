#include "DomainKit/Account/DeviceRevocationReason.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<DeviceRevocationReason, 8> words{{{
    {DeviceRevocationReason::OverLimit, "over_limit"},
    {DeviceRevocationReason::Kicked, "kicked"},
    {DeviceRevocationReason::Logout, "logout"},
    {DeviceRevocationReason::Deleted, "deleted"},
    {DeviceRevocationReason::Rebind, "rebind"},
    {DeviceRevocationReason::TokenReuse, "token_reuse"},
    {DeviceRevocationReason::Admin, "admin"},
    {DeviceRevocationReason::Unknown, "unknown"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(DeviceRevocationReason reason) {
    return words.word(reason);
}

template <>
std::optional<DeviceRevocationReason> fromWire<DeviceRevocationReason>(std::string_view word) {
    return words.value(word);
}

}  // namespace qiv
