#include "DomainKit/VPN/Pinning.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<PinScope, 4> pinScopeWords{{{
    {PinScope::Node, "node"},
    {PinScope::Country, "country"},
    {PinScope::Province, "province"},
    {PinScope::Unknown, "unknown"},
}}};
static_assert(pinScopeWords.isOneToOne());

}  // namespace

std::string_view toWire(PinScope scope) {
    return pinScopeWords.word(scope);
}
template <>
std::optional<PinScope> fromWire<PinScope>(std::string_view word) {
    return pinScopeWords.value(word);
}

}  // namespace qiv
