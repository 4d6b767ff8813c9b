#include "DomainKit/Browser/BrowserScope.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserScope, 2> browserScopeWords{{{
    {BrowserScope::Normal, "normal"},
    {BrowserScope::Incognito, "incognito"},
}}};
static_assert(browserScopeWords.isOneToOne());

}  // namespace

std::string_view toWire(BrowserScope scope) {
    return browserScopeWords.word(scope);
}

template <>
std::optional<BrowserScope> fromWire<BrowserScope>(std::string_view word) {
    return browserScopeWords.value(word);
}

}  // namespace qiv
