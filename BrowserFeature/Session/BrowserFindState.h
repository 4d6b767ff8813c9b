#pragma once

#include "BrowserFeature/PagePort/BrowserFindResult.h"

#include <QtCore/QString>

namespace qiv {

// The find bar.
struct BrowserFindState {
    bool isVisible = false;
    QString query;
    BrowserFindResult result = BrowserFindResult::None;

    bool operator==(const BrowserFindState&) const = default;
};

}  // namespace qiv
