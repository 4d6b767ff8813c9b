#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Counting and cutting UTF-8 text the way a reader sees it. Invalid UTF-8 is
// read with replacement characters, so counts never fail.
namespace qiv::unicode {

// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);
// Unicode scalar values.
std::size_t scalarCount(std::string_view utf8);
// UTF-16 code units.
std::size_t utf16Count(std::string_view utf8);

// The first / last n user-perceived characters; never splits one.
std::string graphemePrefix(std::string_view utf8, std::size_t n);
std::string graphemeSuffix(std::string_view utf8, std::size_t n);

// The text cut into its user-perceived characters, in order; joined they give
// the text back (invalid bytes read as U+FFFD).
std::vector<std::string> graphemes(std::string_view utf8);

// Unicode's default case mappings of the whole text (which may change its length).
std::string lowercased(std::string_view utf8);
std::string uppercased(std::string_view utf8);

// Scalar view of UTF-8 text and back.
std::u32string toScalars(std::string_view utf8);
std::string fromScalars(std::u32string_view scalars);

bool isValidUtf8(std::string_view bytes);

// The length in bytes of the well-formed sequence starting at byte `pos`, with
// its scalar in `scalar`; 0 when none starts there.
std::size_t scalarAt(std::string_view utf8, std::size_t pos, char32_t& scalar);

// The Unicode White_Space set, 25 scalars. Zero-width characters (U+200B, U+FEFF)
// are not in it.
bool isWhitespace(char32_t scalar);

// The text without white space at either end; everything between is kept byte
// for byte. For user-entered text before it is checked or sent.
std::string trimWhitespace(std::string_view text);

}  // namespace qiv::unicode
