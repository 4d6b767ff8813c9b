#pragma once

#include "CoreKit/WireWord.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// What a notice is about; decides its icon and grouping on the messages page.
enum class OperationsNoticeCategory {
    Membership,  // "membership"
    Activity,  // "activity"
    Node,      // "node"
    Security,  // "security"
    Update,    // "update"
    System,    // "system", also what a notice without a known category is
};

// Every category, in the order the messages page lists them.
inline constexpr std::array<OperationsNoticeCategory, 6> allOperationsNoticeCategories{
    OperationsNoticeCategory::Membership, OperationsNoticeCategory::Activity, OperationsNoticeCategory::Node,
    OperationsNoticeCategory::Security,   OperationsNoticeCategory::Update,   OperationsNoticeCategory::System,
};

std::string_view toWire(OperationsNoticeCategory category);
// The Chinese title of the category.
std::string_view title(OperationsNoticeCategory category);

// Exact, case-sensitive match; any other word gives nothing and the caller
// picks its fall-back.
template <>
std::optional<OperationsNoticeCategory> fromWire<OperationsNoticeCategory>(std::string_view word);

// The category of a content item as the server wrote it: a missing word and a
// word outside the six both give System, so an item always has one.
OperationsNoticeCategory noticeCategoryFromWire(const std::optional<std::string>& word);

}  // namespace qiv
