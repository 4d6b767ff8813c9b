#include "DomainKit/VPN/ExitIP.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<ExitIPFamily, 3> familyWords{{{
    {ExitIPFamily::IPv4, "ipv4"},
    {ExitIPFamily::IPv6, "ipv6"},
    {ExitIPFamily::Unknown, "unknown"},
}}};
static_assert(familyWords.isOneToOne());

}  // namespace

std::string_view toWire(ExitIPFamily family) {
    return familyWords.word(family);
}
template <>
std::optional<ExitIPFamily> fromWire<ExitIPFamily>(std::string_view word) {
    return familyWords.value(word);
}

}  // namespace qiv
