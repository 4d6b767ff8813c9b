#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadSnapshot.h"

#include <optional>

namespace qiv {

// Where the download centre keeps its normal-scope records. Loading gives an
// empty snapshot when nothing was stored yet and none when stored data exists
// but cannot be read; saving reports nothing.
class BrowserDownloadStoring {
public:
    virtual ~BrowserDownloadStoring() = default;

    virtual std::optional<BrowserDownloadSnapshot> loadDownloads() = 0;
    virtual void saveDownloads(const BrowserDownloadSnapshot& snapshot) = 0;
};

}  // namespace qiv
