#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QUrl>

#include <string>

namespace qiv {

// The library's one visited page; recording keeps one entry per address, dated by its latest visit. The title may be empty; texts compare
// as the library compares text (canonically equivalent texts are equal).
struct BrowserHistoryEntry {
    QUrl url;
    std::string title;
    Date visitedAt;

    bool operator==(const BrowserHistoryEntry& other) const;
};

}  // namespace qiv
