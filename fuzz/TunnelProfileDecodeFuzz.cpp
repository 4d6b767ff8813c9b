// Arbitrary bytes as the "data" of a tunnel-profile reply. Reading must give a
// record or fail with JSONDecodingError, and the tolerant parts (probe, health
// check, failover plan) must never decide whether a profile reads: the same
// object without them reads exactly when the original does, to the same record
// less those parts. Anything else is a bug.

#include "CoreKit/JSONCoding.h"
#include "DataKit/Records/TunnelProfileRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using qiv::JSONDecodingError;
using qiv::TunnelProfileDTO;

std::optional<TunnelProfileDTO> read(const nlohmann::json& value, bool snakeCaseKeys) {
    try {
        return qiv::JSONCoding::fromJSON<TunnelProfileDTO>(value, snakeCaseKeys);
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    }
}

bool isTolerantPart(const std::string& key, bool snakeCaseKeys) {
    const std::string name = snakeCaseKeys ? qiv::JSONCoding::toCamelCase(key) : key;
    return name == "probe" || name == "healthCheck" || name == "failover";
}

void check(const nlohmann::json& value, bool snakeCaseKeys) {
    const auto profile = read(value, snakeCaseKeys);
    if (!value.is_object()) {
        if (profile) __builtin_trap();
        return;
    }
    nlohmann::json stripped = value;
    for (auto it = stripped.begin(); it != stripped.end();) {
        it = isTolerantPart(it.key(), snakeCaseKeys) ? stripped.erase(it) : std::next(it);
    }
    auto strict = read(stripped, snakeCaseKeys);
    if (profile.has_value() != strict.has_value()) __builtin_trap();
    if (!profile) return;
    if (strict->probe || strict->healthCheck || strict->failover) __builtin_trap();
    strict->probe = profile->probe;
    strict->healthCheck = profile->healthCheck;
    strict->failover = profile->failover;
    if (!(*strict == *profile)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json value;
    try {
        value = qiv::JSONCoding::parse(text);
    } catch (const JSONDecodingError&) {
        return 0;
    }
    check(value, /*snakeCaseKeys=*/true);
    check(value, /*snakeCaseKeys=*/false);
    return 0;
}
