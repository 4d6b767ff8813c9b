#pragma once

#include "BrowserFeature/Session/BrowserMenuContext.h"
#include "BrowserFeature/Session/BrowserMenuItem.h"
#include "BrowserFeature/Session/BrowserMenuSubitem.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Menu/BrowserMenuLayout.h"

#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

#include <array>
#include <optional>
#include <vector>

class QAbstractButton;
class QMenu;

namespace qiv {

class BrowserSession;
class SubmenuPanel;
class ZoomRow;

// The browser menu: a frameless panel over the window, under the toolbar's
// menu button. Draws the account header, the menu model's sections with the
// zoom row, and the open submenu to its left, all from the session's menu
// context on every change of the session or the library; the panel adds no
// rule of its own. Each command is one call on the session or its window
// actions; rows and submenu entries ask to close first, the account header
// after its action; the zoom row never closes it. Hovering or clicking an
// enabled submenu row opens its submenu (a click keeps it open), hovering
// any other row closes it.
//
// The panel never hides itself: `closeRequested` asks its host to, after
// the open submenu was cleared. Escape while it has the focus, or a click on
// its own transparent room beside the panels, asks too; the window root
// calls requestClose() for a click anywhere else. A host may delete the
// panel only later (deleteLater), never inside `closeRequested`. The share
// entry's small menu belongs to the panel's window. The session and palette
// must outlive the panel.
class BrowserMenuPanel : public QWidget {
    Q_OBJECT

public:
    BrowserMenuPanel(BrowserSession& session, const BrowserPalette& palette, QWidget* parent = nullptr);
    ~BrowserMenuPanel() override;

    // Puts the panel's trailing edge one point past the menu button's and its
    // top 4.5 points below it; `menuButton` is in the parent's coordinates.
    // The submenus grow the panel downward and to the left of that.
    void placeUnder(const QRectF& menuButton);

    // The main panel within the widget (the submenu's room lies to its left).
    QRect panelRect() const;
    const BrowserMenuContext& context() const { return context_; }
    const BrowserMenuLayout& layout() const { return layout_; }

    std::optional<BrowserMenuItem> submenu() const { return submenu_; }
    void setSubmenu(std::optional<BrowserMenuItem> item);
    std::optional<BrowserMenuItem> hovered() const { return hovered_; }
    // Whether the row is drawn highlighted: hovered or its submenu open, and enabled.
    bool isLit(BrowserMenuItem item) const;

    // The row's widget (tooltip, accessible name, enabled); null when not shown.
    QAbstractButton* rowButton(BrowserMenuItem item) const;
    // Null without an account.
    QAbstractButton* accountHeader() const;
    // The letter the header's avatar shows; empty without an account.
    QString avatarText() const;
    ZoomRow* zoomRow() const { return zoomRow_; }
    // Visible while a submenu is open.
    SubmenuPanel* submenuPanel() const { return submenuPanel_; }

    // The text at the row's trailing end: its shortcut, "  ›" after it for a
    // submenu, or "›" alone.
    static QString trailingMark(BrowserMenuItem item);
    // The row's accessible name: the title, then "，" and the shortcut.
    static QString accessibleText(BrowserMenuItem item);

    QSize sizeHint() const override;

public Q_SLOTS:
    // Clears the open submenu, then asks the host to close.
    void requestClose();

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Row;
    class Header;

    void refresh();
    void placeSubmenu();
    void hover(BrowserMenuItem item);
    void leave(BrowserMenuItem item);
    void activate(BrowserMenuItem item);
    void openAccount();
    void perform(const BrowserMenuSubitem::Action& action);
    std::vector<BrowserMenuSubitem> rows(BrowserMenuItem item) const;
    // Where the panel's top right goes; none before placeUnder.
    QPoint mainOrigin() const;

    BrowserSession& session_;
    const BrowserPalette& palette_;
    BrowserMenuContext context_;
    BrowserMenuLayout layout_;
    std::optional<BrowserMenuItem> submenu_;
    std::optional<BrowserMenuItem> hovered_;
    std::optional<QPointF> anchor_;
    std::array<Row*, allBrowserMenuItems.size()> rows_{};
    Header* header_;
    ZoomRow* zoomRow_;
    SubmenuPanel* submenuPanel_;
};

}  // namespace qiv
