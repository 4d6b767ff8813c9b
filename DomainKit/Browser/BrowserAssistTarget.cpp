#include "DomainKit/Browser/BrowserAssistTarget.h"

#include <array>
#include <utility>

namespace qiv {
namespace {

constexpr std::array<std::pair<BrowserAssistTarget, std::string_view>, 11> words{{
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
}};

}  // namespace

std::string_view toWire(BrowserAssistTarget target) {
    for (const auto& [candidate, word] : words) {
        if (candidate == target) {
            return word;
        }
    }
    return {};  // unreachable for a valid enumerator
}

template <>
std::optional<BrowserAssistTarget> fromWire<BrowserAssistTarget>(std::string_view word) {
    for (const auto& [target, candidate] : words) {
        if (candidate == word) {
            return target;
        }
    }
    return std::nullopt;
}

}  // namespace qiv
