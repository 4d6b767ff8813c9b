#include "DomainKit/Browser/BrowserAssistTarget.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<BrowserAssistTarget, 11> words{{{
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
static_assert(words.isOneToOne());

}  // namespace

std::string_view toWire(BrowserAssistTarget target) {
    return words.word(target);
}

template <>
std::optional<BrowserAssistTarget> fromWire<BrowserAssistTarget>(std::string_view word) {
    return words.value(word);
}

}  // namespace qiv
