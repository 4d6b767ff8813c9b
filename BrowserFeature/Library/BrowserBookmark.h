#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QUrl>

#include <string>

namespace qiv {

// The library's one bookmark; `createdAt` is when it was added and never changes on editing. The title may be empty; texts compare
// as the library compares text (canonically equivalent texts are equal).
struct BrowserBookmark {
    QUrl url;
    std::string title;
    Date createdAt;

    bool operator==(const BrowserBookmark& other) const;
};

}  // namespace qiv
