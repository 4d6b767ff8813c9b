#include "DomainKit/Operations/OperationsContentKind.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<OperationsContentKind, 3> words{{{
    {OperationsContentKind::Notices, "notices"},
    {OperationsContentKind::Faqs, "faqs"},
    {OperationsContentKind::Campaigns, "campaigns"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(OperationsContentKind kind) {
    return words.word(kind);
}

}  // namespace qiv
