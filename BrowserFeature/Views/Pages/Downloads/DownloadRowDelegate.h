#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadListRow.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QRect>
#include <QtWidgets/QStyledItemDelegate>

#include <optional>
#include <utility>
#include <vector>

namespace qiv {

// Draws the lines of the downloads list as the page has always shown them:
// a section title; the card of a running download (badge, name, percentage
// or pause mark, progress track, detail line, "暂停" or "继续" and "取消"); the
// row of an ended one on its day's panel (badge, name, detail line, its one
// action, a rule above all but the first). The buttons are drawn, and the
// list view acts on a click inside one. The current row of a focused list
// gets the focus ring. The palette must outlive it.
class DownloadRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Button { Pause, Resume, Cancel, Action };
    using Row = BrowserDownloadListRow;

    explicit DownloadRowDelegate(const BrowserPalette& palette, QObject* parent = nullptr);

    // The buttons of a row laid out in its item rectangle, left to right.
    static std::vector<std::pair<Button, QRect>> buttons(const QRect& item, const Row& row, int index);
    static std::optional<Button> buttonAt(const QRect& item, const Row& row, int index, const QPoint& point);
    static QString title(Button button, const Row& row);
    // The card or row panel inside an item rectangle (without the spacing around it).
    static QRect panel(const QRect& item, const Row& row, int index);
    // The progress track of a running download's card.
    static QRect track(const QRect& item, const Row& row, int index);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintHeader(QPainter& painter, const QRect& item, const Row& row, int index) const;
    void paintRunning(QPainter& painter, const QRect& item, const Row& row, int index) const;
    void paintEnded(QPainter& painter, const QRect& item, const Row& row, int index) const;

    const BrowserPalette& palette_;
};

}  // namespace qiv
