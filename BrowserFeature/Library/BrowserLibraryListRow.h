#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// One line of the library page's list: a day title over the history, or
// the row of a bookmark or history entry with its texts. Keyed by address
// (a day title by its title), so an entry visited again moves rather than
// going and coming.
struct BrowserLibraryListRow {
    enum class Kind { DayHeader, Row };

    QString key;
    Kind kind = Kind::Row;
    // The day title of a header, the display title of a row.
    QString title;
    // The rest is a row's.
    QUrl url;
    // The address line.
    QString detail;
    // The visit time of a history row.
    std::optional<QString> time;
    bool isBookmark = false;

    bool operator==(const BrowserLibraryListRow&) const = default;
};

}  // namespace qiv
