#pragma once

#include <string>
#include <string_view>

// Text from outside (a page title, a notice) made safe to show on a line of
// its own: nothing in it may reorder or hide what follows it. UTF-8 in and out;
// invalid bytes read as U+FFFD.
namespace qiv::displayText {

// Direction embeddings, overrides, isolates and marks (U+202A-U+202E,
// U+2066-U+2069, U+200E, U+200F), the C0 controls but tab and line feed,
// and DEL: they reorder or hide text on a line ("\u202Etxt.exe" reads "exe.txt").
bool isDropped(char32_t scalar);

// Without dropped characters, white space (line breaks too) collapsed to
// single spaces and none at either end.
std::string singleLine(std::string_view text);

// Without dropped characters but white space: line breaks (also carriage
// returns, vertical tabs, form feeds) and tabs stay, every other character too.
std::string withoutDropped(std::string_view text);

}  // namespace qiv::displayText
