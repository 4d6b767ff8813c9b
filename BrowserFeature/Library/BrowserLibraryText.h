#pragma once

#include <string>
#include <string_view>

namespace qiv {

// Text equality of the library: canonically equivalent texts are the same text
// (compared in Normalization Form C); letter case counts.
namespace BrowserLibraryText {

std::string canonical(std::string_view text);
bool equal(std::string_view a, std::string_view b);

}  // namespace BrowserLibraryText

}  // namespace qiv
