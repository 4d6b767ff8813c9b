#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The Chinese display name of a country or region.
class CountryDisplayNames {
public:
    // The localized name when present and not empty, otherwise the built-in
    // name of the code (upper or lower case), otherwise the code itself.
    static std::string name(std::string_view countryCode, const std::optional<std::string>& localized = std::nullopt);
    // The built-in name of a code; none for a code the table does not hold.
    static std::optional<std::string_view> builtInName(std::string_view countryCode);
};

}  // namespace qiv
