#include "DomainKit/Operations/OperationsNoticeCategory.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<OperationsNoticeCategory, 5> words{{{
    {OperationsNoticeCategory::Activity, "activity"},
    {OperationsNoticeCategory::Node, "node"},
    {OperationsNoticeCategory::Security, "security"},
    {OperationsNoticeCategory::Update, "update"},
    {OperationsNoticeCategory::System, "system"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(OperationsNoticeCategory category) {
    return words.word(category);
}

template <>
std::optional<OperationsNoticeCategory> fromWire<OperationsNoticeCategory>(std::string_view word) {
    return words.value(word);
}

}  // namespace qiv
