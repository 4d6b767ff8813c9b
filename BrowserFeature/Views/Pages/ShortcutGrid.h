#pragma once

#include "BrowserFeature/Library/BrowserShortcut.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

class QMenu;

namespace qiv {

class BrowserSession;

// The new-tab page's shortcut tiles: a click opens the site in the current
// tab, the context menu opens it elsewhere, edits or removes it, and a last
// tile adds one while the user has room. Every paint, click and menu reads the
// shortcuts afresh from the session, and every action is the session's own
// (the editor is its sheet, a removal its notice with undo); the only state
// kept is the hovered tile. Session and palette must outlive it.
class ShortcutGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxColumns = 6;
    static constexpr double columnWidth = 84;
    static constexpr double columnSpacing = 8;
    static constexpr double rowSpacing = 14;
    static constexpr double badgeSize = 48;
    static constexpr double badgeRadius = 14;
    static constexpr double tileRadius = 12;
    static constexpr double tilePadding = 6;
    static constexpr double badgeTitleSpacing = 8;

    struct Cell {
        // None for the add tile.
        std::optional<BrowserShortcut> shortcut;
        QString title;
        // None for the add tile, which shows a plus.
        std::optional<QString> initial;
        QRectF frame;
    };

    ShortcutGrid(BrowserSession& session, const BrowserPalette& palette, QWidget* parent = nullptr);

    // Tiles and the add tile, clamped to 1...6.
    static int columnCount(int shortcuts, bool canAdd);
    // The host's first letter, upper case; "·" without a host.
    static QString initial(const QUrl& url);
    static double tileHeight();
    // The cells as the grid stands now, centred in `width`.
    static std::vector<Cell> layout(const std::vector<BrowserShortcut>& shortcuts, bool canAdd, double width);

    std::vector<Cell> cells() const;
    // The menu for the shortcut tile at `index`; none for the add tile.
    QMenu* makeContextMenu(int index, QWidget* parent);
    std::optional<int> hoveredIndex() const { return hovered_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<int> cellAt(QPointF point) const;
    void activate(int index);

    BrowserSession& session_;
    const BrowserPalette& palette_;
    std::optional<int> hovered_;
};

}  // namespace qiv
