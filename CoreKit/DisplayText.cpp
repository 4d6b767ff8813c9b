#include "CoreKit/DisplayText.h"

#include "CoreKit/Unicode.h"

namespace qiv::displayText {

bool isDropped(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           (c < 0x20 && c != 0x09 && c != 0x0A) || c == 0x7F;
}

std::string singleLine(std::string_view text) {
    std::u32string joined;
    bool pendingSpace = false;
    for (const char32_t c : unicode::toScalars(text)) {
        if (isDropped(c)) continue;
        if (unicode::isWhitespace(c)) {
            pendingSpace = !joined.empty();
            continue;
        }
        if (pendingSpace) joined.push_back(U' ');
        pendingSpace = false;
        joined.push_back(c);
    }
    return unicode::fromScalars(joined);
}

std::string withoutDropped(std::string_view text) {
    std::u32string kept;
    for (const char32_t c : unicode::toScalars(text)) {
        if (!isDropped(c) || unicode::isWhitespace(c)) kept.push_back(c);
    }
    return unicode::fromScalars(kept);
}

}  // namespace qiv::displayText
