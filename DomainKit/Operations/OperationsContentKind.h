#pragma once

#include "CoreKit/WireWord.h"

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// The kinds of operations content, each fetched page by page on its own.
enum class OperationsContentKind {
    Notices,    // "notices"
    Faqs,       // "faqs"
    Campaigns,  // "campaigns"
};

inline constexpr std::array<OperationsContentKind, 3> allOperationsContentKinds{
    OperationsContentKind::Notices, OperationsContentKind::Faqs, OperationsContentKind::Campaigns};

// The word the content path carries.
std::string_view toWire(OperationsContentKind kind);

// Exactly the three words; nothing for any other.
template <>
std::optional<OperationsContentKind> fromWire<OperationsContentKind>(std::string_view word);

}  // namespace qiv
