#pragma once

#include "CoreKit/Types.h"
#include "CoreKit/WireWord.h"

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

enum class ExitIPFamily {
    IPv4,     // "ipv4"
    IPv6,     // "ipv6"
    Unknown,  // "unknown"
};

std::string_view toWire(ExitIPFamily family);
// Exact match of the three words; any other word gives nothing.
template <>
std::optional<ExitIPFamily> fromWire<ExitIPFamily>(std::string_view word);

// The address the tunnel's traffic leaves under, as the server saw and masked it.
struct ExitIP {
    std::string ipMasked;
    ExitIPFamily family = ExitIPFamily::Unknown;
    Date observedAt{};

    bool operator==(const ExitIP&) const = default;
};

}  // namespace qiv
