#pragma once

#include <QtCore/QUrl>

#include <string>

namespace qiv {

// One new-tab shortcut; its identity is the address's absolute text.
struct BrowserShortcut {
    std::string title;
    QUrl url;

    std::string id() const { return url.toString(QUrl::FullyEncoded).toStdString(); }
    bool operator==(const BrowserShortcut& other) const;
};

}  // namespace qiv
