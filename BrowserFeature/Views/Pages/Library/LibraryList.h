#pragma once

#include "BrowserFeature/Library/BrowserLibraryListModel.h"

#include <QtCore/QRectF>
#include <QtCore/QUrl>
#include <QtWidgets/QListView>

#include <optional>
#include <vector>

class QMenu;

namespace qiv {

class BrowserLibraryPageModel;

// The rows of the library page's shown section: a list view over the
// library list model, each line drawn by the view's delegate as the page
// has always shown it (rows 52 high across the card less 12 at each side; a
// history row leads with its visit time; day titles above their rows). A
// click on a row opens it in a new tab; the "more" button, seen while the
// row is hovered, and the context menu offer the row's actions. Keys: the
// arrows move between rows (passing over day titles), Return or Enter opens
// the current row as a click does, Delete removes its bookmark or history
// entry, the menu key shows its actions; the current row of the focused
// list is tinted and ringed. Each row reads to accessibility as its title
// and address. Both models must outlive the list.
class LibraryList final : public QListView {
    Q_OBJECT

public:
    static constexpr double sidePadding = 12;
    static constexpr double rowHeight = 52;
    static constexpr double rowRadius = 12;
    static constexpr double rowPadding = 12;
    static constexpr double rowSpacing = 12;
    static constexpr double timeWidth = 40;
    static constexpr double badgeSize = 28;
    static constexpr double badgeRadius = 8;
    static constexpr double moreSize = 28;
    static constexpr double minimumGap = 8;
    static constexpr std::size_t tooltipHead = 40;
    static constexpr std::size_t tooltipTail = 20;

    // A line as shown, in the viewport.
    struct Line {
        enum class Kind { DayHeader, Row };
        Kind kind = Kind::Row;
        QString title;
        QUrl url;
        QString initial;
        QString detail;
        std::optional<QString> time;
        bool isBookmark = false;
        QRectF frame;
    };

    LibraryList(BrowserLibraryPageModel& model, BrowserLibraryListModel& rows, QWidget* parent = nullptr);

    // Where a row's "more" button sits.
    static QRectF moreButtonFrame(const QRectF& row);
    // What a row's tooltip says: its compact address, cut in the middle from 62 characters.
    static QString tooltip(const QUrl& url);
    static double headerHeight();
    // The drawn frame of a line inside its item rectangle.
    static QRectF frame(const QRect& item, const BrowserLibraryListRow& row, int index, int count,
                        BrowserLibrarySection section);
    static int itemHeight(const BrowserLibraryListRow& row, int index, int count, BrowserLibrarySection section);

    BrowserLibraryListModel& rows() const { return rows_; }
    std::vector<Line> lines() const;
    std::optional<int> hoveredIndex() const { return hovered_; }
    // The actions of the row at `index`; null for a day header.
    QMenu* makeMenu(int index, QWidget* parent);
    // The sum of the lines' heights.
    int contentHeight() const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    std::optional<int> rowAt(QPointF point) const;
    void setHovered(std::optional<int> row);
    void popUp(int index, const QPoint& globalPosition);
    void settleOnEntry();

    BrowserLibraryPageModel& model_;
    BrowserLibraryListModel& rows_;
    std::optional<int> hovered_;
};

}  // namespace qiv
