#include "DomainKit/Browser/BrowserScope.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserScope, 2> words{{{
    {BrowserScope::Normal, "normal"},
    {BrowserScope::Incognito, "incognito"},
}}};
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(BrowserScope scope) {
    return words.word(scope);
}

template <>
std::optional<BrowserScope> fromWire<BrowserScope>(std::string_view word) {
    return words.value(word);
}

}  // namespace qiv
