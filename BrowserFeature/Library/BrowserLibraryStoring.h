#pragma once

#include "BrowserFeature/Library/BrowserLibrarySnapshot.h"

#include <optional>

namespace qiv {

// Where the library is kept. Both calls come from the main thread and must
// return quickly. Loading gives the stored library not yet sanitized, or none
// when stored data exists but cannot be read; saving reports nothing.
class BrowserLibraryStoring {
public:
    virtual ~BrowserLibraryStoring() = default;

    virtual std::optional<BrowserLibrarySnapshot> loadLibrary() = 0;
    virtual void saveLibrary(const BrowserLibrarySnapshot& snapshot) = 0;
};

}  // namespace qiv
