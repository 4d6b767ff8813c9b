#pragma once

#include "BrowserFeature/Library/BrowserLibrarySnapshot.h"

#include <string>
#include <string_view>

namespace qiv {

// "library.json": camel-case keys, addresses as text, whole-second dates,
// compact. Reading is all or nothing; unknown keys are ignored and the two
// shortcut lists may be missing or null.
namespace BrowserLibraryFileFormat {

std::string encode(const BrowserLibrarySnapshot& snapshot);
// Throws JSONDecodingError; the version is given back as read.
BrowserLibrarySnapshot decode(std::string_view bytes);

}  // namespace BrowserLibraryFileFormat

}  // namespace qiv
