#include "DomainKit/Operations/OperationsNoticeCategory.h"

#include <array>
#include <utility>

namespace qiv {
namespace {

constexpr std::array<std::pair<OperationsNoticeCategory, std::string_view>, 5> words{{
    {OperationsNoticeCategory::Activity, "activity"},
    {OperationsNoticeCategory::Node, "node"},
    {OperationsNoticeCategory::Security, "security"},
    {OperationsNoticeCategory::Update, "update"},
    {OperationsNoticeCategory::System, "system"},
}};

}  // namespace

std::string_view toWire(OperationsNoticeCategory category) {
    for (const auto& [candidate, word] : words) {
        if (candidate == category) return word;
    }
    return {};  // unreachable for a valid enumerator
}

template <>
std::optional<OperationsNoticeCategory> fromWire<OperationsNoticeCategory>(std::string_view word) {
    for (const auto& [category, candidate] : words) {
        if (candidate == word) return category;
    }
    return std::nullopt;
}

}  // namespace qiv
