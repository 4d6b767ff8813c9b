#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// The server's word for why it revoked this device.
enum class DeviceRevocationReason {
    OverLimit,   // "over_limit"
    Kicked,      // "kicked"
    Logout,      // "logout"
    Deleted,     // "deleted"
    Rebind,      // "rebind"
    TokenReuse,  // "token_reuse"
    Admin,       // "admin"
    Unknown,     // "unknown", a word the server sends itself
};

std::string_view toWire(DeviceRevocationReason reason);

// Exact, case-sensitive match; a word the server has not defined gives nothing
// (not `Unknown`, which is a word of its own).
template <>
std::optional<DeviceRevocationReason> fromWire<DeviceRevocationReason>(std::string_view word);

}  // namespace qiv
