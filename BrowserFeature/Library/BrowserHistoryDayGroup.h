#pragma once

#include "BrowserFeature/Library/BrowserHistoryEntry.h"

#include <QtCore/QString>

#include <vector>

namespace qiv {

// The history of one calendar day on the library page, newest first, under
// its day title.
struct BrowserHistoryDayGroup {
    QString title;
    std::vector<BrowserHistoryEntry> entries;

    bool operator==(const BrowserHistoryDayGroup&) const = default;
};

}  // namespace qiv
