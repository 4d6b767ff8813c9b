#pragma once

#include "CoreKit/WireWord.h"

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// What a notice is about; decides its icon and grouping on the messages page.
enum class OperationsNoticeCategory {
    Membership,  // "membership"
    Activity,    // "activity"
    Node,        // "node"
    Security,    // "security"
    Update,      // "update"
    System,      // "system", also what a notice without a known category is
};

// The order of the messages page's tabs.
inline constexpr std::array<OperationsNoticeCategory, 6> allOperationsNoticeCategories{
    OperationsNoticeCategory::Membership, OperationsNoticeCategory::Activity, OperationsNoticeCategory::Node,
    OperationsNoticeCategory::Security,   OperationsNoticeCategory::Update,   OperationsNoticeCategory::System,
};

std::string_view toWire(OperationsNoticeCategory category);

// Exact, case-sensitive match; any other word gives nothing and the caller
// picks its fall-back.
template <>
std::optional<OperationsNoticeCategory> fromWire<OperationsNoticeCategory>(std::string_view word);

}  // namespace qiv
