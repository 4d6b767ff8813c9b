#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// The bookmark or shortcut editor's fields as typed; validated only on saving.
struct BrowserBookmarkDraft {
    // What is being edited; none when adding.
    std::optional<QUrl> original;
    QString title;
    QString urlText;

    bool operator==(const BrowserBookmarkDraft&) const = default;
};

}  // namespace qiv
