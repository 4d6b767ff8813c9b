#pragma once

#include <optional>
#include <string_view>

namespace qiv {

// Enumerations that travel or are stored as words specialise this next to the
// enum: an exact, case-sensitive match of the word, nothing for other words.
// The word itself comes from a `toWire(Enum)` overload beside it.
template <typename Enum>
std::optional<Enum> fromWire(std::string_view word);

}  // namespace qiv
