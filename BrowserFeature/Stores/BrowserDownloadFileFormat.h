#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadSnapshot.h"

#include <string>
#include <string_view>

namespace qiv {

// "downloads.json": camel-case keys, addresses as text, whole-second dates,
// exact 64-bit numbers, optional members left out. A state is an object with
// exactly one case member; a numeric "volume" is the older form of "dev:<n>".
// Reading is all or nothing; unknown keys are ignored at every level.
namespace BrowserDownloadFileFormat {

std::string encode(const BrowserDownloadSnapshot& snapshot);
// Throws JSONDecodingError; the version is given back as read.
BrowserDownloadSnapshot decode(std::string_view bytes);

}  // namespace BrowserDownloadFileFormat

}  // namespace qiv
