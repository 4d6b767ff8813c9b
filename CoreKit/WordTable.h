#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace qiv {

// The fixed words of one enumeration that travels or is stored as words: the one
// place its words are written. The .cpp beside the enum defines the table and its
// `toWire`/`fromWire` (CoreKit/WireWord.h) in terms of it:
//
//     constexpr WordTable<Region, 2> regionWords{{{
//         {Region::Apac, "apac"},
//         {Region::Eu, "eu"},
//     }}};
//     static_assert(regionWords.isOneToOne());
//
//     std::string_view toWire(Region region) { return regionWords.word(region); }
//     template <>
//     std::optional<Region> fromWire<Region>(std::string_view word) { return regionWords.value(word); }
//
// Words match exactly and case-sensitively; a word not in the table gives nothing,
// and each caller decides what that means (an `Unknown` case, a fall-back, a refusal).
template <typename Enum, std::size_t N>
struct WordTable {
    std::array<std::pair<Enum, std::string_view>, N> entries;

    constexpr std::string_view word(Enum value) const {
        for (const auto& [candidate, text] : entries) {
            if (candidate == value) return text;
        }
        return {};  // unreachable for a valid enumerator listed in the table
    }

    constexpr std::optional<Enum> value(std::string_view text) const {
        for (const auto& [candidate, candidateText] : entries) {
            if (candidateText == text) return candidate;
        }
        return std::nullopt;
    }

    // No value and no word listed twice, so word() and value() invert each other.
    constexpr bool isOneToOne() const {
        for (std::size_t i = 0; i < N; ++i) {
            for (std::size_t j = i + 1; j < N; ++j) {
                if (entries[i].first == entries[j].first || entries[i].second == entries[j].second) return false;
            }
        }
        return true;
    }
};

}  // namespace qiv
