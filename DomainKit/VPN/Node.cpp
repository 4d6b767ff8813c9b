#include "DomainKit/VPN/Node.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<Region, 7> regionWords{{{
    {Region::Apac, "apac"},
    {Region::Na, "na"},
    {Region::Eu, "eu"},
    {Region::Sa, "sa"},
    {Region::Me, "me"},
    {Region::Af, "af"},
    {Region::Oc, "oc"},
}}};
static_assert(regionWords.isOneToOne());

constexpr WordTable<RouteType, 3> routeTypeWords{{{
    {RouteType::Outbound, "outbound"},
    {RouteType::InboundCN, "inbound_cn"},
    {RouteType::Unknown, "unknown"},
}}};
static_assert(routeTypeWords.isOneToOne());

constexpr WordTable<AreaCode, 8> areaCodeWords{{{
    {AreaCode::East, "east"},
    {AreaCode::South, "south"},
    {AreaCode::North, "north"},
    {AreaCode::Central, "central"},
    {AreaCode::Southwest, "southwest"},
    {AreaCode::Northwest, "northwest"},
    {AreaCode::Northeast, "northeast"},
    {AreaCode::Unknown, "unknown"},
}}};
static_assert(areaCodeWords.isOneToOne());

constexpr WordTable<LoadLevel, 5> loadLevelWords{{{
    {LoadLevel::Normal, "normal"},
    {LoadLevel::Busy, "busy"},
    {LoadLevel::Full, "full"},
    {LoadLevel::Maintenance, "maintenance"},
    {LoadLevel::Unknown, "unknown"},
}}};
static_assert(loadLevelWords.isOneToOne());

}  // namespace

std::string_view toWire(Region region) {
    return regionWords.word(region);
}
template <>
std::optional<Region> fromWire<Region>(std::string_view word) {
    return regionWords.value(word);
}

std::string_view toWire(RouteType type) {
    return routeTypeWords.word(type);
}
template <>
std::optional<RouteType> fromWire<RouteType>(std::string_view word) {
    return routeTypeWords.value(word);
}

std::string_view toWire(AreaCode code) {
    return areaCodeWords.word(code);
}
template <>
std::optional<AreaCode> fromWire<AreaCode>(std::string_view word) {
    return areaCodeWords.value(word);
}

std::optional<AreaCode> areaCodeFromContract(std::optional<std::string_view> word) {
    if (!word) return std::nullopt;
    return fromWire<AreaCode>(*word).value_or(AreaCode::Unknown);
}

std::string_view toWire(LoadLevel level) {
    return loadLevelWords.word(level);
}
template <>
std::optional<LoadLevel> fromWire<LoadLevel>(std::string_view word) {
    return loadLevelWords.value(word);
}

std::optional<LoadLevel> loadLevelFromContract(std::optional<std::string_view> word) {
    if (!word) return std::nullopt;
    return fromWire<LoadLevel>(*word).value_or(LoadLevel::Unknown);
}

}  // namespace qiv
