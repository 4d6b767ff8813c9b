#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// The VPN's routing scope as the settings page shows it.
enum class SettingsProtectionScope {
    Global,     // "global": all traffic through the VPN
    Rule,       // "rule": overseas sites through the VPN
    InboundCN,  // "inboundCN": the lines into mainland China
};

std::string_view toWire(SettingsProtectionScope scope);
template <>
std::optional<SettingsProtectionScope> fromWire<SettingsProtectionScope>(std::string_view word);

}  // namespace qiv
