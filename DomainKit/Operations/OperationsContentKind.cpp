#include "DomainKit/Operations/OperationsContentKind.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<OperationsContentKind, 3> operationsContentKindWords{{{
    {OperationsContentKind::Notices, "notices"},
    {OperationsContentKind::Faqs, "faqs"},
    {OperationsContentKind::Campaigns, "campaigns"},
}}};
static_assert(operationsContentKindWords.isOneToOne());

}  // namespace

std::string_view toWire(OperationsContentKind kind) {
    return operationsContentKindWords.word(kind);
}

template <>
std::optional<OperationsContentKind> fromWire<OperationsContentKind>(std::string_view word) {
    return operationsContentKindWords.value(word);
}

}  // namespace qiv
