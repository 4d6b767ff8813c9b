#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace qiv {

class BrowserSession;
class StorageCard;

// The internal downloads page of a tab: kind filters with counts and the
// storage card (the incognito note) at the side; search, the folder button
// and "清除全部" above the list of running downloads and, by day, ended ones.
// Lists the downloads of the session's scope. Holds only the filter, the
// search text and the open confirmation: counts, list and groups are
// computed from the centre on every change and nothing else is kept. Every
// action is one call of the centre, the session or the clipboard; removing
// all records and moving a file to the trash are confirmed first. Centre,
// session and palette must outlive the page.
class BrowserDownloadsPage : public QWidget {
    Q_OBJECT

public:
    struct Confirmation {
        QString title;
        QString message;
        // The destructive button.
        QString action;
    };
    // Shows the confirmation and calls `accepted` once if the user confirms;
    // doing nothing is cancelling.
    using Confirm = std::function<void(QWidget* parent, const Confirmation&, std::function<void()> accepted)>;

    BrowserDownloadsPage(BrowserDownloadCenter& center, BrowserSession& session, const BrowserPalette& palette,
                         QWidget* parent = nullptr);

    // A window-modal alert with the destructive button and "取消".
    static void confirmWithMessageBox(QWidget* parent, const Confirmation& confirmation,
                                      std::function<void()> accepted);

    // Every filter but "其他", which shows only while it counts a record.
    static std::vector<BrowserDownloadFilter> visibleFilters(const std::map<BrowserDownloadFilter, std::int64_t>& counts);
    static QString emptyTitle(bool scopeHasRecords, const QString& query, BrowserDownloadFilter filter);
    static QString emptySubtitle(bool scopeHasRecords, BrowserDownloadFilter filter);
    static Confirmation clearConfirmation();
    static Confirmation deleteConfirmation(const std::string& fileName);

    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
    // The context menu of a record; none for an id the centre does not know.
    QMenu* makeContextMenu(const std::string& id, QWidget* parent);

    BrowserDownloadFilter filter() const { return filter_; }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* openFolderButton() const { return openFolder_; }
    QAbstractButton* clearButton() const { return clear_; }
    // Null in the incognito scope.
    StorageCard* storageCard() const { return storage_; }
    // The filter rows shown, in order.
    std::vector<QAbstractButton*> filterRows() const;
    // The list's content, made anew on every change.
    QWidget* listContent() const;
    QScrollArea* listArea() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildFilters();
    void rebuildList();
    QWidget* buildList(BrowserScope scope);
    QWidget* buildEmptyState(BrowserScope scope);
    void attachMenu(QWidget& entry, const std::string& id);
    void setFilter(BrowserDownloadFilter filter);
    void confirmClear();
    void confirmDelete(const std::string& id);
    void copyLink(const std::string& id);

    BrowserDownloadCenter& center_;
    BrowserSession& session_;
    const BrowserPalette& palette_;
    BrowserDownloadFilter filter_ = BrowserDownloadFilter::All;
    Confirm confirm_ = confirmWithMessageBox;
    QWidget* filterHost_;
    QVBoxLayout* filterRows_;
    StorageCard* storage_ = nullptr;
    QLineEdit* search_;
    QAbstractButton* openFolder_;
    QAbstractButton* clear_;
    QScrollArea* list_;
};

}  // namespace qiv
