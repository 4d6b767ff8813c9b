#pragma once

#include <QtCore/QUrl>

#include <string>

namespace qiv {

// One search hit, checked before it reaches the browser.
struct BrowserSearchItem {
    std::string title;
    QUrl url;
    std::string snippet;

    bool operator==(const BrowserSearchItem&) const = default;
};

}  // namespace qiv
