#pragma once

#include "BrowserFeature/Library/BrowserLibraryListRow.h"
#include "BrowserFeature/Library/BrowserLibrarySection.h"
#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/KeyedListModel.h"
#include "CoreKit/Types.h"

#include <QtCore/QTimeZone>

#include <functional>

namespace qiv {

class BrowserLibrary;

// The rows of the library page's shown section as an item model: the
// bookmarks in stored order, or the history under its day titles, newest
// first, both narrowed by the section's search text. Follows the library and
// tells views only what differs, by address; switching sections replaces
// the whole set. Day titles are rows that can be neither selected nor
// focused. The library must outlive the model.
class BrowserLibraryListModel final : public KeyedListModel<BrowserLibraryListRow> {
    Q_OBJECT

public:
    using Row = BrowserLibraryListRow;
    enum Role {
        // The row's address.
        URLRole = Qt::UserRole + 1,
    };

    // The clock dates the day titles; it must outlive the model.
    BrowserLibraryListModel(BrowserLibrary& library, const Clock& clock, QObject* parent = nullptr);

    // What the page shows: its section and that section's search text.
    void show(BrowserLibrarySection section, const QString& query);
    // The time zone of the day titles and visit times; the system's until set.
    void setTimeZone(const QTimeZone& zone);
    // Works the rows out again (day titles move on at midnight).
    void refresh();

    BrowserLibrarySection section() const { return section_; }
    // The rows of a section as they stand.
    static std::vector<Row> lines(BrowserLibrarySection section, const BrowserLibraryState& state, const QString& query,
                                  Date now, const QTimeZone& zone);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    BrowserLibrary& library_;
    const Clock& clock_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    BrowserLibrarySection section_ = BrowserLibrarySection::Bookmarks;
    QString query_;
};

}  // namespace qiv
