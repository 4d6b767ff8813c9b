#include "DomainKit/Account/DeviceRevocationReason.h"

#include <array>
#include <utility>

namespace qiv {
namespace {

constexpr std::array<std::pair<DeviceRevocationReason, std::string_view>, 8> words{{
    {DeviceRevocationReason::OverLimit, "over_limit"},
    {DeviceRevocationReason::Kicked, "kicked"},
    {DeviceRevocationReason::Logout, "logout"},
    {DeviceRevocationReason::Deleted, "deleted"},
    {DeviceRevocationReason::Rebind, "rebind"},
    {DeviceRevocationReason::TokenReuse, "token_reuse"},
    {DeviceRevocationReason::Admin, "admin"},
    {DeviceRevocationReason::Unknown, "unknown"},
}};

}  // namespace

std::string_view toWire(DeviceRevocationReason reason) {
    for (const auto& [candidate, word] : words) {
        if (candidate == reason) {
            return word;
        }
    }
    return {};  // unreachable for a valid enumerator
}

template <>
std::optional<DeviceRevocationReason> fromWire<DeviceRevocationReason>(std::string_view word) {
    for (const auto& [reason, candidate] : words) {
        if (candidate == word) {
            return reason;
        }
    }
    return std::nullopt;
}

}  // namespace qiv
