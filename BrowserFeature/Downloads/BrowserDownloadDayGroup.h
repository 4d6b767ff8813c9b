#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadItem.h"

#include <string>
#include <vector>

namespace qiv {

// The finished downloads of one day under its heading; identified by title.
struct BrowserDownloadDayGroup {
    std::string title;
    std::vector<BrowserDownloadItem> items;

    bool operator==(const BrowserDownloadDayGroup&) const = default;
};

}  // namespace qiv
