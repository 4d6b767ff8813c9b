#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qiv::BuildNumber {

// A build number as the application states it: 1 to 9 ASCII digits, the
// first not 0. None for anything else (absent text included).
std::optional<std::int64_t> parse(std::optional<std::string_view> text);

}  // namespace qiv::BuildNumber
