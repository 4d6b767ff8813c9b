#include "DomainKit/Operations/OperationsNoticeCategory.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<OperationsNoticeCategory, 6> operationsNoticeCategoryWords{{{
    {OperationsNoticeCategory::Membership, "membership"},
    {OperationsNoticeCategory::Activity, "activity"},
    {OperationsNoticeCategory::Node, "node"},
    {OperationsNoticeCategory::Security, "security"},
    {OperationsNoticeCategory::Update, "update"},
    {OperationsNoticeCategory::System, "system"},
}}};
static_assert(operationsNoticeCategoryWords.isOneToOne());

}  // namespace

std::string_view toWire(OperationsNoticeCategory category) {
    return operationsNoticeCategoryWords.word(category);
}

template <>
std::optional<OperationsNoticeCategory> fromWire<OperationsNoticeCategory>(std::string_view word) {
    return operationsNoticeCategoryWords.value(word);
}

}  // namespace qiv
