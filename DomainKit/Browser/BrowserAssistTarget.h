#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// The language a translation is made into; the word is the two-letter code.
enum class BrowserAssistTarget {
    Zh,  // "zh"
    En,  // "en"
    Ja,  // "ja"
    Ko,  // "ko"
    Fr,  // "fr"
    De,  // "de"
    Es,  // "es"
    Ru,  // "ru"
    Vi,  // "vi"
    Th,  // "th"
    Km,  // "km"
};

std::string_view toWire(BrowserAssistTarget target);

// Exact, case-sensitive match of one of the eleven codes; anything else gives nothing.
template <>
std::optional<BrowserAssistTarget> fromWire<BrowserAssistTarget>(std::string_view word);

}  // namespace qiv
