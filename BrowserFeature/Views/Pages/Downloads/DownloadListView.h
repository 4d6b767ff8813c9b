#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadListModel.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Pages/Downloads/DownloadRowDelegate.h"

#include <QtWidgets/QListView>

#include <optional>
#include <string>

namespace qiv {

// The downloads list: a list view over the downloads list model, drawn by
// the row delegate, which keeps its current row, selection, focus and
// scroll position while downloads progress. A click on a drawn button is
// one call of the centre; a double click opens a finished file through the
// centre (which shows a dangerous one in the file manager instead). Keys:
// the arrows move between downloads (skipping the section titles); Return
// or Enter is the row's first button; Delete cancels a running download and
// removes an ended one's record; the menu key asks for the row's context
// menu. A present finished file can be dragged out. Model, centre and
// palette must outlive it.
class DownloadListView final : public QListView {
    Q_OBJECT

public:
    DownloadListView(BrowserDownloadListModel& model, BrowserDownloadCenter& center, const BrowserPalette& palette,
                     QWidget* parent = nullptr);

    BrowserDownloadListModel& listModel() const { return model_; }
    DownloadRowDelegate* delegate() const { return delegate_; }
    const BrowserDownloadListRow* row(const QModelIndex& index) const { return model_.rowAt(index); }
    // Where a row's button is, in the viewport; none when the row does not show it.
    std::optional<QRect> buttonRect(const std::string& id, const QString& title) const;
    // The titles of the buttons a download's row shows.
    QStringList buttonTitles(const std::string& id) const;
    // The sum of the rows' heights.
    int contentHeight() const;

Q_SIGNALS:
    // The context menu of a download at a global position.
    void menuRequested(const std::string& id, const QPoint& globalPosition);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    std::optional<DownloadRowDelegate::Button> buttonAt(const QPoint& point, QModelIndex* index = nullptr) const;
    void press(DownloadRowDelegate::Button button, const BrowserDownloadListRow& row);
    void runPrimary(const BrowserDownloadListRow& row);
    void settleOnDownload();

    BrowserDownloadListModel& model_;
    BrowserDownloadCenter& center_;
    DownloadRowDelegate* delegate_;
    std::optional<std::pair<QPersistentModelIndex, DownloadRowDelegate::Button>> pressed_;
};

}  // namespace qiv
