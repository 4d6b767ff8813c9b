#pragma once

#include <string>
#include <string_view>

// Normalising user-entered text before it is checked or sent.
namespace qiv::UnicodeText {

// The Unicode White_Space set, 25 scalars. Zero-width characters (U+200B, U+FEFF)
// are not in it.
bool isWhitespace(char32_t scalar);

// The text without white space at either end; everything between is kept byte for byte.
std::string trimWhitespace(std::string_view text);

}  // namespace qiv::UnicodeText
