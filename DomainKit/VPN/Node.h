#pragma once

#include "CoreKit/WireWord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// The backend's world region of a node or country.
enum class Region {
    Apac,  // "apac"
    Na,    // "na"
    Eu,    // "eu"
    Sa,    // "sa"
    Me,    // "me"
    Af,    // "af"
    Oc,    // "oc"
};

std::string_view toWire(Region region);
// Exact match; any other word gives no region.
template <>
std::optional<Region> fromWire<Region>(std::string_view word);

// Which way a node's traffic runs.
enum class RouteType {
    Outbound,   // "outbound"
    InboundCN,  // "inbound_cn"
    Unknown,    // "unknown"
};

std::string_view toWire(RouteType type);
// Exact match of the three words; any other word gives nothing.
template <>
std::optional<RouteType> fromWire<RouteType>(std::string_view word);

// The area of the country a node or province lies in.
enum class AreaCode {
    East,       // "east"
    South,      // "south"
    North,      // "north"
    Central,    // "central"
    Southwest,  // "southwest"
    Northwest,  // "northwest"
    Northeast,  // "northeast"
    Unknown,    // "unknown"
};

std::string_view toWire(AreaCode code);
// Exact match of the eight words; any other word gives nothing.
template <>
std::optional<AreaCode> fromWire<AreaCode>(std::string_view word);
// The contract's reading: absent stays absent, a word outside the list is `Unknown`.
std::optional<AreaCode> areaCodeFromContract(std::optional<std::string_view> word);

// How busy a node, country or province is.
enum class LoadLevel {
    Normal,       // "normal"
    Busy,         // "busy"
    Full,         // "full"
    Maintenance,  // "maintenance"
    Unknown,      // "unknown"
};

std::string_view toWire(LoadLevel level);
// Exact match of the five words; any other word gives nothing.
template <>
std::optional<LoadLevel> fromWire<LoadLevel>(std::string_view word);
// The contract's reading: absent stays absent, a word outside the list is `Unknown`.
std::optional<LoadLevel> loadLevelFromContract(std::optional<std::string_view> word);

// One VPN node of the catalogue.
struct Node {
    std::string nodeId;
    std::string name;
    std::string countryCode;  // upper case
    std::string city;
    std::optional<Region> region;
    RouteType routeType = RouteType::Outbound;
    bool available = false;
    std::optional<std::int64_t> loadPct;
    std::optional<std::int64_t> latencyMs;
    std::vector<std::string> tags;
    std::int64_t sort = 0;
    std::optional<std::string> cityName;
    std::optional<std::string> provinceCode;
    std::optional<std::string> provinceName;
    std::optional<AreaCode> areaCode;
    std::optional<LoadLevel> loadLevel;

    bool operator==(const Node&) const = default;
};

// One country of the catalogue.
struct CountrySummary {
    std::string countryCode;  // upper case
    std::optional<Region> region;
    std::int64_t nodeCount = 0;
    RouteType routeType = RouteType::Outbound;
    std::optional<std::string> countryName;
    std::optional<std::int64_t> sort;
    bool hasAreas = false;
    std::optional<std::int64_t> provinceCount;
    std::optional<std::int64_t> minLatencyMs;
    std::optional<LoadLevel> loadLevel;

    bool operator==(const CountrySummary&) const = default;
};

}  // namespace qiv
