#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/BrowserDownloadListModel.h"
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
class QStackedLayout;
class QAbstractScrollArea;
class QVBoxLayout;

namespace qiv {

class BrowserSession;
class DownloadListView;
class StorageCard;

// The internal downloads page of a tab: kind filters with counts and the
// storage card (the incognito note) at the side; search, the folder button
// and "清除全部" above the list of running downloads and, by day, ended ones.
// Lists the downloads of the session's scope through the downloads list
// model, which holds the filter and the search text and follows the centre
// row by row; the filter counts and the empty state follow every change. Every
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
    static std::vector<BrowserDownloadFilter> visibleFilters(
        const std::map<BrowserDownloadFilter, std::int64_t>& counts);
    static QString emptyTitle(bool scopeHasRecords, const QString& query, BrowserDownloadFilter filter);
    static QString emptySubtitle(bool scopeHasRecords, BrowserDownloadFilter filter);
    static Confirmation clearConfirmation();
    static Confirmation deleteConfirmation(const std::string& fileName);

    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
    // The context menu of a record; none for an id the centre does not know.
    QMenu* makeContextMenu(const std::string& id, QWidget* parent);

    BrowserDownloadFilter filter() const { return model_.filter(); }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* openFolderButton() const { return openFolder_; }
    QAbstractButton* clearButton() const { return clear_; }
    // Null in the incognito scope.
    StorageCard* storageCard() const { return storage_; }
    // The filter rows shown, in order.
    std::vector<QAbstractButton*> filterRows() const;
    BrowserDownloadListModel& listModel() { return model_; }
    DownloadListView* list() const { return list_; }
    QAbstractScrollArea* listArea() const;
    // Shown instead of the list while it has no line.
    QWidget* emptyState() const { return empty_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void showFilters();
    void showEmptyState();
    void popUpMenu(const std::string& id, const QPoint& globalPosition);
    void setFilter(BrowserDownloadFilter filter);
    void confirmClear();
    void confirmDelete(const std::string& id);
    void copyLink(const std::string& id);

    BrowserDownloadCenter& center_;
    BrowserSession& session_;
    const BrowserPalette& palette_;
    BrowserDownloadListModel model_;
    Confirm confirm_ = confirmWithMessageBox;
    QWidget* filterHost_;
    QVBoxLayout* filterRows_;
    StorageCard* storage_ = nullptr;
    QLineEdit* search_;
    QAbstractButton* openFolder_;
    QAbstractButton* clear_;
    QStackedLayout* content_;
    DownloadListView* list_;
    QWidget* empty_;
    QLabel* emptyTitle_;
    QLabel* emptySubtitle_;
};

}  // namespace qiv
