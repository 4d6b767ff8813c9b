#include "SettingsFeature/Values/SettingsProtectionScope.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<SettingsProtectionScope, 3> protectionScopeWords{{{
    {SettingsProtectionScope::Global, "global"},
    {SettingsProtectionScope::Rule, "rule"},
    {SettingsProtectionScope::InboundCN, "inboundCN"},
}}};
static_assert(protectionScopeWords.isOneToOne());

}  // namespace

std::string_view toWire(SettingsProtectionScope scope) {
    return protectionScopeWords.word(scope);
}

template <>
std::optional<SettingsProtectionScope> fromWire<SettingsProtectionScope>(std::string_view word) {
    return protectionScopeWords.value(word);
}

}  // namespace qiv
