#include "DomainKit/VPN/ProtectionScope.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<ProtectionScope, 3> protectionScopeWords{{{
    {ProtectionScope::Global, "global"},
    {ProtectionScope::Rule, "rule"},
    {ProtectionScope::InboundCN, "inbound_cn"},
}}};
static_assert(protectionScopeWords.isOneToOne());

}  // namespace

std::string_view toWire(ProtectionScope scope) {
    return protectionScopeWords.word(scope);
}

template <>
std::optional<ProtectionScope> fromWire<ProtectionScope>(std::string_view word) {
    return protectionScopeWords.value(word);
}

}  // namespace qiv
