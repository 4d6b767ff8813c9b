#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// What traffic the VPN protects: everything, by rule, or only traffic into
// the mainland.
enum class ProtectionScope {
    Global,     // "global"
    Rule,       // "rule"
    InboundCN,  // "inbound_cn"
};

std::string_view toWire(ProtectionScope scope);
// Exact match of the three words; any other word (a case name, another
// capitalisation) gives nothing.
template <>
std::optional<ProtectionScope> fromWire<ProtectionScope>(std::string_view word);

}  // namespace qiv
