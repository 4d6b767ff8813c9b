#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace qiv {

// The fixed words of one VPN enumeration, matched exactly and case-sensitively.
// Used only inside DomainKit/VPN's .cpp files, so each table lives in one place.
template <typename Enum, std::size_t N>
struct WordTable {
    std::array<std::pair<Enum, std::string_view>, N> entries;

    constexpr std::string_view word(Enum value) const {
        for (const auto& [candidate, text] : entries) {
            if (candidate == value) return text;
        }
        return {};  // unreachable for a valid enumerator
    }

    constexpr std::optional<Enum> value(std::string_view text) const {
        for (const auto& [candidate, candidateText] : entries) {
            if (candidateText == text) return candidate;
        }
        return std::nullopt;
    }
};

}  // namespace qiv
