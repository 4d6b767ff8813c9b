#include "DomainKit/Browser/BrowserAssistTarget.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserAssistTarget, 11> browserAssistTargetWords{{{
    {BrowserAssistTarget::Zh, "zh"},
    {BrowserAssistTarget::En, "en"},
    {BrowserAssistTarget::Ja, "ja"},
    {BrowserAssistTarget::Ko, "ko"},
    {BrowserAssistTarget::Fr, "fr"},
    {BrowserAssistTarget::De, "de"},
    {BrowserAssistTarget::Es, "es"},
    {BrowserAssistTarget::Ru, "ru"},
    {BrowserAssistTarget::Vi, "vi"},
    {BrowserAssistTarget::Th, "th"},
    {BrowserAssistTarget::Km, "km"},
}}};
static_assert(browserAssistTargetWords.isOneToOne());

}  // namespace

std::string_view toWire(BrowserAssistTarget target) {
    return browserAssistTargetWords.word(target);
}

template <>
std::optional<BrowserAssistTarget> fromWire<BrowserAssistTarget>(std::string_view word) {
    return browserAssistTargetWords.value(word);
}

}  // namespace qiv
