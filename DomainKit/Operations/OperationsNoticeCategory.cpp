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

std::string_view title(OperationsNoticeCategory category) {
    switch (category) {
        case OperationsNoticeCategory::Membership: return "会员";
        case OperationsNoticeCategory::Activity: return "活动";
        case OperationsNoticeCategory::Node: return "线路";
        case OperationsNoticeCategory::Security: return "账号安全";
        case OperationsNoticeCategory::Update: return "更新";
        case OperationsNoticeCategory::System: return "系统";
    }
    return "";
}

template <>
std::optional<OperationsNoticeCategory> fromWire<OperationsNoticeCategory>(std::string_view word) {
    return operationsNoticeCategoryWords.value(word);
}

OperationsNoticeCategory noticeCategoryFromWire(const std::optional<std::string>& word) {
    if (!word) return OperationsNoticeCategory::System;
    return fromWire<OperationsNoticeCategory>(*word).value_or(OperationsNoticeCategory::System);
}

}  // namespace qiv
